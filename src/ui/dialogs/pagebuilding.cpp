/*
 * Provides shared pieces for dialog pages: a rich-text help icon whose link opens in the system
 * browser, and a helper that ties the enabled state of widgets to a checkable button, applying it
 * once at once and again on each toggle.
 */
#include "ui/dialogs/pagebuilding.h"

#include "core/appinfo.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

namespace Lumarail {

QLabel *helpLabel(QWidget *parent, const char *name, const QString &fragment)
{
    auto *label = named(new QLabel(parent), name);
    // The host comes from organisationName() through %1; the %os%, %reg% and %ver% markers are
    // left untouched here.
    QString link = QStringLiteral("https://%1/help/?utm_source=lumarail_%os%&utm_medium=program"
                                  "&utm_campaign=%reg%_%ver%")
                       .arg(organisationName());
    if (!fragment.isEmpty())
        link += QLatin1Char('#') + fragment;
    label->setText(QStringLiteral("<a href=\"%1\"><img src=\":/toolbar/help.svg\" width=\"16\" "
                                  "height=\"16\"></a>")
                       .arg(link));
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QCoreApplication::translate("PropDlg", "Help and tutorial"));
    label->setAccessibleName(QCoreApplication::translate("PropDlg", "Help and tutorial"));
    return label;
}

void followCheck(QObject *owner, QAbstractButton *source, std::initializer_list<QWidget *> on,
    std::initializer_list<QWidget *> off)
{
    // The initializer_list storage ends with this call, so its items are copied into lists the
    // lambda can keep.
    const QList<QWidget *> enabled(on);
    const QList<QWidget *> disabled(off);
    const auto apply = [enabled, disabled](bool checked) {
        for (QWidget *w : enabled)
            w->setEnabled(checked);
        for (QWidget *w : disabled)
            w->setEnabled(!checked);
    };
    // The connection is tied to owner and ends when owner is destroyed.
    QObject::connect(source, &QAbstractButton::toggled, owner, apply);
    // Applies the current state now, because toggled only fires on later changes.
    apply(source->isChecked());
}

} // namespace Lumarail
