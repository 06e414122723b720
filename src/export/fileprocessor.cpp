/*
 * Writes a package's output files from the script's file records. buildOutputList turns the
 * records into destinations, merging records that share a destination, and initSrc attaches each
 * source's filter. processFiles then hands each destination to processFile. processFile copies a
 * lone unfiltered source as it is, runs a binary filter on raw bytes, re-encodes images in the
 * destination's format, or joins UTF-8 text sources through their filters, and passes the result
 * to put. When keepReferringFiles is set, put holds pages, style sheets and similar files in
 * m_kept until writeKept is called. A failure stores its message in m_errorString and stops the
 * run.
 */
#include "export/fileprocessor.h"

#include "core/settingkeys.h"
#include "export/fontsubsetfilter.h"
#include "export/replacefilter.h"
#include "export/resizefilter.h"
#include "export/templatefilter.h"
#include "export/templating.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QScriptValueIterator>
#include <QTextCodec>

#include <cmath>
#include <utility>

namespace Lumarail {

namespace {

QString scriptString(const QScriptValue &value)
{
    // An absent, undefined or null script value becomes empty rather than the text "undefined" or
    // "null", which would otherwise pass as a file name.
    if (!value.isValid() || value.isUndefined() || value.isNull())
        return QString();
    return value.toString();
}

QString fileNameOf(const QString &path)
{
    // The text after the last "/", or the whole path when it has none.
    return path.section(QLatin1Char('/'), -1);
}

QString suffixOf(const QString &path)
{
    const QString name = fileNameOf(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the file-name part is searched, so a dot in a folder name gives no suffix; the result
    // is lower case.
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool endsWithHtml(const QString &path)
{
    // Any name ending in "html", in any case, matches, ".xhtml" included; ".htm" does not.
    return path.endsWith(QStringLiteral("html"), Qt::CaseInsensitive);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("GalleryExport", text);
}

// Files that name other output files. Written last, a run that fails half-way leaves the
// published page as it was, and never pointing at files that are not there yet.
bool refersToOthers(const QString &destination)
{
    static const QStringList suffixes { QStringLiteral("html"), QStringLiteral("htm"),
        QStringLiteral("php"), QStringLiteral("xml"), QStringLiteral("css") };
    return suffixes.contains(suffixOf(destination));
}

} // namespace

FileProcessor::FileProcessor(Run run)
    : m_run(std::move(run))
{}

QString FileProcessor::parameter(QLatin1String key) const
{
    return m_run.parameters.value(key).toString();
}

// Images (png, gif, jpg) go under $ImgPath$, scripts and swf under $JsPath$, and style sheets
// under $CssPath$; other files stay at the root. Any name ending in "html" takes the publish
// index's name, so "skin/page.html" with index "gallery.html" gives "gallery.html", and
// "skin/arrow.PNG" gives "$ImgPath$arrow.PNG".
QString FileProcessor::defaultDestination(const QString &src, const QString &publishIndex)
{
    QString dest;
    const QString suffix = suffixOf(src);
    if (suffix == QLatin1String("png") || suffix == QLatin1String("gif")
        || suffix == QLatin1String("jpg"))
        dest = QStringLiteral("$ImgPath$");
    else if (suffix == QLatin1String("js") || suffix == QLatin1String("swf"))
        dest = QStringLiteral("$JsPath$");
    else if (suffix == QLatin1String("css"))
        dest = QStringLiteral("$CssPath$");
    const QString name = fileNameOf(src);
    dest += endsWithHtml(name) ? publishIndex : name;
    return dest;
}

bool FileProcessor::isSafeDestination(const QString &destination)
{
    // A ':' would allow a drive letter or a URL scheme, and a backslash a Windows separator, so
    // both are refused outright.
    if (destination.isEmpty() || QDir::isAbsolutePath(destination)
        || destination.contains(QLatin1Char(':')) || destination.contains(QLatin1Char('\\')))
        return false;
    // cleanPath folds "a/../../x" to "../x", which is refused, while "a/../b" becomes "b" and is
    // allowed.
    const QString clean = QDir::cleanPath(destination);
    return clean != QLatin1String("..") && !clean.startsWith(QStringLiteral("../"));
}

QList<DestFile> FileProcessor::buildOutputList(const QScriptValue &files)
{
    QList<DestFile> list;
    if (!files.isObject())
        return list;
    QScriptValueIterator it(files);
    while (it.hasNext()) {
        it.next();
        // Properties hidden from enumeration, such as an array's "length", are not file records.
        if (it.flags() & QScriptValue::SkipInEnumeration)
            continue;
        const QScriptValue element = it.value();
        const QString src = scriptString(element.property(QStringLiteral("src")))
                                .replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (src.isEmpty())
            continue;
        QString dest = scriptString(element.property(QStringLiteral("dest")))
                           .replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A leading slash is dropped so the destination stays relative to the output root.
        if (dest.startsWith(QLatin1Char('/')))
            dest.remove(0, 1);
        if (dest.isEmpty())
            dest = defaultDestination(src, parameter(Keys::PublishIndex));
        substituteVars(m_run.pathTable, dest);
        // The map is keyed by the source's file name alone, so a later record whose source has the
        // same name replaces the earlier entry. Filters see this map through their FileContext.
        m_run.destinations.insert(fileNameOf(src), dest);
        DestFile file;
        file.destination = dest;
        file.sources.append(initSrc(src, element.property(QStringLiteral("filters"))));
        list.append(file);
    }
    // Records with the same destination become one file, in order of first appearance.
    for (int i = 0; i < list.size(); ++i) {
        for (int j = i + 1; j < list.size();) {
            if (list.at(j).destination == list.at(i).destination) {
                list[i].sources.append(list.at(j).sources);
                list.removeAt(j);
            } else {
                ++j;
            }
        }
    }
    return list;
}

SourceFile FileProcessor::initSrc(const QString &src, const QScriptValue &filters)
{
    SourceFile source;
    source.path = src;
    // Each recognised filter replaces the previous one, so a source keeps only the last recognised
    // name in its list; unknown names change nothing.
    const quint32 count
        = filters.isObject() ? filters.property(QStringLiteral("length")).toUInt32() : 0;
    for (quint32 i = 0; i < count; ++i) {
        const QScriptValue element = filters.property(i);
        const QString name = element.isObject()
            ? scriptString(element.property(QStringLiteral("name")))
            : scriptString(element);
        // A filter may be a plain string naming it, or an object with "name" and its own options.
        if (name == QLatin1String("params")) {
            const QScriptValue options
                = element.isObject() ? element.property(QStringLiteral("params")) : QScriptValue();
            source.filter.reset(new ReplaceFilter(
                options.isObject() ? options.toVariant().toMap() : QVariantMap()));
        } else if (name == QLatin1String("template")) {
            // The first template filter builds one engine with the run's parameters and include
            // root, and every later template filter of this processor shares it.
            if (!m_templateEngine) {
                TemplateFilter first;
                first.setVars(m_run.parameters);
                first.setIncludeRoot(m_run.templatesRoot);
                m_templateEngine = first.engine();
            }
            source.filter.reset(new TemplateFilter(m_templateEngine));
        } else if (name == QLatin1String("subset")) {
            const QScriptValue text
                = element.isObject() ? element.property(QStringLiteral("text")) : QScriptValue();
            source.filter.reset(new FontSubsetFilter(scriptString(text)));
        } else if (name == QLatin1String("resize")) {
            const auto number = [](const QScriptValue &object, const char *key) {
                const QScriptValue v
                    = object.isObject() ? object.property(QLatin1String(key)) : QScriptValue();
                // A missing or undefined number counts as 0.
                return v.isValid() && !v.isUndefined() ? int(v.toUInt32()) : 0;
            };
            const QScriptValue margins
                = element.isObject() ? element.property(QStringLiteral("margins")) : QScriptValue();
            QRect rect;
            // The rectangle carries the four margins as its coordinates, not as a position and
            // size.
            rect.setCoords(number(margins, "left"), number(margins, "top"),
                number(margins, "right"), number(margins, "bottom"));
            source.filter.reset(
                new ResizeFilter(number(element, "width"), number(element, "height"), rect));
        }
    }
    return source;
}

bool FileProcessor::processFiles(const QScriptValue &files)
{
    const QList<DestFile> list = buildOutputList(files);
    for (int i = 0; i < list.size(); ++i) {
        // Cancelling is not a failure: the run returns true and leaves the remaining files
        // unwritten.
        if (m_run.cancelled && *m_run.cancelled)
            return true;
        if (!processFile(list.at(i)))
            return false;
        // The share of files done: after the third of four files, 0.75.
        if (m_run.progressed)
            m_run.progressed(double(i + 1) / list.size());
    }
    return true;
}

QString FileProcessor::resolve(const QString &source) const
{
    if (QDir::isAbsolutePath(source))
        return source;
    // Plain concatenation, so templatesRoot must end in "/".
    return m_run.templatesRoot + source;
}

bool FileProcessor::processFile(const DestFile &file)
{
    const QString destination = file.destination;
    // The item is announced before the safety check, so a refused destination is still reported by
    // name.
    if (m_run.itemStarted)
        m_run.itemStarted(m_run.outputRoot + destination);
    // A package record must never make the export write outside its output folder.
    if (!isSafeDestination(destination)) {
        m_errorString = fileError(tr("Refused to write outside the output folder"), destination);
        return false;
    }
    const QString full = m_run.outputRoot + destination;
    FileManager *target = m_run.target;
    // The parent folder is made first: "out/a/b.css" needs "out/a".
    if (!target->mkpath(full.section(QLatin1Char('/'), 0, -2))) {
        m_errorString = target->errorString();
        return false;
    }

    const QString publishType = parameter(Keys::PublishType);
    // A lone unfiltered source is passed to put as a local path and copied byte for byte, with no
    // decoding or substitution.
    if (file.sources.size() == 1 && !file.sources.first().filter)
        return put(full, QByteArray(), resolve(file.sources.first().path));

    const QVariantMap &parameters = m_run.parameters;
    const QVariantMap &destinations = m_run.destinations;
    QByteArray bytes;
    const QString suffix = suffixOf(destination);
    // A binary filter receives the first source's raw bytes and must return data convertible to a
    // QByteArray.
    if (file.sources.first().filter && file.sources.first().filter->binary()) {
        const SourceFile &source = file.sources.first();
        QFile in(resolve(source.path));
        if (!in.open(QIODevice::ReadOnly)) {
            m_errorString = fileError(tr("Can't open file"), source.path);
            return false;
        }
        QVariant data = in.readAll();
        const Filter::FileContext ctx { source.path, destination, parameters, destinations };
        if (!source.filter->process(ctx, data)) {
            m_errorString = fileError(
                tr("Error processing file") + QLatin1Char('\n') + source.filter->errorString(),
                source.path);
            return false;
        }
        bytes = data.toByteArray();
    } else if (suffix == QLatin1String("png") || suffix == QLatin1String("gif")
        || suffix == QLatin1String("jpg")) {
        const SourceFile &source = file.sources.first();
        QImage image(resolve(source.path));
        if (image.isNull()) {
            m_errorString = fileError(tr("Can't load image"), source.path);
            return false;
        }
        QVariant data = image;
        if (source.filter) {
            const Filter::FileContext ctx { source.path, destination, parameters, destinations };
            if (!source.filter->process(ctx, data)) {
                m_errorString = fileError(
                    tr("Error processing file") + QLatin1Char('\n') + source.filter->errorString(),
                    source.path);
                return false;
            }
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, suffix.toLatin1());
        if (!writer.write(data.value<QImage>())) {
            m_errorString
                = fileError(tr("Can't write image: %1").arg(writer.errorString()), destination);
            return false;
        }
    } else {
        // The packages are UTF-8 and every page declares UTF-8, whatever HtmlCharset says: a
        // narrower character set would turn text it cannot hold into "?" under a declaration
        // that does not match the bytes.
        QTextCodec *codec = QTextCodec::codecForName("UTF-8");
        QString text;
        // Each source is checked, decoded from UTF-8, filtered, and appended in order; the first
        // failure stops the whole file.
        for (const SourceFile &source : file.sources) {
            const QString path = resolve(source.path);
            if (!QFileInfo(path).isFile()) {
                m_errorString = fileError(tr("File not found"), source.path);
                return false;
            }
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly)) {
                m_errorString = fileError(tr("Can't open file"), source.path);
                return false;
            }
            QVariant data = codec->toUnicode(in.readAll());
            if (source.filter) {
                const Filter::FileContext ctx { source.path, destination, parameters,
                    destinations };
                if (!source.filter->process(ctx, data)) {
                    m_errorString = fileError(tr("Error processing file") + QLatin1Char('\n')
                            + source.filter->errorString(),
                        source.path);
                    return false;
                }
            }
            QString piece = data.toString();
            // $GallerySuffix$ is replaced only in HTML sources, after their filter has run.
            if (endsWithHtml(source.path))
                piece.replace(QStringLiteral("$GallerySuffix$"), m_run.gallerySuffix);
            text += piece;
        }
        // IgnoreHeader keeps a byte-order mark out of the written bytes.
        QTextEncoder encoder(codec, QTextCodec::IgnoreHeader);
        bytes = encoder.fromUnicode(text);
    }

    // For WordPress, every destination ending in "index.html" is built, so its filters run, but
    // never written.
    if (publishType == QLatin1String("wordpress")
        && destination.endsWith(QStringLiteral("index.html"), Qt::CaseInsensitive))
        return true;
    // The user's own page is changed only by the page insertion, which takes head() and
    // body() after the run; the run never reads or writes it.
    if (publishType == QLatin1String("page") && destination == parameter(Keys::PublishIndex))
        return true;
    return put(full, bytes, QString());
}

bool FileProcessor::put(const QString &full, const QByteArray &bytes, const QString &localFile)
{
    // Held files keep either their bytes or their local source path, whichever put was given,
    // until writeKept.
    if (m_run.keepReferringFiles && refersToOthers(full)) {
        m_kept.append(Kept { full, bytes, localFile });
        return true;
    }
    FileManager *target = m_run.target;
    // An empty localFile means the bytes are written; otherwise the local file is copied.
    if (!(localFile.isEmpty() ? target->putfile(full, bytes) : target->putfile(full, localFile))) {
        m_errorString = target->errorString();
        return false;
    }
    return true;
}

bool FileProcessor::writeKept()
{
    // m_kept is emptied first, so a second call does not write the same files again.
    const QList<Kept> kept = std::exchange(m_kept, {});
    // Style sheets before the pages that load them.
    for (const bool styles : { true, false }) {
        for (const Kept &file : kept) {
            if ((suffixOf(file.full) == QLatin1String("css")) != styles)
                continue;
            // As in processFiles, cancelling returns true and leaves the rest unwritten.
            if (m_run.cancelled && *m_run.cancelled)
                return true;
            // (Each was announced when it was made.)
            FileManager *target = m_run.target;
            if (!(file.localFile.isEmpty() ? target->putfile(file.full, file.bytes)
                                           : target->putfile(file.full, file.localFile))) {
                m_errorString = target->errorString();
                return false;
            }
        }
    }
    return true;
}

} // namespace Lumarail
