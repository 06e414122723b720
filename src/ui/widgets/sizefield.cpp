/*
 * Couples a preset combo box with width and height spin boxes. Only changes to the combo's index
 * run sync(), which copies a preset's numbers into the spin boxes and emits customChanged; editing
 * the spin boxes emits nothing. size() reads the spin boxes for a custom size and parses the
 * preset text otherwise.
 */
#include "ui/widgets/sizefield.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace Lumarail {

SizeField::SizeField(
    QWidget *parent, const QString &comboName, const QString &widthName, const QString &heightName)
    : QObject(parent)
    , m_combo(new QComboBox(parent))
    , m_width(new QSpinBox(parent))
    , m_height(new QSpinBox(parent))
{
    m_combo->setObjectName(comboName);
    m_width->setObjectName(widthName);
    m_height->setObjectName(heightName);
    connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &SizeField::sync);
}

void SizeField::setPresets(const QStringList &presets)
{
    // Signals are blocked, so the spin boxes keep their numbers until setSize() or the user's next
    // choice.
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    m_combo->addItems(presets);
    m_combo->addItem(tr("Custom size"));
}

QString SizeField::sizeText(int width, int height)
{
    const auto side = [](int v) { return v == 0 ? QStringLiteral("?") : QString::number(v); };
    return side(width) + QLatin1Char('x') + side(height);
}

QPair<int, int> SizeField::parse(const QString &text)
{
    const int x = text.indexOf(QLatin1Char('x'));
    if (x < 0)
        return { 0, 0 };
    // The text is split at its first "x": "640x?" gives 640 and 0, because "?" or any other
    // non-number reads as 0. A text without "x" gives 0x0.
    return { text.left(x).toInt(), text.mid(x + 1).toInt() };
}

int SizeField::presetIndex(int width, int height) const
{
    // Without this flag, 0x0 is looked up as a preset named "?x?".
    if (width == 0 && height == 0 && m_emptyIsFirst)
        return m_combo->count() > 1 ? 0 : -1;
    const int index
        = m_combo->findText(sizeText(width, height), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // "Custom size" is no size.
    return index == m_combo->count() - 1 ? -1 : index;
}

void SizeField::setSize(int width, int height)
{
    const int index = presetIndex(width, height);
    {
        const QSignalBlocker blocker(m_combo);
        m_combo->setCurrentIndex(index < 0 ? m_combo->count() - 1 : index);
    }
    if (index < 0) {
        m_width->setValue(width);
        m_height->setValue(height);
    }
    // Called directly so that customChanged is emitted even though the index change was blocked.
    sync();
}

bool SizeField::isCustom() const
{
    // With no items at all, index -1 equals count - 1, so an empty box counts as custom.
    return m_combo->currentIndex() == m_combo->count() - 1;
}

QPair<int, int> SizeField::size() const
{
    if (isCustom())
        return { m_width->value(), m_height->value() };
    return parse(m_combo->currentText());
}

void SizeField::sync()
{
    const bool custom = isCustom();
    // A preset shows its numbers, a good start for a custom size.
    if (!custom && m_combo->currentIndex() >= 0) {
        const auto numbers = parse(m_combo->currentText());
        m_width->setValue(numbers.first);
        m_height->setValue(numbers.second);
    }
    emit customChanged(custom);
}

} // namespace Lumarail
