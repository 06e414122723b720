/*
 * Reads, normalises and checks colour texts, and ties a clickable swatch to a line edit so that
 * the swatch paints what the text reads as. Typing repaints the swatch through textChanged. A
 * click on the swatch runs the chooser; a picked colour is written into the text, which repaints
 * the swatch, and then chosen is emitted. Both widgets belong to the parent widget, not to this
 * object.
 */
#include "ui/widgets/colorfield.h"

#include "core/publishtype.h"
#include "ui/widgets/qlabelex.h"

#include <QColorDialog>
#include <QLineEdit>
#include <QRegularExpression>

namespace Lumarail {

QColor colorFromString(const QString &text)
{
    // Bare hex is tried first: "f80" becomes "#f80", which is #ff8800, while "red" fails as "#red"
    // and is then read as a name.
    QColor colour;
    if (!text.startsWith(QLatin1Char('#')))
        colour.setNamedColor(QLatin1Char('#') + text);
    if (!colour.isValid())
        colour.setNamedColor(text);
    return colour;
}

QString colourText(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression bareHex(QStringLiteral("^([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    // Only exactly three or six digits get the "#": "  f80 " gives "#f80", while "ff88" and "red"
    // come back trimmed but unchanged.
    return bareHex.match(t).hasMatch() ? QLatin1Char('#') + t : t;
}

bool acceptableColour(const QString &text)
{
    // A text beginning with "rgb" (lower case) only has to pass the style sheet check; every other
    // text must also be something QColor reads.
    return PublishType::isValidColour(text)
        && (text.startsWith(QLatin1String("rgb")) || QColor::isValidColor(text));
}

ColorField::ColorField(QWidget *parent, Look look, const QString &swatchName,
    const QString &editName, const QString &accessibleName)
    : QObject(parent)
    , m_swatch(new QLabelEx(parent))
    , m_edit(new QLineEdit(parent))
    , m_chooser([](QWidget *owner, const QColor &current) {
        // The default chooser is the colour dialog, which returns an invalid colour when it is
        // cancelled.
        return QColorDialog::getColor(current, owner);
    })
{
    m_swatch->setObjectName(swatchName);
    if (look == Box) {
        // Wider than high, so a white swatch does not pass for a check box.
        m_swatch->setFixedSize(28, 16);
        m_swatch->setFrameShape(QFrame::Box);
        m_swatch->setAccessibleName(accessibleName);
    } else {
        m_swatch->setFixedSize(20, 20);
        m_swatch->setFrameShape(QFrame::StyledPanel);
    }
    m_swatch->setAutoFillBackground(true);
    m_swatch->setCursor(Qt::PointingHandCursor);
    m_swatch->setToolTip(tr("Choose a colour"));
    m_edit->setObjectName(editName);
    m_edit->setAccessibleName(accessibleName);
    connect(m_swatch, &QLabelEx::clicked, this, &ColorField::choose);
    connect(m_edit, &QLineEdit::textChanged, this, &ColorField::repaint);
}

void ColorField::setText(const QString &text)
{
    m_edit->setText(text);
    repaint();
}

QString ColorField::text() const
{
    return colourText(m_edit->text());
}

QColor ColorField::colour() const
{
    return m_swatch->palette().color(QPalette::Window);
}

void ColorField::repaint()
{
    QPalette palette = m_swatch->palette();
    // The colour is set for every colour group, so the swatch looks the same in an inactive
    // window. colour() reads this brush back, so it reflects the last repaint and not the text.
    palette.setBrush(QPalette::All, QPalette::Window,
        QBrush(colorFromString(m_edit->text().trimmed()), Qt::SolidPattern));
    m_swatch->setPalette(palette);
}

void ColorField::choose()
{
    // The dialog is parented to the swatch's window and starts on the swatch's colour. An invalid
    // result, as from a cancel, changes nothing and emits nothing.
    const QColor picked = m_chooser(m_swatch->window(), colour());
    if (!picked.isValid())
        return;
    // name() gives "#rrggbb", so a picked colour is always stored with six digits.
    setText(picked.name());
    emit chosen(picked.name());
}

} // namespace Lumarail
