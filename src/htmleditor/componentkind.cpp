/*
 * Recognises components that an earlier export left in a page and builds the markup that stands in
 * for them. A kind's class pattern becomes an anchored, case-insensitive expression in which
 * "$SUFFIX$" captures digits. fits uses that expression and the id prefix to accept an element,
 * and suffixOf reads the number back. makePlaceholder writes a div carrying that number and the
 * node's mark in qqqid, which PageEditor later looks up. The tag lists and script patterns are
 * plain tables for the wizard.
 */
#include "htmleditor/componentkind.h"

#include <QRegularExpression>
#include <QWebElement>

namespace Lumarail {

namespace {

// Stands in for a slider in the view; makePlaceholder replaces every "$SUFFIX$" in it with the
// component's number.
QString sliderPlaceholder()
{
    return QStringLiteral(
        "<!-- Lumarail Sample Gallery -->\n"
        "<style type=\"text/css\">\n"
        "#lumarail_example$SUFFIX$ { width: %1px; padding: 0; font-size: 0; }\n"
        "#lumarail_example$SUFFIX$ img { width: %2px; height: %3px; margin: 10px; }\n"
        "</style>\n"
        "<div id=\"lumrow_example$SUFFIX$\" style=\"position:relative;border:dashed 3px red\">\n"
        "<div style=\"position:absolute;left:0;top:0;width:100%;height:100%;"
        "background-color:gray;z-index:2;opacity:0.5;\"></div>\n"
        "<div style=\"display:table-cell;z-index:1;vertical-align:middle;position:relative;"
        "top:40%;width:100%;text-align:center;font:normal 30px Tahoma,Helvetica;"
        "text-shadow:#000 2px 2px 2px;color:white;\">LumaRail $SUFFIX$</div>\n"
        "</div>\n"
        "<!-- Lumarail Sample Gallery -->");
}

// Literal parts are escaped one by one, so only "$SUFFIX$" becomes a digit group. Example:
// "lumrow$SUFFIX$" gives ^lumrow([0-9]*)$, which matches "LumRow12" with group 1 "12".
QRegularExpression classRegExp(const QString &pattern)
{
    QStringList parts = pattern.split(QStringLiteral("$SUFFIX$"));
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression(
        QLatin1Char('^') + parts.join(QStringLiteral("([0-9]*)")) + QLatin1Char('$'),
        QRegularExpression::CaseInsensitiveOption);
}

} // namespace

// Example: highest 4 gives "5"; highest -1, the value before any component was seen, gives an
// empty string.
QString ComponentKind::strMaxId() const
{
    return highest < 0 ? QString() : QString::number(highest + 1);
}

QString ComponentKind::suffixFromClass(const QString &classAttribute) const
{
    // With no pattern the result is null, but fits never asks in that case because it checks the
    // pattern first.
    if (classPattern.isEmpty())
        return QString();
    const QRegularExpression re = classRegExp(classPattern);
    const QStringList classes
        = classAttribute.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The first class that matches wins. A pattern without "$SUFFIX$" has no group, so its match
    // gives a non-null empty string, which fits still counts as a fit.
    for (const QString &cls : classes) {
        const auto m = re.match(cls);
        if (m.hasMatch())
            return m.lastCapturedIndex() >= 1 ? m.captured(1) : QStringLiteral("");
    }
    return QString();
}

QString ComponentKind::suffixOf(const QWebElement &element) const
{
    // The id prefix is cut off by its length, not checked again here: for id "gal12" and prefix
    // "gal" the suffix is "12". In PageEditor, elements only reach this after fits accepted them.
    if (!idPrefix.isEmpty())
        return element.attribute(QStringLiteral("id")).mid(idPrefix.size());
    return suffixFromClass(element.attribute(QStringLiteral("class")));
}

bool ComponentKind::fits(const QWebElement &element) const
{
    if (element.tagName().compare(tag, Qt::CaseInsensitive) != 0)
        return false;
    // Only the start is anchored, and the digit run may be empty, so every id that begins with the
    // prefix passes.
    if (!idPrefix.isEmpty()) {
        const QRegularExpression re(
            QLatin1Char('^') + QRegularExpression::escape(idPrefix) + QStringLiteral("[0-9]*"),
            QRegularExpression::CaseInsensitiveOption);
        if (!re.match(element.attribute(QStringLiteral("id"))).hasMatch())
            return false;
    }
    if (!classPattern.isEmpty()
        && suffixFromClass(element.attribute(QStringLiteral("class"))).isNull())
        return false;
    return true;
}

bool ComponentKind::containsElement(const QWebElement &element) const
{
    // The first entry whose tag matches decides. Without an attribute, any such element belongs;
    // with one, only an element whose attribute equals the value exactly. Later entries with the
    // same tag are not tried.
    for (const AdditionalTag &extra : additionalTags) {
        if (extra.tag.compare(element.tagName(), Qt::CaseInsensitive) != 0)
            continue;
        if (extra.attribute.isEmpty())
            return true;
        return element.attribute(extra.attribute) == extra.value;
    }
    return false;
}

QString ComponentKind::makePlaceholder(int number, int mark) const
{
    QString content = placeholder;
    // A number of 0 or less leaves the suffix empty, so number 0 turns "lumarail_example$SUFFIX$"
    // into "lumarail_example".
    content.replace(QStringLiteral("$SUFFIX$"), number > 0 ? QString::number(number) : QString());
    QString attributes;
    if (!idPrefix.isEmpty())
        attributes += QStringLiteral(" id=\"%1%2\"")
                          .arg(idPrefix, number > 0 ? QString::number(number) : QString());
    if (!classPattern.isEmpty())
        attributes += QStringLiteral(" class_name=\"%1\"").arg(classPattern);
    // qqqid carries the tree mark, so PageEditor::element finds the placeholder again; int_id
    // keeps the number, 0 included.
    attributes += QStringLiteral(" int_id=\"%1\" qqqid=\"%2\"").arg(number).arg(mark);
    return QStringLiteral("<div%1>%2</div>").arg(attributes, content);
}

QList<ComponentKind> ComponentKind::initComponents()
{
    // The slider is found by its class alone: with no id prefix, suffixOf reads its number from
    // the class.
    ComponentKind slider;
    slider.name = QStringLiteral("LumaRail");
    slider.tag = QStringLiteral("div");
    slider.classPattern = QStringLiteral("lumrow$SUFFIX$");
    slider.files = QStringList { QStringLiteral("$PAGE$_files/lumr_engine$SUFFIX$"),
        QStringLiteral("$PAGE$_files/lumr_images$SUFFIX$"),
        QStringLiteral("$PAGE$_files/lumr_tooltips$SUFFIX$") };
    slider.placeholder = sliderPlaceholder();
    return { slider };
}

QStringList indivisibleTags()
{
    return { QStringLiteral("OBJECT"), QStringLiteral("IFRAME"), QStringLiteral("EMBED"),
        QStringLiteral("VIDEO"), QStringLiteral("SOUND") };
}

QStringList insertableTags()
{
    return { QStringLiteral("BODY"), QStringLiteral("CENTER"), QStringLiteral("DIV"),
        QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"), QStringLiteral("H4"),
        QStringLiteral("H5"), QStringLiteral("H6"), QStringLiteral("LI"), QStringLiteral("P"),
        QStringLiteral("TD"), QStringLiteral("TH"),
        // The sectioning elements of today's pages hold content as a division does.
        QStringLiteral("SECTION"), QStringLiteral("ARTICLE"), QStringLiteral("MAIN"),
        QStringLiteral("ASIDE"), QStringLiteral("HEADER"), QStringLiteral("FOOTER") };
}

QStringList libraryScriptPatterns()
{
    // jQuery itself in its usual file names ("jquery.js", "jquery.min.js",
    // "jquery-3.7.1.min.js"), never its plug-ins or jQuery UI, which pages load next to it.
    return { QStringLiteral("\\bjquery(?:-[0-9][0-9.]*)?(?:\\.slim)?(?:\\.min)?\\.js"),
        QStringLiteral("\\bprototype\\.js"), QStringLiteral("\\bmootools\\.js"),
        QStringLiteral("\\bswfobject\\.js") };
}

} // namespace Lumarail
