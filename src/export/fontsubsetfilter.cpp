#include "export/fontsubsetfilter.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <hb-subset.h>
#include <memory>
#include <unistd.h>
#include <woff2/encode.h>

namespace Lumarail {

namespace {

// A font of the program's own folder is a few hundred kilobytes; refuse anything that could
// only waste memory.
constexpr int maxFontBytes = 32 * 1024 * 1024;

template <typename T, void (*Destroy)(T *)>
struct HbDeleter
{
    void operator()(T *p) const { Destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using Input
    = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

// Subsetting and compressing take tens of milliseconds a font, and the live preview asks for
// the same few subsets again at every refresh: the last results are kept, by their input.
class SubsetCache
{
public:
    static QByteArray key(const QByteArray &font, const QVector<uint> &codePoints)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(font);
        hash.addData(reinterpret_cast<const char *>(codePoints.constData()),
            codePoints.size() * int(sizeof(uint)));
        return hash.result();
    }
    QByteArray find(const QByteArray &key)
    {
        QMutexLocker locker(&m_lock);
        for (int i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).first == key) {
                m_entries.move(i, 0);
                return m_entries.first().second;
            }
        }
        return QByteArray();
    }
    void insert(const QByteArray &key, const QByteArray &woff2)
    {
        QMutexLocker locker(&m_lock);
        m_entries.prepend({ key, woff2 });
        while (m_entries.size() > maxEntries)
            m_entries.removeLast();
    }

private:
    static constexpr int maxEntries = 8;
    QMutex m_lock;
    QList<QPair<QByteArray, QByteArray>> m_entries;
};

SubsetCache &subsetCache()
{
    static SubsetCache cache;
    return cache;
}

// The WOFF2 encoder prints "Compressed N to M." on the C stream stderr for every font, which
// would clutter every export. Redirecting descriptor 2 around the call would also swallow what
// other threads print meanwhile, so the stream itself is replaced, once and before main()
// while the process has one thread, by one that passes everything on to descriptor 2 except
// what the thread inside the encoder writes; that is kept for the debug log.
thread_local QByteArray *t_captured = nullptr;
constexpr int maxCaptured = 4096;

#ifdef __GLIBC__
ssize_t writeStandardError(void *, const char *buffer, size_t size)
{
    if (t_captured) {
        const int room = maxCaptured - t_captured->size();
        if (room > 0)
            t_captured->append(buffer, int(qMin<size_t>(size, size_t(room))));
        return ssize_t(size);
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(STDERR_FILENO, buffer + done, size - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? ssize_t(done) : -1;
        }
        done += size_t(written);
    }
    return ssize_t(done);
}

bool installPerThreadStandardError()
{
    cookie_io_functions_t functions = {};
    functions.write = writeStandardError;
    FILE *stream = fopencookie(nullptr, "w", functions);
    if (!stream)
        return false;
    // Unbuffered, as stderr is: nothing waits in the stream for a later flush.
    setvbuf(stream, nullptr, _IONBF, 0);
    stderr = stream;
    return true;
}

const bool g_perThreadStandardError = installPerThreadStandardError();
#endif

// Takes what the library prints on this thread while it lives.
class CaptureStandardError
{
public:
    CaptureStandardError() { t_captured = &m_text; }
    ~CaptureStandardError()
    {
        t_captured = nullptr;
        if (!m_text.isEmpty() && qEnvironmentVariableIsSet("LUMARAIL_DEBUG"))
            qDebug().noquote() << QString::fromLocal8Bit(m_text).trimmed();
    }
    Q_DISABLE_COPY(CaptureStandardError)

private:
    QByteArray m_text;
};

} // namespace

FontSubsetFilter::FontSubsetFilter(const QString &text)
    : m_text(text)
{}

QVector<uint> FontSubsetFilter::codePoints(const QString &text)
{
    QSet<uint> set { 0x20 };
    for (const QString &form :
        { text, text.toUpper(), text.toLower(), text.normalized(QString::NormalizationForm_D),
            text.toUpper().normalized(QString::NormalizationForm_D) }) {
        for (const uint c : form.toUcs4()) {
            // Line breaks and other controls are never drawn.
            if (c >= 0x20 && c != 0x7f)
                set.insert(c);
        }
    }
    QVector<uint> sorted(set.cbegin(), set.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QByteArray FontSubsetFilter::subset(
    const QByteArray &font, const QVector<uint> &codePoints, QString *error)
{
    if (font.isEmpty() || font.size() > maxFontBytes) {
        *error = QStringLiteral("Not a usable font file");
        return QByteArray();
    }
    Blob blob(hb_blob_create(
        font.constData(), unsigned(font.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    Face face(hb_face_create(blob.get(), 0));
    if (hb_face_get_glyph_count(face.get()) == 0) {
        *error = QStringLiteral("Not a usable font file");
        return QByteArray();
    }
    Input input(hb_subset_input_create_or_fail());
    if (!input) {
        *error = QStringLiteral("Out of memory");
        return QByteArray();
    }
    hb_set_t *unicodes = hb_subset_input_unicode_set(input.get());
    for (const uint c : codePoints)
        hb_set_add(unicodes, c);
    // Browsers rasterise web fonts without the hinting instructions; they only add bytes.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);
    Face result(hb_subset_or_fail(face.get(), input.get()));
    if (!result) {
        *error = QStringLiteral("The font could not be reduced to the slider's characters");
        return QByteArray();
    }
    Blob out(hb_face_reference_blob(result.get()));
    unsigned length = 0;
    const char *data = hb_blob_get_data(out.get(), &length);
    return QByteArray(data, int(length));
}

QByteArray FontSubsetFilter::toWoff2(const QByteArray &font, QString *error)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(font.constData());
    const size_t size = size_t(font.size());
    std::string out(woff2::MaxWOFF2CompressedSize(bytes, size), '\0');
    size_t length = out.size();
    const CaptureStandardError quiet;
    if (!woff2::ConvertTTFToWOFF2(bytes, size, reinterpret_cast<uint8_t *>(&out[0]), &length)) {
        *error = QStringLiteral("The font could not be compressed");
        return QByteArray();
    }
    return QByteArray(out.data(), int(length));
}

bool FontSubsetFilter::process(const FileContext &, QVariant &data)
{
    const QByteArray font = data.toByteArray();
    const QVector<uint> points = codePoints(m_text);
    const QByteArray key = SubsetCache::key(font, points);
    const QByteArray cached = subsetCache().find(key);
    if (!cached.isEmpty()) {
        data = cached;
        return true;
    }
    QString error;
    const QByteArray reduced = subset(font, points, &error);
    const QByteArray woff2 = reduced.isEmpty() ? QByteArray() : toWoff2(reduced, &error);
    if (woff2.isEmpty()) {
        m_errorString = error;
        return false;
    }
    subsetCache().insert(key, woff2);
    data = woff2;
    return true;
}

} // namespace Lumarail
