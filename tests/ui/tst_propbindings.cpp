/*
 * Checks the properties dialog's SettingsForm one row at a time, and checks how colour text is
 * read. roundTrip_data makes one data row per form row, named by the row's keys; roundTrip asks
 * sampleFor for values unlike those a new project shows, stores them in a Gallery, applies once to
 * settle defaults, then reopens the dialog and checks that the row reads back the sample and that
 * a second untouched apply changes nothing. The other tests check that keys missing from a project
 * stay missing, that moving a field away and back stores nothing, and that the dialog and
 * StylePanel accept and refuse the same colour texts. User settings live in a temporary folder
 * that is cleared before each test.
 */
#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "ui/binding/settingsform.h"
#include "ui/dialogs/propdlg.h"
#include "ui/style/stylepanel.h"
#include "ui/widgets/colorfield.h"
#include "ui/widgets/qlabelex.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Lumarail;

// The properties dialog's settings form, checked row by row: every row shows a stored value
// and gives it back unchanged, and applying an untouched dialog writes nothing.
class TestPropBindings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void roundTrip_data();
    void roundTrip();
    void untouchedDialogAddsNoKey_data();
    void untouchedDialogAddsNoKey();
    void editedFieldWritesItsKey();
    void colourParser_data();
    void colourParser();

private:
    // A stored value different from what a new project has, for every key of a row.
    SettingsMap sampleFor(const SettingsForm::Row &row, const SettingsForm::Values &shown) const;
    // Applying is a click on the close button, which pulls the widgets into the open project.
    void apply(PropDlg &dialog) { dialog.btnClose->click(); }

    // Holds the user-scope QSettings files for this run.
    QTemporaryDir m_settingsDir;
    // Holds the sample files: the sound file, and the path given for the watermark image.
    QTemporaryDir m_dir;
    // Path of the sound file written in initTestCase, used as the SoundFileName sample.
    QString m_sound;
};

void TestPropBindings::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    applyIdentity();
    // A name used only by this test keeps its QSettings apart from the other tests.
    QCoreApplication::setApplicationName(QStringLiteral("lumarail-tst_propbindings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    m_sound = m_dir.filePath(QStringLiteral("tune.mp3"));
    QFile sound(m_sound);
    QVERIFY(sound.open(QIODevice::WriteOnly));
    // A small file with a fixed header and some text, so the sound row has a real file to point
    // at.
    sound.write("ID3\x03\x00\x00\x00\x00\x00\x00 sound");
}

void TestPropBindings::init()
{
    // Clearing before each test keeps stored values from one row out of the next.
    QSettings().clear();
}

SettingsMap TestPropBindings::sampleFor(
    const SettingsForm::Row &row, const SettingsForm::Values &shown) const
{
    using F = SettingsForm;
    // Most kinds only use the row's first key; Size and some Custom rows fill in more.
    const QString key = row.keys.first();
    const QVariant now = shown.value(key);
    SettingsMap sample;
    switch (row.kind) {
    case F::Check:
        // A check row may show a bool or an int; a bool is negated, and an int is flipped with 1 -
        // value, so 0 gives 1 and 1 gives 0.
        sample.insert(key,
            now.type() == QVariant::Bool ? QVariant(!now.toBool()) : QVariant(1 - now.toInt()));
        break;
    case F::Text:
        sample.insert(key, QStringLiteral("Sample text"));
        break;
    case F::Number: {
        int low = 0;
        int high = 0;
        // The range comes from a slider or a spin box; for any other widget it stays 0 to 0.
        if (auto *slider = qobject_cast<QAbstractSlider *>(row.field)) {
            low = slider->minimum();
            high = slider->maximum();
        } else if (auto *box = qobject_cast<QSpinBox *>(row.field)) {
            low = box->minimum();
            high = box->maximum();
        }
        // Takes the middle of the range, one higher when that is what is shown: for 0 to 100 the
        // sample is 50, or 51 if 50 is shown.
        const int middle = (low + high) / 2;
        sample.insert(key, middle == now.toInt() ? middle + 1 : middle);
        break;
    }
    case F::Choice:
        // Takes the first choice unlike the shown one; if every choice matches, the sample stays
        // empty and roundTrip fails with its message.
        for (const QString &choice : row.choices) {
            if (choice != now.toString()) {
                sample.insert(key, choice);
                break;
            }
        }
        break;
    case F::ComboData: {
        auto *box = qobject_cast<QComboBox *>(row.field);
        // Walks the combo box from its last item back, taking the first item data unlike the shown
        // value.
        for (int i = box->count() - 1; i >= 0; --i) {
            if (box->itemData(i) != now) {
                sample.insert(key, box->itemData(i));
                break;
            }
        }
        break;
    }
    case F::Colour:
        sample.insert(key, QStringLiteral("#123456"));
        break;
    case F::Size:
        // No preset has these numbers, and every size box takes them.
        sample.insert(row.keys.at(0), 123);
        sample.insert(row.keys.at(1), 45);
        break;
    // Custom rows get samples key by key, and some also get companion keys; roundTrip writes these
    // into the project and expects each to survive the first apply unchanged.
    case F::Custom: {
        // Skins and fonts come from the catalogue; the skin and font branches need at least two
        // entries, and with fewer the sample stays empty.
        const StringMapList skins = Catalogue::readSkins();
        const QStringList fonts = Catalogue::fontNames(Catalogue::readFonts());
        if (key == QLatin1String("ShowBullets")) {
            sample.insert(key, 1 - now.toInt());
        } else if (key == QLatin1String("TooltipPos")) {
            sample.insert(key, now.toString() == QLatin1String("top") ? "bottom" : "top");
        } else if (key == QLatin1String("SoundFileName")) {
            sample.insert(key, m_sound);
            sample.insert(QStringLiteral("SoundEnable"), 1);
        } else if (key == QLatin1String("PageBgColor")) {
            // Stored as a QColor rather than as text, so the value the row reads back must also be
            // a QColor for the comparison in roundTrip to pass.
            sample.insert(key, QColor(0x12, 0x34, 0x56));
        } else if (key == QLatin1String("ImageTemplateName") && skins.size() >= 2) {
            // Every key of the skin row is taken from the last skin listed.
            for (const QString &skinKey : row.keys)
                sample.insert(skinKey, skins.last().value(skinKey));
        } else if (key == QLatin1String("TemplateFont") && fonts.size() >= 2) {
            // The middle font of the list, or the last one when the middle font is what is shown.
            sample.insert(
                key, fonts.at(fonts.size() / 2) == now ? fonts.last() : fonts.at(fonts.size() / 2));
        } else if (key == QLatin1String("WatermarkType")) {
            // Type 2, with the text and image keys both filled in.
            sample.insert(key, 2);
            sample.insert(QStringLiteral("WatermarkText"), QStringLiteral("Mine"));
            sample.insert(
                QStringLiteral("WatermarkImage"), m_dir.filePath(QStringLiteral("mark.png")));
        } else if (key == QLatin1String("ImageFillColor")) {
            sample.insert(key, QStringLiteral("#123456"));
        } else if (key == QLatin1String("GallerySuffix")) {
            // The suffix row is stored together with a full publish setup: method, version,
            // folder, index page and the file name built from them.
            sample.insert(QStringLiteral("PublishType"), QStringLiteral("joomla"));
            sample.insert(QStringLiteral("JoomlaType"), QStringLiteral("1.5"));
            sample.insert(QStringLiteral("PublishPath"), QStringLiteral("/srv/show"));
            sample.insert(QStringLiteral("PublishIndex"), QStringLiteral("index.html"));
            sample.insert(
                QStringLiteral("PublishFileName"), QStringLiteral("/srv/show/index.html"));
            sample.insert(key, 7);
        }
        break;
    }
    }
    // An empty map tells roundTrip that this row has no sample yet.
    return sample;
}

void TestPropBindings::roundTrip_data()
{
    QTest::addColumn<int>("row");
    // A dialog made only to list the rows; no project is opened here.
    PropDlg dialog;
    dialog.initialize();
    const QList<SettingsForm::Row> &rows = dialog.form().rows();
    // More than 30 rows, so a form that came up empty or short fails here rather than passing with
    // nothing to check.
    QVERIFY(rows.size() > 30);
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(qPrintable(rows.at(i).keys.join(QLatin1Char('+')))) << i;
}

void TestPropBindings::roundTrip()
{
    QFETCH(int, row);
    Gallery project;
    PropDlg dialog;
    dialog.initialize();
    // Opened on a new project only to read what the row shows; reject() then closes it without
    // storing anything.
    dialog.open(&project, PropDlg::Properties);
    const SettingsForm::Row &bound = dialog.form().rows().at(row);
    const SettingsForm::Values shown = dialog.form().rowValues(row);
    dialog.reject();

    const SettingsMap sample = sampleFor(bound, shown);
    QVERIFY2(!sample.isEmpty(), "no sample value for this row: add one to sampleFor()");
    // Only a key that belongs to the row counts as a change; companion keys are stored but do not
    // count.
    bool differs = false;
    for (auto it = sample.cbegin(); it != sample.cend(); ++it) {
        differs = differs || (bound.keys.contains(it.key()) && shown.value(it.key()) != it.value());
        project.setProperty(it.key(), it.value());
    }
    QVERIFY2(differs, "the sample is what a new project shows");
    // A new project has no destination yet: the first apply fills in the one shown.
    dialog.open(&project, PropDlg::Properties);
    apply(dialog);
    // A snapshot after the settling apply, for the untouched-apply check at the end.
    const SettingsMap before = project.settings();
    for (auto it = sample.cbegin(); it != sample.cend(); ++it)
        QCOMPARE(before.value(it.key()), it.value());

    dialog.open(&project, PropDlg::Properties);
    // rowValues returns only this row's keys; each must be a row key, must come from the sample,
    // and must equal it.
    const SettingsForm::Values pulled = dialog.form().rowValues(row);
    QVERIFY(!pulled.isEmpty());
    for (auto it = pulled.cbegin(); it != pulled.cend(); ++it) {
        QVERIFY2(bound.keys.contains(it.key()), qPrintable(it.key()));
        QVERIFY2(sample.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(it.value(), sample.value(it.key()));
    }
    // Applied untouched: no key lost, changed or added.
    apply(dialog);
    // The apply closed the dialog, left the map identical and raised no change flags.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(project.settings(), before);
    QCOMPARE(dialog.changeFlags(), 0);
}

void TestPropBindings::untouchedDialogAddsNoKey_data()
{
    // Each data row lists keys to remove from the project before the dialog opens.
    QTest::addColumn<QStringList>("missing");
    QTest::newRow("image quality") << QStringList { QStringLiteral("ImageQuality") };
    QTest::newRow("slide timing") << QStringList { QStringLiteral("SlideshowDelay"),
        QStringLiteral("SlideshowDuration") };
    QTest::newRow("slide size") << QStringList { QStringLiteral("ImageWidth"),
        QStringLiteral("ImageHeight") };
    QTest::newRow("options of later versions") << QStringList { QStringLiteral("ResponsiveImages"),
        QStringLiteral("FontImport"), QStringLiteral("OneLoop"), QStringLiteral("noFrame") };
}

// A project without a key is read with the value the export uses when it is missing; the
// dialog showing its own value must not store that value behind the user's back.
void TestPropBindings::untouchedDialogAddsNoKey()
{
    QFETCH(QStringList, missing);
    Gallery project;
    // Folder publishing with a real folder gives the publish page a valid destination, so the
    // apply is not refused.
    project.setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    project.setProperty(QStringLiteral("PublishPath"), m_dir.path());
    for (const QString &key : missing)
        project.settings().remove(key);
    PropDlg dialog;
    dialog.initialize();
    dialog.open(&project, PropDlg::Properties);
    // The destination a new project lacks is filled in; after that, nothing may change.
    apply(dialog);
    const SettingsMap settled = project.settings();
    for (const QString &key : missing)
        QVERIFY2(!settled.contains(key), qPrintable(key));
    // Opening on the publish page and applying again must leave the settled map exactly as it was.
    dialog.open(&project, PropDlg::Publish);
    apply(dialog);
    QCOMPARE(project.settings(), settled);
}

void TestPropBindings::editedFieldWritesItsKey()
{
    Gallery project;
    // The key is removed, so the dialog shows the value used when the key is missing, which is 80
    // here.
    project.settings().remove(QStringLiteral("ImageQuality"));
    PropDlg dialog;
    dialog.initialize();
    dialog.open(&project, PropDlg::Properties);
    QCOMPARE(dialog.trImageQ->value(), 80);
    dialog.trImageQ->setValue(55);
    apply(dialog);
    QCOMPARE(project.getProperty(QStringLiteral("ImageQuality")), QVariant(55));
    // Moved away and back is no edit.
    project.settings().remove(QStringLiteral("ImageQuality"));
    dialog.open(&project, PropDlg::Properties);
    // The field moves away and back to the value it showed; only the final value is compared with
    // the shown one, so the key stays absent.
    dialog.trImageQ->setValue(60);
    dialog.trImageQ->setValue(80);
    apply(dialog);
    QVERIFY(!project.settings().contains(QStringLiteral("ImageQuality")));
}

void TestPropBindings::colourParser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    // An empty stored text marks input the parser refuses.
    QTest::addColumn<QString>("stored"); // empty: refused
    const QColor orange(0xff, 0x88, 0x00);
    // Bare hex gains a '#', while short hex is stored as typed rather than widened to six digits.
    QTest::newRow("bare hex") << "ff8800" << orange << "#ff8800";
    QTest::newRow("hex") << "#ff8800" << orange << "#ff8800";
    QTest::newRow("short hex") << "#f80" << orange << "#f80";
    QTest::newRow("name") << "red" << QColor(Qt::red) << "red";
    QTest::newRow("junk") << "red;}body{" << QColor() << "";
}

// The dialog and the style panel read a colour the same way, and paint and store it alike.
void TestPropBindings::colourParser()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(QString, stored);
    QCOMPARE(colorFromString(text), colour);

    Gallery project;
    // A known starting colour, so a refused entry can be seen to leave it in place.
    project.setProperty(QStringLiteral("color"), QStringLiteral("#010203"));
    PropDlg dialog;
    dialog.initialize();
    dialog.open(&project, PropDlg::Properties);
    // Setting the text alone repaints the swatch and sets or clears the invalid mark.
    dialog.edTemplateColor->setText(text);
    QCOMPARE(dialog.lblTemplateColor->palette().color(QPalette::Window), colour);
    QCOMPARE(dialog.edTemplateColor->property("invalid").toBool(), stored.isEmpty());
    // getProjSettings reports false and stores nothing when an entry is refused.
    QCOMPARE(dialog.getProjSettings(), !stored.isEmpty());
    QCOMPARE(project.getProperty(QStringLiteral("color")).toString(),
        stored.isEmpty() ? QStringLiteral("#010203") : stored);
    dialog.reject();

    // Restored, because the dialog may have stored the accepted text.
    project.setProperty(QStringLiteral("color"), QStringLiteral("#010203"));
    StylePanel panel(&project);
    auto *field = panel.findChild<QLineEdit *>(QStringLiteral("edTemplateColor"));
    auto *swatch = panel.findChild<QLabel *>(QStringLiteral("lblTemplateColor"));
    QVERIFY(field && swatch);
    field->setText(text);
    // The panel reacts to editingFinished, which setText does not emit, so it is emitted here by
    // hand.
    emit field->editingFinished();
    QCOMPARE(field->property("invalid").toBool(), stored.isEmpty());
    QCOMPARE(project.getProperty(QStringLiteral("color")).toString(),
        stored.isEmpty() ? QStringLiteral("#010203") : stored);
    // The swatch is only checked for accepted text.
    if (!stored.isEmpty())
        QCOMPARE(swatch->palette().color(QPalette::Window), colour);
}

QTEST_MAIN(TestPropBindings)
#include "tst_propbindings.moc"
