#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWebElement;

namespace Lumarail {

// An element that directly follows a component and belongs to it.
struct AdditionalTag
{
    QString tag; // upper case
    QString attribute; // empty: any element of that tag belongs
    QString value;
};

// One kind of component that an earlier export put into a page: how to recognise it, which
// markup stands in for it in the wizard's view, and which files next to the page belong to it.
struct ComponentKind
{
    QString name;
    QString tag; // tag of the outer element, lower case
    QString idPrefix; // if set, the id is this prefix followed by the number
    QString classPattern; // if set, one class must fit it; "$SUFFIX$" stands for the number
    QString placeholder; // markup shown instead of the component; "$SUFFIX$" = number
    // Relative to the page's folder; "$PAGE$" = page base name, "$SUFFIX$" = number. The rest
    // of a name is a regular expression matched against whole file names.
    QStringList files;
    QList<AdditionalTag> additionalTags;
    int highest = -1; // highest number seen in the page
    int count = 0; // components of this kind in the page

    // Highest number + 1 in decimal, empty before any component was seen.
    QString strMaxId() const;
    bool fits(const QWebElement &element) const;
    // The digits the class pattern captures from one of the classes, or a null string when no
    // class fits. Each class is tried on its own, so further classes do not hide the number.
    QString suffixFromClass(const QString &classAttribute) const;
    // A component's number as written in its id or class.
    QString suffixOf(const QWebElement &element) const;
    bool containsElement(const QWebElement &element) const;
    // Markup standing in for a component in the view (no line feeds between the parts).
    QString makePlaceholder(int number, int mark) const;

    // The kind table. Only this program's own slider is known; rows are searched in order.
    static QList<ComponentKind> initComponents();
};

// Upper-case tag lists of the wizard.
QStringList indivisibleTags();
QStringList insertableTags();
// Script libraries of which a page should load only one copy in its head.
QStringList libraryScriptPatterns();

} // namespace Lumarail
