/*
 * Reads the catalogues of skins and effects, which are scripts whose named global array lists the
 * entries, and the font catalogue, which is parsed as JSON. It also builds the paths these files
 * live at. evaluateCatalogue runs a script and returns one global; forEachElement walks that
 * array's enumerable properties, and each reader turns the elements into entries, dropping
 * incomplete ones. Failures are logged with qDebug and give empty results.
 */
#include "core/catalogue.h"

#include "core/qtjson.h"
#include "core/settingkeys.h"
#include "core/utils.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QScriptEngine>
#include <QScriptValueIterator>

namespace Lumarail {
namespace Catalogue {

namespace {

// Undefined and null properties become an empty string rather than their text form, so the
// callers' isEmpty checks skip them.
QString stringProperty(const QScriptValue &object, const QString &name)
{
    const QScriptValue value = object.property(name);
    if (value.isUndefined() || value.isNull())
        return QString();
    return value.toString();
}

// Evaluates a catalogue script and returns its global array; invalid on failure.
QScriptValue evaluateCatalogue(
    QScriptEngine &engine, const QString &file, const QString &global, bool checkSyntax)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QScriptValue();
    QByteArray bytes = f.readAll();
    // The text is cut at the first NUL byte, so trailing zero padding never reaches the parser.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = QString::fromUtf8(bytes);
    // The syntax check only logs; evaluation still proceeds, and a broken script then surfaces as
    // an uncaught exception.
    if (checkSyntax) {
        const QScriptSyntaxCheckResult check = QScriptEngine::checkSyntax(text);
        if (check.state() != QScriptSyntaxCheckResult::Valid)
            qDebug().noquote() << QStringLiteral("%1 at line %2 column %3")
                                      .arg(check.errorMessage())
                                      .arg(check.errorLineNumber())
                                      .arg(check.errorColumnNumber());
    }
    engine.evaluate(text, file, 1);
    if (engine.hasUncaughtException()) {
        qDebug().noquote() << QStringLiteral("%1 at line %2")
                                  .arg(engine.uncaughtException().toString())
                                  .arg(engine.uncaughtExceptionLineNumber());
        engine.clearExceptions();
        // An invalid value is not an object, so forEachElement does nothing and the reader returns
        // an empty list.
        return QScriptValue();
    }
    return engine.globalObject().property(global);
}

template <typename Fn>
void forEachElement(const QScriptValue &array, Fn fn)
{
    if (!array.isObject())
        return;
    QScriptValueIterator it(array);
    while (it.hasNext()) {
        it.next();
        // Skips properties hidden from enumeration, such as an array's length.
        if (it.flags() & QScriptValue::SkipInEnumeration)
            continue;
        fn(it.value());
    }
}

} // namespace

QString templatesRoot()
{
    return QStringLiteral(":/templates/");
}

QString skinsFolder()
{
    return templatesRoot() + QStringLiteral("backgnd/");
}

QString effectsFolder()
{
    return templatesRoot() + QStringLiteral("effects/");
}

// Elements without a name are skipped. The path is taken relative to folder with a trailing slash:
// ":/templates/backgnd/" with path "dark" gives ":/templates/backgnd/dark/", while TemplateName
// keeps the raw "dark".
StringMapList readSkins(const QString &folder)
{
    StringMapList skins;
    QScriptEngine engine;
    const QScriptValue array = evaluateCatalogue(
        engine, folder + QStringLiteral("config.qs"), QStringLiteral("backgnd"), true);
    forEachElement(array, [&](const QScriptValue &element) {
        const QString name = stringProperty(element, QStringLiteral("name"));
        if (name.isEmpty())
            return;
        QString path = folder + stringProperty(element, QStringLiteral("path"));
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        QMap<QString, QString> entry;
        entry.insert(Keys::ImageTemplateName, name);
        entry.insert(Keys::ImageTemplate, path);
        entry.insert(Keys::TemplateName, stringProperty(element, QStringLiteral("path")));
        entry.insert(Keys::TemplateColors, stringProperty(element, QStringLiteral("colors")));
        entry.insert(Keys::color, stringProperty(element, Keys::color));
        entry.insert(Keys::TemplateFont, stringProperty(element, QStringLiteral("font")));
        skins.append(entry);
    });
    return skins;
}

// Keeps only entries that have both a name and a path.
QList<EffectEntry> readEffects(const QString &folder)
{
    QList<EffectEntry> effects;
    QScriptEngine engine;
    const QScriptValue array = evaluateCatalogue(
        engine, folder + QStringLiteral("config.qs"), QStringLiteral("effects"), false);
    forEachElement(array, [&](const QScriptValue &element) {
        EffectEntry entry { stringProperty(element, QStringLiteral("name")),
            stringProperty(element, QStringLiteral("path")) };
        if (!entry.name.isEmpty() && !entry.path.isEmpty())
            effects.append(entry);
    });
    return effects;
}

QString fontsFolder()
{
    // Replaces "@" with the resources path, giving RES/fonts.
    return QStringLiteral("@/fonts").replace(QLatin1Char('@'), getResourcesPath());
}

QString fontCatalogueFile()
{
    return fontsFolder() + QStringLiteral("/config.qs");
}

QVariantMap readFonts(const QString &file)
{
    bool ok = true;
    const QVariantMap fonts = QtJson::parse(readFile(file, "UTF-8"), ok).toMap();
    // An empty catalogue is logged like a parse error; only a failed parse forces the empty map.
    if (fonts.isEmpty() || !ok)
        qDebug().noquote() << QStringLiteral("Error open ") + QFileInfo(file).absolutePath()
                + QStringLiteral("/config.qs file");
    return ok ? fonts : QVariantMap();
}

QStringList fontNames(const QVariantMap &fonts)
{
    return fonts.keys();
}

// Joins each entry's "file" value to the catalogue's folder; entries without one are skipped.
QStringList fontFiles(const QString &file)
{
    QStringList files;
    const QVariantMap fonts = readFonts(file);
    const QString folder = QFileInfo(file).absolutePath() + QLatin1Char('/');
    for (auto it = fonts.cbegin(); it != fonts.cend(); ++it) {
        const QString name = it.value().toMap().value(QStringLiteral("file")).toString();
        if (!name.isEmpty())
            files.append(folder + name);
    }
    return files;
}

QString effectPreviewFile(const QString &effectPath)
{
    // The folder and the file share the effect's path: "fade" gives
    // RES/templates/effects/fade/fade.gif.
    return getResourcesPath() + QStringLiteral("/templates/effects/%1/%1.gif").arg(effectPath);
}

} // namespace Catalogue
} // namespace Lumarail
