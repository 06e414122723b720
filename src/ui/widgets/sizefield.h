#pragma once

#include <QObject>
#include <QPair>
#include <QStringList>

class QComboBox;
class QSpinBox;
class QWidget;

namespace Lumarail {

// A size entry: a preset box whose last item is "Custom size", and width and height boxes that
// show the preset's numbers and take a custom size. Sizes are spelled as the presets and the
// project spell them, "640x360" with a lower-case "x"; "?" stands for 0 (computed from the
// aspect ratio). The caller places the three widgets.
class SizeField final : public QObject
{
    Q_OBJECT

public:
    SizeField(QWidget *parent, const QString &comboName, const QString &widthName,
        const QString &heightName);

    QComboBox *combo() const { return m_combo; }
    QSpinBox *widthBox() const { return m_width; }
    QSpinBox *heightBox() const { return m_height; }

    // The presets; "Custom size" is added behind them.
    void setPresets(const QStringList &presets);
    // 0x0 reads as the first preset instead of a custom size of nothing.
    void setEmptyIsFirstPreset(bool first) { m_emptyIsFirst = first; }

    // The preset's row, or -1 when the size is no preset.
    int presetIndex(int width, int height) const;
    // Shows a size, without announcing a choice.
    void setSize(int width, int height);
    QPair<int, int> size() const;
    bool isCustom() const;

    static QString sizeText(int width, int height);
    // The two numbers of a "WxH" item; "?" reads as 0.
    static QPair<int, int> parse(const QString &text);

signals:
    // The preset box moved to a preset or to "Custom size" (also when shown from code).
    void customChanged(bool custom);

private:
    void sync();

    QComboBox *m_combo;
    QSpinBox *m_width;
    QSpinBox *m_height;
    bool m_emptyIsFirst = false;
};

} // namespace Lumarail
