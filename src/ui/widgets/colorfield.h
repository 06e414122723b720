#pragma once

#include <QColor>
#include <QObject>

#include <functional>

class QLineEdit;
class QWidget;

namespace Lumarail {

class QLabelEx;

// The one colour reading of the interface: "ff8800", "#ff8800", "f80" and "red" all give a
// colour; anything else an invalid one.
QColor colorFromString(const QString &text);
// A colour as typed, as it is stored: six or three hexadecimal digits may come without "#".
QString colourText(const QString &text);
// What may go into a style sheet where a colour goes, and is a colour at all (takes the
// stored form, see colourText()).
bool acceptableColour(const QString &text);

// A colour entry: a clickable swatch that asks for a colour, and a text field. The swatch
// follows the text; a chosen colour fills both. The caller places the two widgets.
class ColorField final : public QObject
{
    Q_OBJECT

public:
    // Box: a flat rectangle, wider than high; Panel: a square in the panel's frame style.
    enum Look { Box, Panel };
    using Chooser = std::function<QColor(QWidget *parent, const QColor &current)>;

    ColorField(QWidget *parent, Look look, const QString &swatchName, const QString &editName,
        const QString &accessibleName);

    QLabelEx *swatch() const { return m_swatch; }
    QLineEdit *edit() const { return m_edit; }

    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    // Shows a colour text as it is (an unreadable one too) and paints the swatch.
    void setText(const QString &text);
    // The entry in its stored form.
    QString text() const;
    // The colour the swatch shows.
    QColor colour() const;
    // Paints the swatch from the text (also done on every text change).
    void repaint();

signals:
    // The user picked a colour with the chooser; swatch and text already show it.
    void chosen(const QString &name);

private:
    void choose();

    QLabelEx *m_swatch;
    QLineEdit *m_edit;
    Chooser m_chooser;
};

} // namespace Lumarail
