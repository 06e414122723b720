/*
 * Checks that every setting name the program uses is a row of the settings table, and that the
 * table agrees with its constants, derived lists and validators. A scanner built from regular
 * expressions reads every .cpp and .h under the source tree and collects each key named through a
 * known call form or a Keys:: constant. Rows are then checked one by one for their values, types
 * and origins, validators are fed good and bad values, and Gallery's key lists are compared with
 * filters of the table. main also serves as a child process: with the environment variable set it
 * makes one bad lookup instead of running the tests, so the parent can observe a debug assertion.
 */
#include "core/gallery.h"
#include "core/publishtype.h"
#include "core/settingkeys.h"

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Lumarail;

namespace {

// A setting named in code: where, and whether the table knows it.
struct KeyUse
{
    QString file;
    // 1-based line number within the scanned text.
    int line = 0;
    // Captured key or constant name; it may be empty when the quotes hold nothing, since \w*
    // allows that.
    QString name;
    bool constant = false; // Keys::Name rather than a text
};

// The ways code names a setting. Text forms: the project's own accessors, the settings map
// reached through Gallery::settings(), comparisons of the --set key, and the properties
// dialog's key helpers. The constant form is listed so that a scan which matches nothing shows.
const QList<QRegularExpression> &usePatterns()
{
    // Shared tail: an opening parenthesis, one of three string wrappers, then the quoted key; in
    // every pattern the key is capture group 1.
    static const QString text = QStringLiteral(
        "\\(\\s*(?:QStringLiteral|QLatin1String|QString::fromLatin1)\\(\"(\\w*)\"");
    // Built once through the static local and shared by every scan.
    static const QList<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral("\\b(?:getProperty|setProperty)") + text),
        QRegularExpression(QStringLiteral("\\bsettings\\(\\)\\s*(?:\\.|->)\\s*"
                                          "(?:value|contains|insert|remove|take|find|constFind)")
            + text),
        QRegularExpression(
            QStringLiteral("\\bkey\\s*==\\s*(?:QStringLiteral|QLatin1String)\\(\"(\\w*)\"")),
        QRegularExpression(QStringLiteral("\\b(?:put|has|value)\\(\"(\\w*)\"")),
    };
    return patterns;
}

// Returns matches line by line, and within a line all text forms, in pattern order, come before
// constants; only lines starting with // are skipped, so trailing comments are still scanned.
QList<KeyUse> scanText(const QString &file, const QString &text)
{
    static const QRegularExpression constant(QStringLiteral("\\bKeys::(\\w+)"));
    QList<KeyUse> uses;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Skipping a whole line that begins with // keeps the commented fixture line out of the
        // results.
        if (line.trimmed().startsWith(QLatin1String("//")))
            continue;
        for (const QRegularExpression &re : usePatterns()) {
            auto it = re.globalMatch(line);
            while (it.hasNext())
                uses.append({ file, i + 1, it.next().captured(1), false });
        }
        auto it = constant.globalMatch(line);
        while (it.hasNext())
            uses.append({ file, i + 1, it.next().captured(1), true });
    }
    return uses;
}

QString sourceRoot()
{
    // LUMARAIL_SOURCE_DIR is a string-literal macro joined with /src at compile time.
    return QStringLiteral(LUMARAIL_SOURCE_DIR "/src");
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList tableKeys()
{
    QStringList keys;
    for (const SettingRow &keyRow : settingRows())
        keys.append(keyRow.key);
    return keys;
}

// Collects keys in table order for the rows the predicate picks; the lambdas below convert to this
// function pointer because they capture nothing.
QStringList keysWhere(bool (*pick)(const SettingRow &))
{
    QStringList keys;
    for (const SettingRow &keyRow : settingRows()) {
        if (pick(keyRow))
            keys.append(keyRow.key);
    }
    return keys;
}

// Run as a child: names a key the table does not have, which must stop a debug build.
constexpr char kChildVariable[] = "LUMARAIL_SETTINGKEYS_CHILD";

// Names a misspelt key through either accessor; the parent expects a crash or a non-zero exit, so
// reaching return 0 counts as a failure there.
int runChild(const QByteArray &mode)
{
    Gallery gallery;
    gallery.reset();
    if (mode == "get")
        gallery.getProperty(QStringLiteral("ImageQualty"));
    else
        gallery.setProperty(QStringLiteral("ImageQualty"), 80);
    return 0;
}

} // namespace

class TestSettingKeys : public QObject
{
    Q_OBJECT

private slots:
    void scannerFindsEveryForm();
    void sourceNamesOnlyKeys();
    void constantsAndRowsAgree();
    void rows_data();
    void rows();
    void validatorsRefuse_data();
    void validatorsRefuse();
    void listsComeFromTheTable();
    void skinRowsMatchTheCatalogue();
    void unknownKeyAsserts_data();
    void unknownKeyAsserts();
    void keysFromAFileAreAccepted();
};

void TestSettingKeys::scannerFindsEveryForm()
{
    // One use of each form, a misspelt key among them, and lines the scan must leave alone.
    const QString text
        = QStringLiteral("gallery.getProperty(QStringLiteral(\"ImageWidth\")).toInt();\n"
                         "m_context->setProperty(QLatin1String(\"ImageQualty\"), 80);\n"
                         "if (!m_project->settings().contains(QStringLiteral(\"ImageTemplate\")))\n"
                         "if (key == QLatin1String(\"ImageEffect\") && !effectExists(name))\n"
                         "put(\"SlideshowDelay\", hsSSDelay->value());\n"
                         "const int w = settingValue(project, Keys::ThumbWidth).toInt();\n"
                         "// gallery.getProperty(QStringLiteral(\"Commented\"));\n"
                         "widget->setProperty(\"invalid\", true);\n"
                         "settings.setValue(QStringLiteral(\"Host\"), host);\n");
    const QList<KeyUse> uses = scanText(QStringLiteral("fixture.cpp"), text);
    QStringList found;
    for (const KeyUse &use : uses)
        found.append(QStringLiteral("%1:%2%3").arg(use.line).arg(
            use.constant ? QStringLiteral("Keys::") : QString(), use.name));
    QCOMPARE(found,
        QStringList({ QStringLiteral("1:ImageWidth"), QStringLiteral("2:ImageQualty"),
            QStringLiteral("3:ImageTemplate"), QStringLiteral("4:ImageEffect"),
            QStringLiteral("5:SlideshowDelay"), QStringLiteral("6:Keys::ThumbWidth") }));
    // The scan finds the misspelt key yet isSettingKey refuses it, which is how
    // sourceNamesOnlyKeys reports such names.
    QVERIFY(!isSettingKey(QStringLiteral("ImageQualty")));
}

void TestSettingKeys::sourceNamesOnlyKeys()
{
    QStringList unknown;
    int files = 0;
    QList<KeyUse> all;
    QDirIterator it(sourceRoot(), { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        // Path relative to src, skipping the separator after the root.
        const QString relative = path.mid(sourceRoot().size() + 1);
        for (const KeyUse &use : scanText(relative, readText(path))) {
            all.append(use);
            // Constants are checked by name as well, so a Keys:: name without a row is reported
            // just like a misspelt text.
            if (!isSettingKey(use.name))
                unknown.append(
                    QStringLiteral("src/%1:%2: %3").arg(use.file).arg(use.line).arg(use.name));
        }
    }
    QVERIFY2(unknown.isEmpty(),
        qPrintable(
            QStringLiteral("not settings of the table:\n") + unknown.join(QLatin1Char('\n'))));

    // The scan reached the tree: the renderer reads its settings through the constants.
    QVERIFY2(files > 50, qPrintable(QString::number(files)));
    int inRenderer = 0;
    for (const KeyUse &use : all)
        inRenderer += use.constant && use.file == QLatin1String("export/imagerenderer.cpp");
    QVERIFY2(inRenderer >= 20, qPrintable(QString::number(inRenderer)));
}

void TestSettingKeys::constantsAndRowsAgree()
{
    // Every constant has a row (a reader of a constant without one would find no missing value)
    // and every row a constant; no key has two rows.
    const QString header = readText(sourceRoot() + QStringLiteral("/core/settingkeys.h"));
    QVERIFY(!header.isEmpty());
    // MultilineOption makes ^ and $ match at each line, so only declarations standing alone on a
    // line count.
    static const QRegularExpression declared(
        QStringLiteral("^LUMARAIL_SETTING_KEY\\((\\w+)\\)$"), QRegularExpression::MultilineOption);
    QStringList constants;
    auto it = declared.globalMatch(header);
    while (it.hasNext())
        constants.append(it.next().captured(1));
    QStringList keys = tableKeys();
    // A set drops duplicates, so equal sizes mean no key has two rows.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    constants.sort();
    keys.sort();
    QCOMPARE(constants, keys);
}

void TestSettingKeys::rows_data()
{
    QTest::addColumn<int>("index");
    const QVector<SettingRow> &table = settingRows();
    for (int i = 0; i < table.size(); ++i)
        QTest::newRow(QString(table.at(i).key).toLatin1().constData()) << i;
}

void TestSettingKeys::rows()
{
    QFETCH(int, index);
    const SettingRow &keyRow = settingRows().at(index);
    // settingRow must return the table's own entry, compared by address.
    QCOMPARE(settingRow(keyRow.key), &keyRow);

    // Both values pass the row's own check.
    QVERIFY2(
        keyRow.validate(keyRow.newValue).isEmpty(), qPrintable(keyRow.validate(keyRow.newValue)));
    QVERIFY2(keyRow.validate(keyRow.missingValue).isEmpty(),
        qPrintable(keyRow.validate(keyRow.missingValue)));

    // A new project has exactly the default and skin rows.
    const bool present
        = keyRow.origin == SettingOrigin::Default || keyRow.origin == SettingOrigin::Skin;
    QCOMPARE(keyRow.newValue.isValid(), present);
    // Rows of other origins have no new value and must not be filled into older projects.
    if (!present) {
        QVERIFY(!keyRow.fillInOlderProjects);
        return;
    }
    // The value's kind fits the row's type.
    const QVariant &v = keyRow.newValue;
    switch (keyRow.type) {
    case SettingType::Bool:
        // A Bool row may hold an int instead, as long as it is at most 1.
        QVERIFY(v.type() == QVariant::Bool || (v.type() == QVariant::Int && v.toInt() <= 1));
        break;
    case SettingType::Int:
    case SettingType::Pixels:
    case SettingType::Percent:
        QCOMPARE(v.type(), QVariant::Int);
        break;
    case SettingType::Colour:
        // Colours may be stored as QColor or as text QColor can parse, such as #abcdef.
        QVERIFY(v.type() == QVariant::Color || QColor(v.toString()).isValid());
        break;
    case SettingType::Text:
    case SettingType::Choice:
    case SettingType::Path:
        QCOMPARE(v.type(), QVariant::String);
        break;
    case SettingType::Font:
    case SettingType::Url:
        // Reaching these types with a valid new value fails the row outright.
        QFAIL("no new project carries a font or an address");
    }
}

void TestSettingKeys::validatorsRefuse_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("acceptable");
    // Adds one row per call: the test name, the key taken from its Keys:: constant, the value, and
    // whether validate should accept it.
    const auto row = [](const char *name, QLatin1String key, const QVariant &v, bool ok) {
        QTest::newRow(name) << QString(key) << v << ok;
    };
    row("suffix leaving the folder", Keys::GallerySuffix, QStringLiteral("../x"), false);
    row("suffix placeholder", Keys::GallerySuffix, QStringLiteral("%ID%"), true);
    row("suffix empty means default", Keys::GallerySuffix, QString(), true);
    row("page in a folder", Keys::PublishIndex, QStringLiteral("a/b.html"), false);
    row("page without extension", Keys::PublishIndex, QStringLiteral("index"), false);
    row("page", Keys::PublishIndex, QStringLiteral("index.de.html"), true);
    row("effect path", Keys::ImageEffect, QStringLiteral("../../x"), false);
    row("colour breaking the style", Keys::color, QStringLiteral("red;}body{"), false);
    row("colour rgb", Keys::color, QStringLiteral("rgb(1, 2, 3)"), true);
    row("fill colour off", Keys::ImageFillColor, QString(), true);
    row("quality above 100", Keys::ImageQuality, 101, false);
    // Numeric rows accept digits given as text but refuse a word, and refuse 101 as a number.
    row("quality as text", Keys::ImageQuality, QStringLiteral("85"), true);
    row("quality not a number", Keys::ImageQuality, QStringLiteral("high"), false);
    // One past PublishType::MaxThumbSide must be refused.
    row("huge tooltip", Keys::ThumbWidth, PublishType::MaxThumbSide + 1, false);
    row("negative slide", Keys::ImageWidth, -1, false);
    row("flag as text", Keys::AutoPlay, QStringLiteral("False"), true);
    row("flag nonsense", Keys::AutoPlay, QStringLiteral("maybe"), false);
    row("full width from the dialog", Keys::fullWidth, 1, true);
    row("caption place", Keys::descriptionPos, QStringLiteral("middle"), false);
    row("tooltip place", Keys::TooltipPos, QStringLiteral("top"), true);
    row("page language markup", Keys::PageLang, QStringLiteral("en\"><script>"), false);
    row("unknown publishing", Keys::PublishType, QStringLiteral("gopher"), false);
    row("size style", Keys::SizeStyle, 3, false);
    row("program name with markup", Keys::AppName, QStringLiteral("<b>x</b>"), false);
}

void TestSettingKeys::validatorsRefuse()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, acceptable);
    const SettingRow *keyRow = settingRow(key);
    QVERIFY(keyRow);
    const QString reason = keyRow->validate(value);
    // An empty reason means accepted; any text is the refusal message.
    QCOMPARE(reason.isEmpty(), acceptable);
}

void TestSettingKeys::listsComeFromTheTable()
{
    // Each list Gallery exposes must equal the table filtered the same way, in table order.
    QCOMPARE(Gallery::imageAffectingKeys(),
        keysWhere([](const SettingRow &s) { return s.pictures == SettingPictures::Fit; }));
    QCOMPARE(pictureAffectingKeys(),
        keysWhere([](const SettingRow &s) { return s.pictures != SettingPictures::None; }));
    QCOMPARE(Gallery::skinKeys(),
        keysWhere([](const SettingRow &s) { return s.origin == SettingOrigin::Skin; }));
    QCOMPARE(Gallery::optionalKeys(),
        keysWhere([](const SettingRow &s) { return s.origin == SettingOrigin::Optional; }));
    // The map for older projects holds exactly the rows flagged fillInOlderProjects, each with its
    // missingValue; the flagged keys are sorted to match the map's key order.
    const SettingsMap older = Gallery::settingsOfOlderProjects();
    QStringList filled = keysWhere([](const SettingRow &s) { return s.fillInOlderProjects; });
    filled.sort();
    QCOMPARE(older.keys(), filled);
    for (auto it = older.cbegin(); it != older.cend(); ++it)
        QCOMPARE(it.value(), settingRow(it.key())->missingValue);

    // What the pictures of a run are rendered from are all marked: the refit keys among them.
    for (const QString &key : Gallery::imageAffectingKeys())
        QVERIFY(pictureAffectingKeys().contains(key));
    QVERIFY(pictureAffectingKeys().contains(Keys::SizeStyle));
    QVERIFY(!pictureAffectingKeys().contains(Keys::SlideshowDelay));
}

void TestSettingKeys::skinRowsMatchTheCatalogue()
{
    // The skin rows hold what the shipped first skin gives: the loader falls back to them.
    const StringMapList skins = Gallery::readTemplates();
    QVERIFY(!skins.isEmpty());
    for (const QString &key : Gallery::skinKeys())
        QCOMPARE(settingRow(key)->newValue.toString(), skins.first().value(key));
}

void TestSettingKeys::unknownKeyAsserts_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("get") << QByteArray("get");
    QTest::newRow("set") << QByteArray("set");
}

void TestSettingKeys::unknownKeyAsserts()
{
#if defined(QT_NO_DEBUG) && !defined(QT_FORCE_ASSERTS)
    // The check needs Q_ASSERT active, which is off in release builds unless QT_FORCE_ASSERTS is
    // defined.
    QSKIP("assertions are off in this build");
#endif
    QFETCH(QByteArray, mode);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The mode travels through the environment, so the child takes the runChild path instead of
    // the test runner.
    env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(mode));
    child.setProcessEnvironment(env);
    // Starts this same executable with no arguments.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // The wait for the child is bounded at 30 seconds.
    QVERIFY(child.waitForFinished(30000));
    const QByteArray err = child.readAllStandardError();
    // An assertion may abort with a crash exit or end with a non-zero code; either passes, and
    // stderr must name the key.
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, err.constData());
    QVERIFY2(err.contains("not a setting: ImageQualty"), err.constData());
}

void TestSettingKeys::keysFromAFileAreAccepted()
{
    // A project file may carry keys of its own; they pass through without being in the table.
    Gallery gallery;
    gallery.reset();
    // Inserted straight into the settings map, the key reaches the accessors without a row, and
    // both must pass it through without asserting.
    gallery.settings().insert(QStringLiteral("KeptFromFile"), 1);
    QCOMPARE(gallery.getProperty(QStringLiteral("KeptFromFile")), QVariant(1));
    gallery.setProperty(QStringLiteral("KeptFromFile"), 2);
    QCOMPARE(gallery.getProperty(QStringLiteral("KeptFromFile")), QVariant(2));
    // Setting a key the table does not know still marks the gallery modified.
    QVERIFY(gallery.isModified());
}

int main(int argc, char *argv[])
{
    // The variable is read before QCoreApplication is built; a non-empty value selects the child
    // path and the tests never run.
    const QByteArray child = qgetenv(kChildVariable);
    QCoreApplication app(argc, argv);
    if (!child.isEmpty())
        return runChild(child);
    TestSettingKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingkeys.moc"
