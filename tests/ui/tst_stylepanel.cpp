/*
 * Tests the style panel. The panel shows a gallery's image size, skin, colour, font, effect and
 * layout, writes the user's changes back, and announces each change through settingChanged(key,
 * flag). The flag is true for sizes and layout and false for skins and effects. Tests find child
 * widgets by object name, drive them, and check the gallery's properties, the signals and the
 * modified flag. init gives every test a fresh gallery, and initTestCase reads the skin catalogue
 * once. The last test replaces the property setter to see each write, and adds group hooks to see
 * which writes are grouped.
 */
#include "core/catalogue.h"
#include "core/gallery.h"
#include "ui/style/stylepanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMovie>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

using namespace Lumarail;

namespace {

// Stops the run with the widget's name instead of returning null, so a renamed widget fails at
// once rather than crashing later.
template <typename T>
T *child(QWidget &panel, const char *name)
{
    T *widget = panel.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The colour texts of the swatches, left to right.
QStringList swatches(StylePanel &panel)
{
    QFrame *frame = child<QFrame>(panel, "frColors");
    QList<QLabel *> labels = frame->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // Sorted by x because findChildren order need not follow screen order; labels at x 0, 20 and
    // 40 come out in that order.
    std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
    QStringList result;
    for (QLabel *label : labels)
        result.append(label->property("color").toString());
    return result;
}

} // namespace

class TestStylePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sizesShown_data();
    void sizesShown();
    void customSizeAndSpinBoxes();
    void skinByHandResetsColourAndFont();
    void openingKeepsProjectColourAndFontUnmodified();
    void placeholdersChangeNothing();
    void colourInputs();
    void effectChosen();
    void everyChangeGoesThroughSetter();

private:
    // Held by pointer so init can replace the gallery before each test.
    std::unique_ptr<Gallery> m_gallery;
    StringMapList m_skins;
};

void TestStylePanel::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_skins = Catalogue::readSkins();
    // At least two skins are needed, because tests pick the one at index 1.
    QVERIFY(m_skins.size() >= 2);
}

void TestStylePanel::init()
{
    m_gallery = std::make_unique<Gallery>();
    m_gallery->reset();
}

void TestStylePanel::sizesShown_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("customShown");
    // Rows: 640x360 selects its own preset; 700x300 selects "Custom size" and shows frSize; 0x0
    // selects the first preset while the boxes keep 0.
    QTest::newRow("preset") << 640 << 360 << "640x360" << false;
    QTest::newRow("not a preset") << 700 << 300 << "Custom size" << true;
    QTest::newRow("no size") << 0 << 0 << Gallery::sizePresets().first() << false;
}

void TestStylePanel::sizesShown()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, item);
    QFETCH(bool, customShown);
    m_gallery->setProperty(QStringLiteral("ImageWidth"), width);
    m_gallery->setProperty(QStringLiteral("ImageHeight"), height);
    // Cleared after setup, so the check at the end catches any write made by the panel.
    m_gallery->setModified(false);
    StylePanel panel(m_gallery.get());
    // Shown so that isVisible reports frSize's real state.
    panel.show();
    QCOMPARE(child<QComboBox>(panel, "cbImageRes")->currentText(), item);
    QCOMPARE(child<QFrame>(panel, "frSize")->isVisible(), customShown);
    QCOMPARE(child<QSpinBox>(panel, "sbImageWidth")->value(), width);
    QCOMPARE(child<QSpinBox>(panel, "sbImageHeight")->value(), height);
    // Showing never writes.
    QCOMPARE(m_gallery->getProperty(QStringLiteral("ImageWidth")).toInt(), width);
    QVERIFY(!m_gallery->isModified());
}

void TestStylePanel::customSizeAndSpinBoxes()
{
    StylePanel panel(m_gallery.get());
    panel.show();
    QSignalSpy changed(&panel, &StylePanel::settingChanged);
    auto *sizes = child<QComboBox>(panel, "cbImageRes");
    auto *width = child<QSpinBox>(panel, "sbImageWidth");
    auto *height = child<QSpinBox>(panel, "sbImageHeight");
    sizes->setCurrentText(QStringLiteral("800x600"));
    QCOMPARE(m_gallery->getProperty(QStringLiteral("ImageWidth")).toInt(), 800);
    QCOMPARE(m_gallery->getProperty(QStringLiteral("ImageHeight")).toInt(), 600);
    QCOMPARE(changed.last().at(1).toBool(), true); // sizes change the pictures

    width->setValue(1000);
    // The width box already held 1000 without storing it; choosing the last item stores both
    // boxes, and the height stays at 600 from the preset.
    sizes->setCurrentIndex(sizes->count() - 1); // "Custom size" stores the boxes' values
    QVERIFY(child<QFrame>(panel, "frSize")->isVisible());
    QCOMPARE(m_gallery->getProperty(QStringLiteral("ImageWidth")).toInt(), 1000);
    QCOMPARE(m_gallery->getProperty(QStringLiteral("ImageHeight")).toInt(), 600);

    changed.clear();
    // setValue alone does not emit editingFinished, which the panel waits for, so the test emits
    // it.
    height->setValue(0);
    emit height->editingFinished(); // zero is no size
    QCOMPARE(m_gallery->getProperty(QStringLiteral("ImageHeight")).toInt(), 600);
    QCOMPARE(changed.count(), 0);
    height->setValue(450);
    emit height->editingFinished();
    QCOMPARE(m_gallery->getProperty(QStringLiteral("ImageHeight")).toInt(), 450);
    QCOMPARE(changed.count(), 1);

    child<QCheckBox>(panel, "cbLayout")->setChecked(true);
    QCOMPARE(m_gallery->getProperty(QStringLiteral("fullWidth")).toBool(), true);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("fullWidth"));
    QCOMPARE(changed.last().at(1).toBool(), true);
}

void TestStylePanel::skinByHandResetsColourAndFont()
{
    StylePanel panel(m_gallery.get());
    QSignalSpy changed(&panel, &StylePanel::settingChanged);
    // Set before the skin is chosen, to show that choosing a skin replaces the colour.
    m_gallery->setProperty(QStringLiteral("color"), QStringLiteral("#123456"));
    auto *skins = child<QListWidget>(panel, "lwTemplates");
    skins->setCurrentRow(1);
    const auto &skin = m_skins.at(1);
    for (const char *key :
        { "ImageTemplateName", "ImageTemplate", "TemplateName", "color", "TemplateFont" }) {
        const QString k = QString::fromLatin1(key);
        QCOMPARE(m_gallery->getProperty(k).toString(), skin.value(k));
    }
    QCOMPARE(swatches(panel), skin.value(QStringLiteral("TemplateColors")).split(QLatin1Char(',')));
    QCOMPARE(
        child<QLineEdit>(panel, "edTemplateColor")->text(), skin.value(QStringLiteral("color")));
    // The whole skin is announced once, with the false flag.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(1).toBool(), false);
}

void TestStylePanel::openingKeepsProjectColourAndFontUnmodified()
{
    StylePanel panel(m_gallery.get());
    // Another project arrives: second skin, its own colour and a font of the catalogue.
    const auto &skin = m_skins.at(1);
    for (const char *key : { "ImageTemplateName", "ImageTemplate", "TemplateName" }) {
        const QString k = QString::fromLatin1(key);
        m_gallery->setProperty(k, skin.value(k));
    }
    auto *fonts = child<QComboBox>(panel, "cbFont");
    QVERIFY(fonts->count() >= 2);
    // The last font in the list.
    const QString font = fonts->itemText(fonts->count() - 1);
    m_gallery->setProperty(QStringLiteral("color"), QStringLiteral("#abcdef"));
    m_gallery->setProperty(QStringLiteral("TemplateFont"), font);
    m_gallery->setModified(false);
    QSignalSpy changed(&panel, &StylePanel::settingChanged);
    // Reading a project into the panel selects its skin and font but keeps its own colour; it must
    // neither emit nor mark the gallery modified.
    panel.extractProperties();
    QCOMPARE(child<QListWidget>(panel, "lwTemplates")->currentItem()->text(),
        skin.value(QStringLiteral("ImageTemplateName")));
    QCOMPARE(child<QLineEdit>(panel, "edTemplateColor")->text(), QStringLiteral("#abcdef"));
    QCOMPARE(fonts->currentText(), font);
    QCOMPARE(swatches(panel), skin.value(QStringLiteral("TemplateColors")).split(QLatin1Char(',')));
    QCOMPARE(m_gallery->getProperty(QStringLiteral("color")).toString(), QStringLiteral("#abcdef"));
    QVERIFY(!m_gallery->isModified());
    QCOMPARE(changed.count(), 0);
}

void TestStylePanel::placeholdersChangeNothing()
{
    StylePanel panel(m_gallery.get());
    QSignalSpy help(&panel, &StylePanel::helpRequested);
    QSignalSpy changed(&panel, &StylePanel::settingChanged);
    // Snapshot compared at the end to prove that nothing was written.
    const SettingsMap before = m_gallery->settings();
    auto *skins = child<QListWidget>(panel, "lwTemplates");
    const int current = skins->currentRow();
    QCOMPARE(skins->item(skins->count() - 1)->text(), QStringLiteral("soon..."));
    // Choosing the "soon..." row puts the selection back and asks for help instead; the effect
    // list's last row does the same, giving two help requests.
    skins->setCurrentRow(skins->count() - 1);
    QCOMPARE(skins->currentRow(), current);
    auto *effects = child<QListView>(panel, "lvEffects");
    const QModelIndex more = effects->model()->index(effects->model()->rowCount() - 1, 0);
    QCOMPARE(more.data().toString(), QStringLiteral("soon..."));
    emit effects->clicked(more);
    QCOMPARE(effects->currentIndex().data(Qt::UserRole).toString(),
        m_gallery->getProperty(QStringLiteral("ImageEffect")).toString());
    QCOMPARE(help.count(), 2);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_gallery->settings(), before);
}

void TestStylePanel::colourInputs()
{
    StylePanel panel(m_gallery.get());
    panel.show();
    QSignalSpy changed(&panel, &StylePanel::settingChanged);
    auto *field = child<QLineEdit>(panel, "edTemplateColor");
    field->setText(QStringLiteral("#FF0000"));
    emit field->editingFinished();
    QCOMPARE(m_gallery->getProperty(QStringLiteral("color")).toString(), QStringLiteral("#FF0000"));
    QCOMPARE(child<QLabel>(panel, "lblTemplateColor")->palette().color(QPalette::Window),
        QColor(Qt::red));
    QCOMPARE(changed.count(), 1);

    // No colour name: marked at the field, not stored (it would land in the style sheet).
    field->setText(QStringLiteral("red;}body{"));
    emit field->editingFinished();
    QCOMPARE(m_gallery->getProperty(QStringLiteral("color")).toString(), QStringLiteral("#FF0000"));
    QVERIFY(field->property("invalid").toBool());
    QCOMPARE(changed.count(), 1);

    // A swatch click applies its colour.
    const QStringList colours = swatches(panel);
    QVERIFY(!colours.isEmpty());
    // Unsorted here; the first label is clicked wherever it sits and compared with its own "color"
    // property.
    QList<QLabel *> labels = child<QFrame>(panel, "frColors")
                                 ->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QLabel *swatch = labels.first();
    QTest::mouseClick(swatch, Qt::LeftButton);
    QCOMPARE(m_gallery->getProperty(QStringLiteral("color")).toString(),
        swatch->property("color").toString());
    QCOMPARE(field->text(), swatch->property("color").toString());
    // Two: the invalid text added nothing.
    QCOMPARE(changed.count(), 2);
}

void TestStylePanel::effectChosen()
{
    StylePanel panel(m_gallery.get());
    QSignalSpy changed(&panel, &StylePanel::settingChanged);
    auto *effects = child<QListView>(panel, "lvEffects");
    QVERIFY(effects->model()->rowCount() >= 3);
    const QModelIndex second = effects->model()->index(1, 0);
    emit effects->clicked(second);
    // Each effect item's UserRole holds the value stored in ImageEffect.
    QCOMPARE(m_gallery->getProperty(QStringLiteral("ImageEffect")).toString(),
        second.data(Qt::UserRole).toString());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(1).toBool(), false);
    // Its animation plays beside the list when the resource folder has one.
    auto *animation = child<QLabel>(panel, "lblEffectAnimation");
    // The animation is checked only when a preview file exists for that effect.
    if (QFileInfo::exists(Catalogue::effectPreviewFile(second.data(Qt::UserRole).toString()))) {
        QVERIFY(animation->movie());
        QCOMPARE(animation->movie()->state(), QMovie::Running);
    }
}

void TestStylePanel::everyChangeGoesThroughSetter()
{
    StylePanel panel(m_gallery.get());
    QStringList keys;
    int depth = 0;
    // Every write is recorded, tagged " (grouped)" while depth is above zero, i.e. between a begin
    // hook and its end hook.
    panel.setPropertySetter([this, &keys, &depth](const QString &key, const QVariant &value) {
        keys.append(depth ? key + QStringLiteral(" (grouped)") : key);
        m_gallery->setProperty(key, value);
    });
    panel.setGroupHooks([&depth](const QString &) { ++depth; }, [&depth] { --depth; });
    child<QListWidget>(panel, "lwTemplates")->setCurrentRow(1);
    // A skin writes five keys as one step.
    QCOMPARE(depth, 0);
    QCOMPARE(keys.count(QStringLiteral("ImageTemplate (grouped)")), 1);
    QCOMPARE(keys.count(QStringLiteral("color (grouped)")), 1);
    child<QComboBox>(panel, "cbFont")->setCurrentIndex(1);
    child<QComboBox>(panel, "cbImageRes")->setCurrentIndex(2);
    child<QCheckBox>(panel, "cbLayout")->setChecked(true);
    QVERIFY(keys.contains(QStringLiteral("ImageWidth (grouped)")));
    QVERIFY(keys.contains(QStringLiteral("ImageHeight (grouped)")));
    // The tag is stripped so the checks below find each key whether or not it was grouped.
    keys.replaceInStrings(QStringLiteral(" (grouped)"), QString());
    QVERIFY(keys.contains(QStringLiteral("ImageTemplate")));
    QVERIFY(keys.contains(QStringLiteral("color")));
    QVERIFY(keys.contains(QStringLiteral("TemplateFont")));
    QVERIFY(keys.contains(QStringLiteral("ImageWidth")));
    QVERIFY(keys.contains(QStringLiteral("fullWidth")));
}

QTEST_MAIN(TestStylePanel)
#include "tst_stylepanel.moc"
