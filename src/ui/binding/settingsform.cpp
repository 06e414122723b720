#include "ui/binding/settingsform.h"

#include "core/publishtype.h"
#include "ui/widgets/colorfield.h"
#include "ui/widgets/fieldmark.h"
#include "ui/widgets/sizefield.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace Lumarail {

void SettingsForm::add(Row row)
{
    m_rows.append(std::move(row));
}

void SettingsForm::check(
    const QString &key, QAbstractButton *box, CheckForm form, const QVariant &missing)
{
    Row row;
    row.kind = Check;
    row.keys = QStringList { key };
    row.field = box;
    row.push = [key, box, form, missing](const SettingsMap &s) {
        const QVariant value = s.value(key);
        if (!s.contains(key) && missing.isValid())
            box->setChecked(missing.toBool());
        else if (form == Flag)
            box->setChecked(PublishType::flag(value));
        else if (form == Bool)
            box->setChecked(value.toBool());
        else
            box->setChecked(value.toInt() == 1);
    };
    row.pull = [key, box, form]() -> Values {
        if (form == OneOrZero)
            return { { key, box->isChecked() ? 1 : 0 } };
        return { { key, box->isChecked() } };
    };
    add(std::move(row));
}

void SettingsForm::text(const QString &key, QLineEdit *edit, bool trimmed)
{
    Row row;
    row.kind = Text;
    row.keys = QStringList { key };
    row.field = edit;
    row.push = [key, edit](const SettingsMap &s) { edit->setText(s.value(key).toString()); };
    row.pull = [key, edit, trimmed]() -> Values {
        return { { key, trimmed ? edit->text().trimmed() : edit->text() } };
    };
    add(std::move(row));
}

void SettingsForm::number(const QString &key, QAbstractSlider *slider, int missing)
{
    Row row;
    row.kind = Number;
    row.keys = QStringList { key };
    row.field = slider;
    row.push = [key, slider, missing](const SettingsMap &s) {
        slider->setValue(s.contains(key) ? s.value(key).toInt() : missing);
    };
    row.pull = [key, slider]() -> Values { return { { key, slider->value() } }; };
    add(std::move(row));
}

void SettingsForm::number(const QString &key, QSpinBox *box, int missing)
{
    Row row;
    row.kind = Number;
    row.keys = QStringList { key };
    row.field = box;
    row.push = [key, box, missing](const SettingsMap &s) {
        box->setValue(s.contains(key) ? s.value(key).toInt() : missing);
    };
    row.pull = [key, box]() -> Values { return { { key, box->value() } }; };
    add(std::move(row));
}

void SettingsForm::choice(
    const QString &key, const QList<QPair<QAbstractButton *, QString>> &buttons)
{
    Row row;
    row.kind = Choice;
    row.keys = QStringList { key };
    row.field = buttons.isEmpty() ? nullptr : buttons.first().first;
    for (const auto &button : buttons)
        row.choices.append(button.second);
    row.push = [key, buttons](const SettingsMap &s) {
        const QString value = s.value(key).toString();
        // Clearing the checked radio of a group needs the group's exclusivity off.
        for (const auto &b : buttons)
            b.first->setAutoExclusive(false);
        for (const auto &b : buttons)
            b.first->setChecked(value == b.second);
        for (const auto &b : buttons)
            b.first->setAutoExclusive(true);
    };
    row.pull = [key, buttons]() -> Values {
        for (const auto &b : buttons) {
            if (b.first->isChecked())
                return { { key, b.second } };
        }
        return {};
    };
    add(std::move(row));
}

void SettingsForm::comboData(const QString &key, QComboBox *box, int fallback)
{
    Row row;
    row.kind = ComboData;
    row.keys = QStringList { key };
    row.field = box;
    row.push = [key, box, fallback](const SettingsMap &s) {
        const int index = box->findData(s.value(key).toString());
        box->setCurrentIndex(index >= 0 ? index : fallback);
    };
    row.pull = [key, box]() -> Values {
        return { { key, box->currentIndex() < 0 ? QVariant() : box->currentData() } };
    };
    add(std::move(row));
}

void SettingsForm::colour(const QString &key, ColorField *field)
{
    Row row;
    row.kind = Colour;
    row.keys = QStringList { key };
    row.field = field->edit();
    row.push = [key, field](const SettingsMap &s) { field->setText(s.value(key).toString()); };
    row.pull = [key, field]() -> Values {
        if (isMarkedInvalid(field->edit()))
            return {};
        return { { key, field->text() } };
    };
    add(std::move(row));
}

void SettingsForm::size(
    const QString &widthKey, const QString &heightKey, SizeField *field, bool fillMissing)
{
    Row row;
    row.kind = Size;
    row.keys = QStringList { widthKey, heightKey };
    row.field = field->combo();
    row.fillMissing = fillMissing;
    row.push = [widthKey, heightKey, field](const SettingsMap &s) {
        if (s.contains(widthKey) && s.contains(heightKey)) {
            field->setSize(s.value(widthKey).toInt(), s.value(heightKey).toInt());
        } else {
            const auto first = SizeField::parse(field->combo()->itemText(0));
            field->setSize(first.first, first.second);
        }
    };
    row.pull = [widthKey, heightKey, field]() -> Values {
        const auto chosen = field->size();
        return { { widthKey, chosen.first }, { heightKey, chosen.second } };
    };
    add(std::move(row));
}

void SettingsForm::custom(const QStringList &keys, std::function<void(const SettingsMap &)> push,
    std::function<Values()> pull, bool fillMissing)
{
    Row row;
    row.kind = Custom;
    row.keys = keys;
    row.push = std::move(push);
    row.pull = std::move(pull);
    row.fillMissing = fillMissing;
    add(std::move(row));
}

void SettingsForm::push(const SettingsMap &settings)
{
    for (const Row &row : qAsConst(m_rows))
        row.push(settings);
}

void SettingsForm::settle()
{
    m_settled.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_settled.append(rowValues(i));
}

SettingsForm::Values SettingsForm::rowValues(int row) const
{
    return m_rows.at(row).pull();
}

QList<QPair<QString, QVariant>> SettingsForm::pull(const SettingsMap &settings) const
{
    Values writes;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        const Values now = row.pull();
        const bool touched = i >= m_settled.size() || now != m_settled.at(i);
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const bool stored = settings.contains(it.key());
            if (!stored && !touched && !row.fillMissing)
                continue;
            const bool differs
                = it.value().isNull() ? stored : settings.value(it.key()) != it.value();
            if (differs)
                writes.insert(it.key(), it.value());
        }
    }
    QList<QPair<QString, QVariant>> ordered;
    for (auto it = writes.cbegin(); it != writes.cend(); ++it)
        ordered.append({ it.key(), it.value() });
    return ordered;
}

} // namespace Lumarail
