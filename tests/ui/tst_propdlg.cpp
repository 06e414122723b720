/*
 * Drives PropDlg, the gallery properties and publish dialog, by editing its widgets and clicking
 * its buttons on a Gallery that is reset before each test, and also through a MainWindow for full
 * publishing runs. A ScriptedPrompter replaces message boxes and choosers: tests feed its paths
 * and read its informs, and the file URL handler set in initTestCase records opened files in
 * m_opened instead of showing them. Apply is a click on the close button, and many tests apply
 * once first so the values a fresh project lacks are written before they snapshot the settings.
 * The window tests publish to a folder, to local FTP and FTPS servers and into an existing HTML
 * page, and further tests check the undo stack and how each page is drawn.
 */
#include "core/appinfo.h"
#include "core/gallery.h"
#include "htmleditor/htmlinserter.h"
#include "htmleditor/pageeditor.h"
#include "net/fingerprint.h"
#include "support/fakeftpserver.h"
#include "support/ftpservers.h"
#include "targets/ftplocation.h"
#include "ui/controllers/publishcontroller.h"
#include "ui/dialogs/propdlg.h"
#include "ui/ftpmanager.h"
#include "ui/mainwindow.h"
#include "ui/projectcontext.h"
#include "ui/widgets/qlabelex.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

#include <functional>
#include <memory>

using namespace Lumarail;

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using Setup = std::function<void(PropDlg &)>;
// Declared as a metatype so lambdas can sit in QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(Setup)

class TestPropDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void pageAndPublishButton_data();
    void pageAndPublishButton();
    void changeFlags_data();
    void changeFlags();
    void escapeDiscards();
    void timingLabel_data();
    void timingLabel();
    void thumbSizes_data();
    void thumbSizes();
    void imageSizes_data();
    void imageSizes();
    void folderPublishing_data();
    void folderPublishing();
    void recentLists();
    void wordpressSuffixRoundTrip();
    void watermarkType_data();
    void watermarkType();
    void skinChangeMovesFont();
    void newerOptionsRoundTrip();
    void colourBoxesAskThroughTheChooser();
    void colorFromString_data();
    void colorFromString();
    void badEntriesAreMarkedAndNotStored_data();
    void badEntriesAreMarkedAndNotStored();
    void sharingServiceMethod();
    void hiddenMethodsKept_data();
    void hiddenMethodsKept();
    void publishWithoutSkinStaysOpen();
    void ftpManagerEditsTheLocationList();

    void windowPublishesToChosenFolder();
    void windowPublishesToFtpLocation();
    void windowPublishesToFtpsLocation();
    void windowInsertsIntoChosenPage();
    void windowApplyIsOneUndoStep();
    void renderPages();

private:
    std::unique_ptr<PropDlg> makeDialog();
    std::unique_ptr<MainWindow> makeWindow(int pictures);
    void apply(PropDlg &dialog);

    // Holds the user-scope QSettings files, so recent lists and FTP locations stay out of the
    // user's real settings.
    QTemporaryDir m_settingsDir;
    // A new temporary directory is made for each test in init(), so files from one test never
    // reach the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompter m_prompter;
    Gallery m_gallery;
    // File URLs the dialog asked to open, recorded by the open slot.
    QList<QUrl> m_opened;

public slots:
    // Registered as the handler for file URLs, so opening a page only records it.
    void open(const QUrl &url) { m_opened.append(url); }
};

void TestPropDlg::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    applyIdentity();
    QCoreApplication::setApplicationName(QStringLiteral("lumarail-tst_propdlg"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    // The slot is named as text, so it must stay a slot called "open" taking a QUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

void TestPropDlg::init()
{
    QSettings().clear();
    m_dir = std::make_unique<QTemporaryDir>();
    // A fresh prompter clears both the scripted answers and the recorded messages.
    m_prompter = ScriptedPrompter();
    m_gallery.reset();
    m_opened.clear();
}

std::unique_ptr<PropDlg> TestPropDlg::makeDialog()
{
    auto dialog = std::make_unique<PropDlg>();
    // The dialog asks the scripted prompter in place of real message boxes and choosers.
    dialog->setPrompter(&m_prompter);
    dialog->initialize();
    return dialog;
}

std::unique_ptr<MainWindow> TestPropDlg::makeWindow(int pictures)
{
    // The window gets the same prompter, so the dialog it makes asks the test too.
    auto window = std::make_unique<MainWindow>(nullptr, Qt::WindowFlags(), &m_prompter);
    window->publisher()->setRenderThreads(1);
    const QString folder = m_dir->filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    // Fills a photos folder with the given number of pictures and adds them to the window's
    // project.
    window->addImages(makePictures(QDir(folder), pictures));
    return window;
}

// "Apply": the close event pulls and the dialog ends with 0.
void TestPropDlg::apply(PropDlg &dialog)
{
    dialog.btnClose->click();
}

void TestPropDlg::pageAndPublishButton_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("button");
    // Type 0, the properties dialog, opens on page 0 with no publish button; type 1 opens on the
    // publish page, 2, with the button shown.
    QTest::newRow("properties") << 0 << 0 << false;
    QTest::newRow("publish") << 1 << 2 << true;
}

void TestPropDlg::pageAndPublishButton()
{
    QFETCH(int, type);
    QFETCH(int, page);
    QFETCH(bool, button);
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::PropDlgType(type));
    QCOMPARE(dialog->stackedWidget->currentIndex(), page);
    QCOMPARE(dialog->btnPublish->isVisible(), button);
    QCOMPARE(dialog->windowTitle(),
        type == 0 ? QStringLiteral("Gallery properties") : QStringLiteral("Publish gallery"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    if (type == 1) {
        // A publish dialog puts the focus on its publish button.
        QCOMPARE(dialog->focusWidget(), dialog->btnPublish);
        return;
    }
    // A properties dialog can still publish from its Publish page.
    dialog->actPublish->trigger();
    QVERIFY(dialog->btnPublish->isVisible());
    dialog->actImages->trigger();
    // The images page, 1, hides the publish button again.
    QCOMPARE(dialog->stackedWidget->currentIndex(), 1);
    QVERIFY(!dialog->btnPublish->isVisible());
    // A page made current from code (a message about a field) moves the toolbar along.
    dialog->stackedWidget->setCurrentIndex(2);
    QVERIFY(dialog->actPublish->isChecked());
    QVERIFY(!dialog->actImages->isChecked());
}

void TestPropDlg::changeFlags_data()
{
    // The expected flags read as bits: edits giving 1 and edits giving 2 together give 3 in
    // "both", and the quality edit gives 1 rather than 2.
    QTest::addColumn<Setup>("edit");
    QTest::addColumn<int>("flags");
    QTest::newRow("nothing") << Setup([](PropDlg &) {}) << 0;
    QTest::newRow("effect duration")
        << Setup([](PropDlg &d) { d.hsSSDuration->setValue(d.hsSSDuration->value() + 5); }) << 1;
    QTest::newRow("quality is not an image key")
        << Setup([](PropDlg &d) { d.trImageQ->setValue(33); }) << 1;
    QTest::newRow("image size") << Setup([](PropDlg &d) {
        d.cbImageRes->setCurrentText(QStringLiteral("320x240"));
    }) << 2;
    QTest::newRow("stretch") << Setup([](PropDlg &d) { d.cbStretchSmall->toggle(); }) << 2;
    QTest::newRow("both") << Setup([](PropDlg &d) {
        d.cbAspectRatio->toggle();
        d.edGalleryName->setText(QStringLiteral("Holiday"));
    }) << 3;
}

void TestPropDlg::changeFlags()
{
    QFETCH(Setup, edit);
    QFETCH(int, flags);
    auto dialog = makeDialog();
    // The first pull writes what a fresh project lacks (the method, the folder); after it the
    // widgets and the project agree.
    dialog->open(&m_gallery, PropDlg::Properties);
    apply(*dialog);
    const SettingsMap settled = m_gallery.settings();

    dialog->open(&m_gallery, PropDlg::Properties);
    // The spy is made after the settling apply, so only the edited close is counted.
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    edit(*dialog);
    apply(*dialog);
    QCOMPARE(finished.count(), 1);
    // Apply ends the dialog with result 0.
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->changeFlags(), flags);
    // The settings differ from the snapshot exactly when some flag was raised.
    QCOMPARE(m_gallery.settings() == settled, flags == 0);
}

void TestPropDlg::escapeDiscards()
{
    auto dialog = makeDialog();
    m_gallery.setProperty(QStringLiteral("GalleryName"), QStringLiteral("Before"));
    const SettingsMap before = m_gallery.settings();
    dialog->open(&m_gallery, PropDlg::Properties);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->edGalleryName->setText(QStringLiteral("After"));
    dialog->cbImageRes->setCurrentText(QStringLiteral("320x240"));
    // Escape rejects, which also finishes with 0 but stores none of the edits.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(m_gallery.settings(), before);
    // Reopening reads the widgets back from the project, so both edits are gone and the fresh
    // project's size shows as 640x360 again.
    dialog->open(&m_gallery, PropDlg::Properties);
    QCOMPARE(dialog->edGalleryName->text(), QStringLiteral("Before"));
    QCOMPARE(dialog->cbImageRes->currentText(), QStringLiteral("640x360"));
}

void TestPropDlg::timingLabel_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Timing values are tenths of a second, shown with one decimal and a comma: 5 gives "0,5 s",
    // 25 gives "2,5 s", 600 gives "60,0 s".
    QTest::newRow("minimum") << 5 << QStringLiteral("0,5 s");
    QTest::newRow("tenths") << 25 << QStringLiteral("2,5 s");
    QTest::newRow("maximum") << 600 << QStringLiteral("60,0 s");
}

void TestPropDlg::timingLabel()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    m_gallery.setProperty(QStringLiteral("SlideshowDelay"), value);
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::Properties);
    QCOMPARE(dialog->lblSSDelay->text(), text);
    // The duration slider uses the same format as the delay read from the project.
    dialog->hsSSDuration->setValue(value);
    QCOMPARE(dialog->lblSSDuration->text(), text);
}

void TestPropDlg::thumbSizes_data()
{
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<QVariant>("height");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("spinsEnabled");
    QTest::addColumn<int>("pulledWidth");
    QTest::addColumn<int>("pulledHeight");
    // A preset with only a width shows its height as '?' and stores 0.
    QTest::newRow("width only preset")
        << QVariant(120) << QVariant(0) << QStringLiteral("120x?") << false << 120 << 0;
    QTest::newRow("preset") << QVariant(64) << QVariant(48) << QStringLiteral("64x48") << false
                            << 64 << 48;
    // 0 by 0 is not shown as a "?x?" preset; it shows as a custom size with the spin boxes on.
    QTest::newRow("no ?x? preset")
        << QVariant(0) << QVariant(0) << QStringLiteral("Custom size") << true << 0 << 0;
    QTest::newRow("custom") << QVariant(70) << QVariant(33) << QStringLiteral("Custom size") << true
                            << 70 << 33;
    // With both keys missing, the dialog shows 120x90, and the apply writes those numbers.
    QTest::newRow("keys missing") << QVariant() << QVariant() << QStringLiteral("120x90") << false
                                  << 120 << 90;
}

void TestPropDlg::thumbSizes()
{
    QFETCH(QVariant, width);
    QFETCH(QVariant, height);
    QFETCH(QString, shown);
    QFETCH(bool, spinsEnabled);
    QFETCH(int, pulledWidth);
    QFETCH(int, pulledHeight);
    // Both keys are removed first, and only put back when the data row gives values.
    m_gallery.settings().remove(QStringLiteral("ThumbWidth"));
    m_gallery.settings().remove(QStringLiteral("ThumbHeight"));
    if (width.isValid()) {
        m_gallery.setProperty(QStringLiteral("ThumbWidth"), width);
        m_gallery.setProperty(QStringLiteral("ThumbHeight"), height);
    }
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::Properties);
    QCOMPARE(dialog->cbThumbRes->currentText(), shown);
    QCOMPARE(dialog->edThumbWidth->isEnabled(), spinsEnabled);
    // The spin values only matter when the spin boxes are enabled.
    if (spinsEnabled) {
        QCOMPARE(dialog->edThumbWidth->value(), pulledWidth);
        QCOMPARE(dialog->edThumbHeight->value(), pulledHeight);
    }
    apply(*dialog);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("ThumbWidth")).toInt(), pulledWidth);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("ThumbHeight")).toInt(), pulledHeight);
}

void TestPropDlg::imageSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("pulledWidth");
    QTest::addColumn<int>("pulledHeight");
    // A zero size selects the first preset, 960x360, and the apply writes it back.
    QTest::newRow("zero means first preset") << 0 << 0 << QStringLiteral("960x360") << 960 << 360;
    QTest::newRow("preset") << 800 << 600 << QStringLiteral("800x600") << 800 << 600;
    QTest::newRow("custom") << 700 << 300 << QStringLiteral("Custom size") << 700 << 300;
    // A width of 20000 is shown as a custom size but capped to 8192 when pulled.
    QTest::newRow("too large is capped")
        << 20000 << 300 << QStringLiteral("Custom size") << 8192 << 300;
}

void TestPropDlg::imageSizes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, shown);
    QFETCH(int, pulledWidth);
    QFETCH(int, pulledHeight);
    m_gallery.setProperty(QStringLiteral("ImageWidth"), width);
    m_gallery.setProperty(QStringLiteral("ImageHeight"), height);
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::Properties);
    QCOMPARE(dialog->cbImageRes->currentText(), shown);
    const bool custom = shown == QLatin1String("Custom size");
    QCOMPARE(dialog->sbImageWidth->isEnabled(), custom);
    QCOMPARE(dialog->sbImageHeight->isEnabled(), custom);
    apply(*dialog);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("ImageWidth")).toInt(), pulledWidth);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("ImageHeight")).toInt(), pulledHeight);
    // Choosing a preset leaves the custom spin boxes off again.
    dialog->open(&m_gallery, PropDlg::Properties);
    // Index 1 is a preset, and any preset turns the custom spin boxes off.
    dialog->cbImageRes->setCurrentIndex(1);
    QVERIFY(!dialog->sbImageWidth->isEnabled());
}

void TestPropDlg::folderPublishing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("path"); // empty: the default publish folder
    QTest::addColumn<QString>("page");
    // Empty fields fall back to the default publish folder and index.html.
    QTest::newRow("empty fields") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("")
                                  << QStringLiteral("index.html");
    // A trailing slash is dropped from the folder.
    QTest::newRow("trailing slash")
        << QStringLiteral("/srv/www/show/") << QStringLiteral("show.html")
        << QStringLiteral("/srv/www/show") << QStringLiteral("show.html");
    QTest::newRow("blanks trimmed") << QStringLiteral("  /srv/a  ") << QStringLiteral(" a.htm ")
                                    << QStringLiteral("/srv/a") << QStringLiteral("a.htm");
}

void TestPropDlg::folderPublishing()
{
    QFETCH(QString, folder);
    QFETCH(QString, index);
    QFETCH(QString, path);
    QFETCH(QString, page);
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::Publish);
    dialog->rbPublishToFolder->setChecked(true);
    dialog->edPublishFolder->setEditText(folder);
    dialog->edIndexName->setText(index);
    apply(*dialog);
    // The project stores paths with '/', so the default folder is converted before it is compared.
    if (path.isEmpty())
        path = QDir::fromNativeSeparators(dialog->defaultPublishFolder());
    QCOMPARE(
        m_gallery.getProperty(QStringLiteral("PublishType")).toString(), QStringLiteral("file"));
    QCOMPARE(m_gallery.getProperty(QStringLiteral("PublishPath")).toString(), path);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("PublishIndex")).toString(), page);
    // The file name is the folder and the page joined with '/', for example /srv/www/show plus
    // show.html.
    QCOMPARE(m_gallery.getProperty(QStringLiteral("PublishFileName")).toString(),
        path + QLatin1Char('/') + page);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("GallerySuffix")).toInt(), 1);
}

void TestPropDlg::recentLists()
{
    const QString home = m_dir->path();
    {
        auto dialog = makeDialog();
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        // Each call opens the publish page, types a folder and publishes; publishing ends the
        // dialog with 2.
        const auto publishTo = [&](const QString &folder) {
            dialog->open(&m_gallery, PropDlg::Publish);
            dialog->edPublishFolder->setEditText(folder);
            dialog->btnPublish->click();
        };
        publishTo(home + QStringLiteral("/a"));
        publishTo(home + QStringLiteral("/b"));
        // Publishing "a" again moves it to the top instead of adding a second entry, so the list
        // holds two.
        publishTo(home + QStringLiteral("/a"));
        QCOMPARE(finished.count(), 3);
        QCOMPARE(finished.last().first().toInt(), 2);
        QCOMPARE(dialog->edPublishFolder->count(), 2);
        // The folder list holds paths in native separators.
        QCOMPARE(dialog->edPublishFolder->itemText(0),
            QDir::toNativeSeparators(home + QStringLiteral("/a")));
        for (int i = 0; i < 10; ++i)
            publishTo(home + QStringLiteral("/n%1").arg(i));
        QCOMPARE(dialog->edPublishFolder->count(), PropDlg::MaxRecent);
        QCOMPARE(dialog->edPublishFolder->itemText(0),
            QDir::toNativeSeparators(home + QStringLiteral("/n9")));
        // "a" was pushed out by the tenth new one; "b" long before.
        QCOMPARE(dialog->edPublishFolder->itemText(9),
            QDir::toNativeSeparators(home + QStringLiteral("/n0")));

        // WordPress folders differing only in case are one folder.
        dialog->open(&m_gallery, PropDlg::Publish);
        dialog->rbPublishToWordpress->setChecked(true);
        // This list is checked below without converting separators.
        dialog->cbWordpress->setEditText(home + QStringLiteral("/Plugins"));
        dialog->btnPublish->click();
        const int count = dialog->cbWordpress->count();
        dialog->open(&m_gallery, PropDlg::Publish);
        dialog->cbWordpress->setEditText(home + QStringLiteral("/PLUGINS"));
        dialog->btnPublish->click();
        // A folder differing only in case is merged with the existing entry, so the count stays
        // the same.
        QCOMPARE(dialog->cbWordpress->count(), count);
        // No page was ever chosen: the empty page text is not a recent page.
        QCOMPARE(dialog->cbPageInsert->count(), 0);
    }
    // Written when the dialog goes, read by the next one.
    auto again = makeDialog();
    QCOMPARE(again->edPublishFolder->count(), PropDlg::MaxRecent);
    QCOMPARE(again->edPublishFolder->itemText(0),
        QDir::toNativeSeparators(home + QStringLiteral("/n9")));
    QCOMPARE(again->cbWordpress->itemText(0), home + QStringLiteral("/Plugins"));
    QCOMPARE(again->cbPageInsert->count(), 0);
}

void TestPropDlg::wordpressSuffixRoundTrip()
{
    m_gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("wordpress"));
    // The stored suffix is a placeholder rather than a number.
    m_gallery.setProperty(QStringLiteral("GallerySuffix"), QStringLiteral("%ID%"));
    m_gallery.setProperty(QStringLiteral("PublishPath"), m_dir->path());
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::Publish);
    QVERIFY(dialog->rbPublishToWordpress->isChecked());
    // With the placeholder, the slider number shows 1 and is disabled, and so is opening the page
    // after publishing.
    QCOMPARE(dialog->spbSliderID->value(), 1);
    QVERIFY(!dialog->spbSliderID->isEnabled());
    QVERIFY(!dialog->cbOpenAfterPublish->isEnabled());
    apply(*dialog);
    // The apply keeps the placeholder as stored rather than writing the spin box's number.
    QCOMPARE(
        m_gallery.getProperty(QStringLiteral("GallerySuffix")).toString(), QStringLiteral("%ID%"));
    QCOMPARE(m_gallery.getProperty(QStringLiteral("PublishPath")).toString(), m_dir->path());
}

void TestPropDlg::watermarkType_data()
{
    QTest::addColumn<QVariant>("type");
    // An invalid QVariant means the key is absent; 7 is unknown and is pulled back as 1.
    QTest::addColumn<QVariant>("pulled");
    QTest::newRow("image watermark kept") << QVariant(2) << QVariant(2);
    QTest::newRow("text watermark kept") << QVariant(1) << QVariant(1);
    QTest::newRow("unknown becomes text") << QVariant(7) << QVariant(1);
    QTest::newRow("none stays none") << QVariant() << QVariant();
}

void TestPropDlg::watermarkType()
{
    QFETCH(QVariant, type);
    QFETCH(QVariant, pulled);
    if (type.isValid()) {
        m_gallery.setProperty(QStringLiteral("WatermarkType"), type);
        m_gallery.setProperty(QStringLiteral("WatermarkImage"), QStringLiteral("/tmp/mark.png"));
    }
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::Properties);
    // The watermark group is hidden, but its fields still carry values and are pulled on apply.
    QVERIFY(dialog->gbWatermark->isHidden());
    // isVisibleTo checks visibility inside the hidden group: the image field shows only for type
    // 2.
    QCOMPARE(dialog->edWmkImage->isVisibleTo(dialog->gbWatermark), type.toInt() == 2);
    apply(*dialog);
    QCOMPARE(m_gallery.settings().value(QStringLiteral("WatermarkType")).toInt(), pulled.toInt());
    // The key is present after the apply exactly when a value is expected.
    QCOMPARE(m_gallery.settings().contains(QStringLiteral("WatermarkType")), pulled.isValid());
}

void TestPropDlg::skinChangeMovesFont()
{
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::Properties);
    QVERIFY2(dialog->lvImageTmpl->count() >= 2, "the catalogue lists at least two skins");
    // Another font first, so the move is seen.
    dialog->cbFont->setCurrentIndex(dialog->cbFont->count() - 1);
    // Any row other than the current skin, so the selection really changes.
    const int row = dialog->lvImageTmpl->currentRow() == 0 ? 1 : 0;
    dialog->lvImageTmpl->setCurrentRow(row);
    // A skin keeps its font in item data at UserRole + 2; the dialog selects that font, or index 0
    // when the font is not listed.
    const QString skinFont = dialog->lvImageTmpl->item(row)->data(Qt::UserRole + 2).toString();
    const int listed = dialog->cbFont->findText(skinFont);
    QCOMPARE(dialog->cbFont->currentIndex(), listed >= 0 ? listed : 0);
    apply(*dialog);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("ImageTemplateName")).toString(),
        dialog->lvImageTmpl->item(row)->text());
    QCOMPARE(m_gallery.getProperty(QStringLiteral("TemplateFont")).toString(),
        dialog->cbFont->currentText());
    // The stored template comes from the item's UserRole data, the name from its text.
    QCOMPARE(m_gallery.getProperty(QStringLiteral("ImageTemplate")).toString(),
        dialog->lvImageTmpl->item(row)->data(Qt::UserRole).toString());
}

void TestPropDlg::newerOptionsRoundTrip()
{
    auto dialog = makeDialog();
    m_gallery.settings().remove(QStringLiteral("ResponsiveImages"));
    dialog->open(&m_gallery, PropDlg::Properties);
    // Without the key the export makes responsive pictures, so the box says so.
    QVERIFY(dialog->cbResponsive->isChecked());
    // Without the key, font import is off.
    QVERIFY(!dialog->cbFontImport->isChecked());
    dialog->cbResponsive->setChecked(false);
    dialog->cbFontImport->setChecked(true);
    apply(*dialog);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("ResponsiveImages")), QVariant(false));
    QCOMPARE(m_gallery.getProperty(QStringLiteral("FontImport")), QVariant(true));
    // The two new options count as settings changes.
    QVERIFY(dialog->changeFlags() & PropDlg::SettingsChanged);
    dialog->open(&m_gallery, PropDlg::Properties);
    QVERIFY(!dialog->cbResponsive->isChecked());
    QVERIFY(dialog->cbFontImport->isChecked());
}

void TestPropDlg::colourBoxesAskThroughTheChooser()
{
    auto dialog = makeDialog();
    QList<QColor> offered;
    QColor answer(0x12, 0x34, 0x56);
    // The chooser is shown the current colour and answers with the one it returns; an invalid
    // colour counts as a cancel.
    dialog->setColourChooser([&](QWidget *, const QColor &current) {
        offered.append(current);
        return answer;
    });
    m_gallery.setProperty(QStringLiteral("ImageFillColor"), QStringLiteral("#ff0000"));
    dialog->open(&m_gallery, PropDlg::Properties);
    // Clicking the swatch label opens the chooser.
    QTest::mouseClick(dialog->lblImageColor, Qt::LeftButton);
    // The chooser was offered the stored "#ff0000", parsed as red.
    QCOMPARE(offered, QList<QColor> { QColor(Qt::red) });
    QCOMPARE(dialog->edImageColor->text(), QStringLiteral("#123456"));
    QCOMPARE(dialog->lblImageColor->palette().color(QPalette::Window), answer);
    // Cancelled: nothing changes.
    answer = QColor();
    QTest::mouseClick(dialog->lblImageColor, Qt::LeftButton);
    QCOMPARE(dialog->edImageColor->text(), QStringLiteral("#123456"));
    apply(*dialog);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("ImageFillColor")).toString(),
        QStringLiteral("#123456"));
    // Unchecked, the slides get no fill colour.
    dialog->open(&m_gallery, PropDlg::Properties);
    dialog->cbImageColor->setChecked(false);
    QVERIFY(!dialog->edImageColor->isEnabled());
    apply(*dialog);
    // With the box unchecked, the key is stored as an empty string.
    QCOMPARE(m_gallery.getProperty(QStringLiteral("ImageFillColor")).toString(), QString());
}

void TestPropDlg::colorFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("bare hex") << QStringLiteral("ff8800") << QColor(0xff, 0x88, 0x00);
    QTest::newRow("hex") << QStringLiteral("#ff8800") << QColor(0xff, 0x88, 0x00);
    // Short hex without '#' is accepted too.
    QTest::newRow("short hex") << QStringLiteral("f80") << QColor(0xff, 0x88, 0x00);
    QTest::newRow("name") << QStringLiteral("red") << QColor(Qt::red);
    // Text the parser refuses, and empty text, give an invalid QColor.
    QTest::newRow("nonsense") << QStringLiteral("nonsense") << QColor();
    QTest::newRow("empty") << QStringLiteral("") << QColor();
}

void TestPropDlg::colorFromString()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    // The test slot has the same name, so the free function has to be named with its namespace.
    QCOMPARE(Lumarail::colorFromString(text), colour);
}

void TestPropDlg::badEntriesAreMarkedAndNotStored_data()
{
    QTest::addColumn<Setup>("enter");
    // The field column is an objectName looked up with findChild; page is the dialog page that
    // holds the field.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("page");
    QTest::addColumn<Setup>("fix");

    // An index name with "../" would write outside the publish folder.
    QTest::newRow("page name leaves its folder")
        << Setup([](PropDlg &d) { d.edIndexName->setText(QStringLiteral("../up.html")); })
        << QStringLiteral("edIndexName") << QStringLiteral("PublishIndex") << 2
        << Setup([](PropDlg &d) { d.edIndexName->setText(QStringLiteral("up.html")); });
    QTest::newRow("page name without .html")
        << Setup([](PropDlg &d) { d.edIndexName->setText(QStringLiteral("show.php")); })
        << QStringLiteral("edIndexName") << QStringLiteral("PublishIndex") << 2
        << Setup([](PropDlg &d) { d.edIndexName->setText(QStringLiteral("show.html")); });
    // A fill colour that ends its style rule and starts another.
    QTest::newRow("fill colour closes the rule")
        << Setup([](PropDlg &d) { d.edImageColor->setText(QStringLiteral("red;}body{")); })
        << QStringLiteral("edImageColor") << QStringLiteral("ImageFillColor") << 1
        << Setup([](PropDlg &d) { d.edImageColor->setText(QStringLiteral("00ff00")); });
    QTest::newRow("skin colour not a colour")
        << Setup([](PropDlg &d) { d.edTemplateColor->setText(QStringLiteral("url(x)")); })
        << QStringLiteral("edTemplateColor") << QStringLiteral("color") << 0
        << Setup([](PropDlg &d) { d.edTemplateColor->setText(QStringLiteral("#123456")); });
    QTest::newRow("page colour unknown word")
        << Setup([](PropDlg &d) {
               d.cbPageColorDefault->setChecked(false);
               d.edPageColor->setText(QStringLiteral("nonsense"));
           })
        << QStringLiteral("edPageColor") << QStringLiteral("PageBgColor") << 0
        << Setup([](PropDlg &d) {
               d.edPageColor->setText(QStringLiteral("#abcdef"));
               // The page colour handler is run by hand after the text is set.
               d.pageColorChanged();
           });
    QTest::newRow("sound file not audio") << Setup([](PropDlg &d) {
        d.cbSound->setChecked(true);
        // The test program itself stands in for a file that is not audio.
        d.edSoundFileName->setText(QCoreApplication::applicationFilePath());
    }) << QStringLiteral("edSoundFileName")
                                          << QStringLiteral("SoundFileName") << 0
                                          << Setup([](PropDlg &d) { d.edSoundFileName->clear(); });
}

void TestPropDlg::badEntriesAreMarkedAndNotStored()
{
    QFETCH(Setup, enter);
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(int, page);
    QFETCH(Setup, fix);
    // A valid folder setup, so the only error is the one entered.
    m_gallery.setProperty(QStringLiteral("PublishPath"), m_dir->path());
    m_gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::Publish);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    // The value before the bad entry; neither publish nor apply may change it.
    const QVariant before = m_gallery.settings().value(key);
    enter(*dialog);
    auto *widget = dialog->findChild<QWidget *>(field);
    QVERIFY(widget);
    // A marked field carries the invalid property, a tooltip giving the reason, the same text as
    // its accessible description, and a style sheet.
    QVERIFY(widget->property("invalid").toBool());
    QVERIFY(!widget->toolTip().isEmpty());
    QCOMPARE(widget->accessibleDescription(), widget->toolTip());
    QVERIFY(!widget->styleSheet().isEmpty());

    // Publishing says why, stays open on the field's page with the field focused.
    dialog->btnPublish->click();
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog->isVisible());
    // The prompter was shown exactly the field's tooltip.
    QCOMPARE(m_prompter.informs, QStringList { widget->toolTip() });
    QCOMPARE(dialog->stackedWidget->currentIndex(), page);
    QCOMPARE(dialog->focusWidget(), widget);
    QCOMPARE(m_gallery.settings().value(key), before);

    // Apply does the same: nothing silently dropped, nothing silently stored.
    apply(*dialog);
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog->isVisible());
    // A second message, one for each refused attempt.
    QCOMPARE(m_prompter.informs.size(), 2);
    QCOMPARE(m_gallery.settings().value(key), before);

    // Fixing the entry clears the mark and its tooltip, and the next apply closes the dialog.
    fix(*dialog);
    QVERIFY(!widget->property("invalid").toBool());
    QVERIFY(widget->toolTip().isEmpty());
    apply(*dialog);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!dialog->isVisible());
}

void TestPropDlg::sharingServiceMethod()
{
    auto dialog = makeDialog();
    m_gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("facebook"));
    dialog->open(&m_gallery, PropDlg::Publish);
    QVERIFY(dialog->rbFaceBook->isVisible());
    // The radio keeps its object name but is labelled "Share on the web".
    QCOMPARE(dialog->rbFaceBook->text(), QStringLiteral("Share on the web"));
    QVERIFY(dialog->rbFaceBook->isChecked());
    QVERIFY(dialog->edShareService->isEnabled());
    QVERIFY(!dialog->spbSliderID->isEnabled());
    // The token travels to the service: clear text only to this machine.
    dialog->edShareService->setText(QStringLiteral("http://share.example.org"));
    // A plain http address on another host is marked invalid.
    QVERIFY(dialog->edShareService->property("invalid").toBool());
    apply(*dialog);
    // The refused apply keeps the dialog open, and the service address is not written to the
    // application settings.
    QVERIFY(dialog->isVisible());
    QVERIFY(QSettings().value(QStringLiteral("ShareService")).toString().isEmpty());
    // A local address is accepted, and it is stored in QSettings rather than in the project.
    dialog->edShareService->setText(QStringLiteral("http://127.0.0.1:8750"));
    apply(*dialog);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(QSettings().value(QStringLiteral("ShareService")).toString(),
        QStringLiteral("http://127.0.0.1:8750"));
    QCOMPARE(m_gallery.getProperty(QStringLiteral("PublishType")).toString(),
        QStringLiteral("facebook"));
    dialog->open(&m_gallery, PropDlg::Publish);
    // Reopening reads the address back from QSettings.
    QCOMPARE(dialog->edShareService->text(), QStringLiteral("http://127.0.0.1:8750"));
}

void TestPropDlg::hiddenMethodsKept_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("radio");
    QTest::newRow("joomla") << QStringLiteral("joomla") << QStringLiteral("rbPublishToJoomla");
    QTest::newRow("page") << QStringLiteral("page") << QStringLiteral("rbPublishToPage");
    QTest::newRow("ftp") << QStringLiteral("ftp") << QStringLiteral("rbPublishToFtp");
}

void TestPropDlg::hiddenMethodsKept()
{
    QFETCH(QString, type);
    QFETCH(QString, radio);
    m_gallery.setProperty(QStringLiteral("PublishType"), type);
    // The version key is set in every data row and must be kept whichever method is chosen.
    m_gallery.setProperty(QStringLiteral("JoomlaType"), QStringLiteral("1.5"));
    m_gallery.setProperty(QStringLiteral("PublishPath"), m_dir->path());
    auto dialog = makeDialog();
    dialog->open(&m_gallery, PropDlg::Publish);
    auto *button = dialog->findChild<QRadioButton *>(radio);
    QVERIFY(button);
    // A method stored in the project shows its radio button, visible and checked.
    QVERIFY(button->isVisible());
    QVERIFY(button->isChecked());
    apply(*dialog);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("PublishType")).toString(), type);
    QCOMPARE(m_gallery.getProperty(QStringLiteral("JoomlaType")).toString(), QStringLiteral("1.5"));
    if (type == QLatin1String("ftp")) {
        // No location chosen: the row is -1 and no server is written.
        QCOMPARE(m_gallery.getProperty(QStringLiteral("FtpIndex")).toInt(), -1);
        QVERIFY(!m_gallery.settings().contains(QStringLiteral("FtpServer")));
    }
}

void TestPropDlg::publishWithoutSkinStaysOpen()
{
    auto dialog = makeDialog();
    m_gallery.setProperty(QStringLiteral("PublishPath"), m_dir->path());
    dialog->open(&m_gallery, PropDlg::Publish);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    // No skin to choose from: the pull removes the skin keys.
    dialog->lvImageTmpl->clear();
    dialog->btnPublish->click();
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog->isVisible());
    // The exact message shown when no skin is selected.
    QCOMPARE(m_prompter.informs, QStringList { QStringLiteral("Select template for images") });
    // The dialog moves to the images page, 1, and puts the focus on the skin list.
    QCOMPARE(dialog->stackedWidget->currentIndex(), 1);
    QCOMPARE(dialog->focusWidget(), dialog->lvImageTmpl);
    QVERIFY(!m_gallery.settings().contains(QStringLiteral("ImageTemplate")));
}

void TestPropDlg::ftpManagerEditsTheLocationList()
{
    // One location is written to QSettings before the dialog is made, so the dialog reads it when
    // it opens.
    FtpLocation saved;
    saved.name = QStringLiteral("Old");
    saved.url.setHost(QStringLiteral("old.example.org"));
    {
        QSettings settings;
        writeFtpLocations(settings, { saved });
    }
    {
        auto dialog = makeDialog();
        dialog->open(&m_gallery, PropDlg::Publish);
        QCOMPARE(dialog->cbFtp->count(), 1);
        // The manager runs modally; the location is added while it is up.
        QTimer::singleShot(0, dialog.get(), [&dialog] {
            FtpLocation added;
            added.name = QStringLiteral("New");
            added.url.setHost(QStringLiteral("new.example.org"));
            dialog->ftpLocations().append(added);
            dialog->ftpManager()->reject();
        });
        // Enabled directly, because a disabled button ignores clicks.
        dialog->btnFtpManager->setEnabled(true);
        dialog->btnFtpManager->click();
        // The location box is refilled after the manager closes, even when it was rejected.
        QCOMPARE(dialog->cbFtp->count(), 2);
        QCOMPARE(dialog->cbFtp->itemText(1), QStringLiteral("New"));
        QCOMPARE(dialog->ftpManager()->parent(), dialog.get());
        // The manager is a child of the dialog and edits the dialog's list through a pointer
        // rather than a copy.
        QCOMPARE(dialog->ftpManager()->locations(), &dialog->ftpLocations());
        // Escape discards the project edits, but the location list is still written when the
        // dialog is destroyed.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    }
    QSettings settings;
    const FtpLocationList stored = readFtpLocations(settings);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(1).url.host(), QStringLiteral("new.example.org"));
}

void TestPropDlg::windowPublishesToChosenFolder()
{
    auto window = makeWindow(2);
    const QString target = m_dir->filePath(QStringLiteral("site"));
    QDir().mkpath(target);
    // The window's publish action opens its dialog on the publish page with folder publishing
    // selected.
    window->actPublish->trigger();
    PropDlg *dialog = window->propDlg();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->stackedWidget->currentIndex(), 2);
    QVERIFY(dialog->rbPublishToFolder->isChecked());
    // The chooser answers in place of the user.
    m_prompter.paths = QStringList { target };
    QVERIFY(dialog->btnBrowseFolder->isEnabled());
    dialog->btnBrowseFolder->click();
    // The chooser was asked once.
    QCOMPARE(m_prompter.starts.size(), 1);
    QCOMPARE(dialog->edPublishFolder->currentText(), QDir::toNativeSeparators(target));
    dialog->edIndexName->setText(QStringLiteral("show.html"));
    dialog->btnPublish->click();
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    QVERIFY(!dialog->isVisible());
    // Over 100 bytes, so a real page was written rather than an empty file.
    QVERIFY(QFileInfo(target + QStringLiteral("/show.html")).size() > 100);
    const QByteArray page = fileBytes(target + QStringLiteral("/show.html"));
    QVERIFY(page.contains("show_files/") || page.contains("<img"));
    QCOMPARE(
        m_opened, QList<QUrl> { QUrl::fromLocalFile(target + QStringLiteral("/howto-show.html")) });
    QCOMPARE(window->gallery()->getProperty(QStringLiteral("PublishPath")).toString(), target);
    // The same dialog comes back on the next use, with the folder at the top of its list.
    // "Advanced" below the style panel opens it as properties.
    auto *advanced = window->findChild<QPushButton *>(QStringLiteral("btProperties"));
    QVERIFY(advanced && advanced->isEnabled());
    // The tooltip does not say the dialog is unavailable.
    QVERIFY(!advanced->toolTip().contains(QStringLiteral("not available")));
    advanced->click();
    QVERIFY(dialog->isVisible());
    // The window keeps and reuses the same dialog.
    QCOMPARE(window->propDlg(), dialog);
    QCOMPARE(dialog->stackedWidget->currentIndex(), 0);
    QCOMPARE(dialog->edPublishFolder->itemText(0), QDir::toNativeSeparators(target));
    QTest::keyClick(dialog, Qt::Key_Escape);
}

void TestPropDlg::windowPublishesToFtpLocation()
{
    FakeFtpServer server;
    // The server accepts this password only.
    server.password = QStringLiteral("secret");
    FtpLocation location;
    location.name = QStringLiteral("Test server");
    location.method = FtpMethod::Plain;
    location.url.setHost(QStringLiteral("127.0.0.1"));
    location.url.setPort(server.port());
    location.url.setUserName(QStringLiteral("maker"));
    // The password is kept under the location's server URL, apart from the location list.
    QVERIFY(storeFtpPassword(location.serverUrl(), QStringLiteral("secret")));
    {
        QSettings settings;
        writeFtpLocations(settings, { location });
    }
    auto window = makeWindow(2);
    window->actPublish->trigger();
    PropDlg *dialog = window->propDlg();
    QCOMPARE(dialog->cbFtp->count(), 1);
    dialog->rbPublishToFtp->setChecked(true);
    QVERIFY(dialog->cbFtp->isEnabled());
    // Picks the only location, row 0.
    dialog->cbFtp->setCurrentIndex(0);
    dialog->edFtpFolder->setText(QStringLiteral("/www/show"));
    dialog->btnPublish->click();
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    Gallery *gallery = window->gallery();
    // The chosen row and the server URL, with its port, are written into the project.
    QCOMPARE(gallery->getProperty(QStringLiteral("FtpIndex")).toInt(), 0);
    QCOMPARE(gallery->getProperty(QStringLiteral("FtpServer")).toUrl().port(), server.port());
    // The kept password logged in, and the project does not hold it.
    QVERIFY(gallery->getProperty(QStringLiteral("FtpServer")).toUrl().password().isEmpty());
    // The server received exactly one PASS command, carrying the kept password.
    QCOMPARE(server.commandsOf({ QStringLiteral("PASS") }),
        QStringList { QStringLiteral("PASS secret") });
    // No password question was asked.
    QVERIFY(m_prompter.passwordQuestions.isEmpty());
    const QString index = QStringLiteral("/www/show/")
        + gallery->getProperty(QStringLiteral("PublishIndex")).toString();
    // The index page arrived under the typed folder; on failure the message lists the files the
    // server holds.
    QVERIFY2(server.files.contains(index), qPrintable(server.files.keys().join(QLatin1Char(' '))));
}

void TestPropDlg::windowPublishesToFtpsLocation()
{
    TestCertificate certificate;
    // make() returns an empty string on success and a reason otherwise; start() below does the
    // same.
    const QString made = certificate.make();
    QVERIFY2(made.isEmpty(), qPrintable(made));
    PyFtpServer server;
    const QString why = server.start(QStringLiteral("me"), QStringLiteral("pw"), 300, &certificate);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    FtpLocation location;
    location.name = QStringLiteral("Encrypted");
    location.method = FtpMethod::Tls;
    // Confirmed earlier in the location manager.
    location.fingerprint = formatFingerprint(certificate.digest());
    location.url.setHost(QStringLiteral("127.0.0.1"));
    location.url.setPort(server.port());
    location.url.setUserName(QStringLiteral("me"));
    QVERIFY(storeFtpPassword(location.serverUrl(), QStringLiteral("pw")));
    {
        QSettings settings;
        writeFtpLocations(settings, { location });
    }
    auto window = makeWindow(2);
    window->actPublish->trigger();
    PropDlg *dialog = window->propDlg();
    dialog->rbPublishToFtp->setChecked(true);
    dialog->cbFtp->setCurrentIndex(0);
    dialog->edFtpFolder->setText(QStringLiteral("/site"));
    dialog->btnPublish->click();
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    const QUrl stored = window->gallery()->getProperty(QStringLiteral("FtpServer")).toUrl();
    // The stored server URL uses the ftps scheme.
    QCOMPARE(stored.scheme(), QStringLiteral("ftps"));
    // This server writes into a folder on disk, so the uploaded page is checked there.
    const QString index = server.root() + QStringLiteral("/site/")
        + window->gallery()->getProperty(QStringLiteral("PublishIndex")).toString();
    QVERIFY2(QFileInfo(index).size() > 100, qPrintable(index));
}

void TestPropDlg::windowInsertsIntoChosenPage()
{
    auto window = makeWindow(2);
    // A small page with one paragraph, #intro, to insert after.
    const QString page = writeFile(m_dir->filePath(QStringLiteral("site/home.html")),
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Home</title></head>\n"
        "<body>\n<p id=\"intro\">Hello.</p>\n</body></html>\n");
    // The wizard: after the intro, then publish.
    window->publisher()->setWizardHook([](HtmlInserter *wizard) {
        // Queued, so the wizard's own dialog loop is already running; it waits up to 30 seconds
        // for the editor to load before selecting the paragraph.
        QTimer::singleShot(0, wizard, [wizard] {
            if (QTest::qWaitFor([wizard] { return wizard->editor()->isLoaded(); }, 30000)) {
                wizard->tree()->setCurrentItem(wizard->itemForMark(
                    wizard->editor()->markForSelector(QStringLiteral("#intro"))));
                wizard->findChild<QToolButton *>(QStringLiteral("toolButton_InsertAfter"))->click();
                wizard->findChild<QToolButton *>(QStringLiteral("toolButton_Publish"))->click();
            }
            // A wizard still open is rejected, so a failed step cannot leave the test waiting
            // forever.
            if (wizard->isVisible())
                wizard->reject();
        });
    });
    window->actPublish->trigger();
    PropDlg *dialog = window->propDlg();
    dialog->rbPublishToPage->setChecked(true);
    // The chooser answers with the page just written.
    m_prompter.paths = QStringList { page };
    dialog->btnHtmlOpen->click();
    QCOMPARE(dialog->cbPageInsert->currentText(), page);
    dialog->btnPublish->click();
    QVERIFY2(m_prompter.informs.isEmpty(), qPrintable(m_prompter.informs.join(QLatin1Char('\n'))));
    const QByteArray saved = fileBytes(page);
    // The gallery markup follows right after the paragraph's closing tag.
    QVERIFY(saved.contains("<p id=\"intro\">Hello.</p><!-- Start "));
    // Links point into a files folder named after the page.
    QVERIFY(saved.contains("href=\"home_files/"));
    // The page's earlier content was kept in a .bak file beside it.
    QVERIFY(QFile::exists(page + QStringLiteral(".bak")));
    QCOMPARE(window->gallery()->getProperty(QStringLiteral("PublishFileName")).toString(), page);
    QCOMPARE(window->gallery()->getProperty(QStringLiteral("PublishIndex")).toString(),
        QStringLiteral("home.html"));
    // The chosen page heads the recent pages list.
    QCOMPARE(dialog->cbPageInsert->itemText(0), page);
}

void TestPropDlg::windowApplyIsOneUndoStep()
{
    auto window = makeWindow(1);
    QUndoStack *undo = window->context()->undoStack();
    window->actProp->trigger();
    PropDlg *dialog = window->propDlg();
    apply(*dialog); // settles what a fresh project lacks
    const SettingsMap before = window->gallery()->settings();
    // The baseline count, taken after the settling apply.
    const int steps = undo->count();
    window->actProp->trigger();
    // Four edits on two pages, a name, a size and a page colour, all in one apply.
    dialog->edGalleryName->setText(QStringLiteral("Trip"));
    dialog->cbImageRes->setCurrentText(QStringLiteral("320x240"));
    dialog->cbPageColorDefault->setChecked(false);
    dialog->edPageColor->setText(QStringLiteral("#102030"));
    dialog->pageColorChanged();
    apply(*dialog);
    // The whole apply is one undo step.
    QCOMPARE(undo->count(), steps + 1);
    QCOMPARE(window->gallery()->getProperty(QStringLiteral("ImageWidth")).toInt(), 320);
    QCOMPARE(window->gallery()->getProperty(QStringLiteral("PageBgColor")).value<QColor>(),
        QColor(0x10, 0x20, 0x30));
    // The window refreshed the preview and cleared the flags.
    QCOMPARE(dialog->changeFlags(), 0);
    undo->undo();
    // One undo restores the entire settings map.
    QCOMPARE(window->gallery()->settings(), before);
    // Back to the default page colour removes the key, also undoably.
    undo->redo();
    window->actProp->trigger();
    dialog->cbPageColorDefault->setChecked(true);
    apply(*dialog);
    QVERIFY(!window->gallery()->settings().contains(QStringLiteral("PageBgColor")));
    undo->undo();
    // Undoing that apply brings the key back.
    QVERIFY(window->gallery()->settings().contains(QStringLiteral("PageBgColor")));
}

void TestPropDlg::renderPages()
{
    auto dialog = makeDialog();
    m_gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    m_gallery.setProperty(QStringLiteral("PublishPath"), m_dir->path());
    dialog->open(&m_gallery, PropDlg::Publish);
    // A short wait lets the dialog lay out and paint before it is grabbed.
    QTest::qWait(50);
    const QString folder = QStringLiteral(LUMARAIL_BUILD_DIR);
    QVector<QImage> images;
    for (int page = 0; page < 3; ++page) {
        dialog->stackedWidget->setCurrentIndex(page);
        QCoreApplication::processEvents();
        // Converted to RGB32, so grabs compare pixel for pixel.
        const QImage image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Each page's picture is saved in the build folder.
        const QString path = folder + QStringLiteral("/propdlg-page%1.png").arg(page);
        QVERIFY(image.save(path));
        QVERIFY(image.width() >= 600 && image.height() >= 450);
        // A pixel ratio of 1 keeps widget coordinates and image pixels the same.
        QCOMPARE(image.devicePixelRatio(), 1.0);

        // The page shown is the one asked for, drawn where it stands in the dialog.
        QWidget *shown = dialog->stackedWidget->currentWidget();
        QCOMPARE(shown, dialog->stackedWidget->widget(page));
        QVERIFY(shown->isVisible());
        const QRect area(shown->mapTo(dialog.get(), QPoint()), shown->size());
        QVERIFY(image.rect().contains(area));
        // The page's region in the dialog's picture must equal the page's own grab.
        QCOMPARE(image.copy(area), shown->grab().toImage().convertToFormat(QImage::Format_RGB32));
        // Its labels were written: the box of each shows the text's colour on the background.
        int written = 0;
        const auto labels = shown->findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            // Hidden labels, labels with blank text and labels of zero size are skipped.
            if (!label->isVisible() || label->text().trimmed().isEmpty() || label->size().isEmpty())
                continue;
            const QRect box(label->mapTo(dialog.get(), QPoint()), label->size());
            const QImage part = image.copy(box);
            QSet<QRgb> colours;
            for (int y = 0; y < part.height(); ++y) {
                for (int x = 0; x < part.width(); ++x)
                    colours.insert(part.pixel(x, y));
            }
            // More than one colour in the label's box means its text was drawn.
            QVERIFY2(colours.size() > 1,
                qPrintable(QStringLiteral("page %1: label \"%2\" drawn blank")
                               .arg(page)
                               .arg(label->text())));
            ++written;
        }
        // At least three labels per page must pass, so a page that drew almost nothing fails.
        QVERIFY2(
            written >= 3, qPrintable(QStringLiteral("page %1: %2 labels").arg(page).arg(written)));
        images.append(image);
    }
    // Three pages, three pictures.
    QVERIFY(images.at(0) != images.at(1));
    QVERIFY(images.at(1) != images.at(2));
    QVERIFY(images.at(0) != images.at(2));
}

QTEST_MAIN(TestPropDlg)
#include "tst_propdlg.moc"
