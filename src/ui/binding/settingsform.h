#pragma once

#include "core/gallery.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace Lumarail {

class ColorField;
class SizeField;

// Project settings bound to form fields, one row per setting (or per few settings that one
// field shows together). Push shows the project in the fields; pull gives back what the fields
// say, as writes. A row whose field the user did not touch gives back nothing for a key the
// project lacks, so showing and applying adds no setting that the export would read
// differently; a stored value the field cannot show as it is (out of range, unknown) is still
// brought in line, as the field displays it. Lives on the interface thread.
class SettingsForm
{
public:
    // Pulled values by key; a null value removes the key.
    using Values = QMap<QString, QVariant>;
    enum Kind { Check, Text, Number, Choice, ComboData, Colour, Size, Custom };
    // How a check box reads and writes its setting.
    enum CheckForm {
        Bool, // true/false
        OneOrZero, // 1 means checked, written as 1 or 0
        OneOrBool, // 1 means checked, written as true or false
        Flag, // any of the flag spellings, written as true or false
    };

    struct Row
    {
        Kind kind = Custom;
        QStringList keys;
        QWidget *field = nullptr;
        // Choice rows: the values of the buttons, in their order.
        QStringList choices;
        std::function<void(const SettingsMap &)> push;
        std::function<Values()> pull;
        // Pulled even for missing keys when untouched (rows whose shown value the project
        // needs, such as where it is published).
        bool fillMissing = false;
    };

    void add(Row row);

    void check(const QString &key, QAbstractButton *box, CheckForm form = Bool,
        const QVariant &missing = QVariant());
    void text(const QString &key, QLineEdit *edit, bool trimmed = false);
    void number(const QString &key, QAbstractSlider *slider, int missing);
    void number(const QString &key, QSpinBox *box, int missing);
    // Radios of one group; a value none of them has leaves all unchecked.
    void choice(const QString &key, const QList<QPair<QAbstractButton *, QString>> &buttons);
    // A combo box whose item data is the stored value; an unknown value shows `fallback`.
    void comboData(const QString &key, QComboBox *box, int fallback = 0);
    // Not pulled while the field is marked invalid.
    void colour(const QString &key, ColorField *field);
    // Missing keys show `missing` when given, else the first preset.
    void size(const QString &widthKey, const QString &heightKey, SizeField *field,
        bool fillMissing = false);
    void custom(const QStringList &keys, std::function<void(const SettingsMap &)> push,
        std::function<Values()> pull, bool fillMissing = false);

    const QList<Row> &rows() const { return m_rows; }

    // Shows the settings, then settle() once the fields are checked.
    void push(const SettingsMap &settings);
    // Records what the fields say now as untouched.
    void settle();
    // The writes that bring `settings` in line with the fields, in key order.
    QList<QPair<QString, QVariant>> pull(const SettingsMap &settings) const;
    // What one row's fields say now.
    Values rowValues(int row) const;

private:
    QList<Row> m_rows;
    QList<Values> m_settled;
};

} // namespace Lumarail
