#include "export/fontsubsetfilter.h"

#include <QSet>

#include <algorithm>
#include <hb-subset.h>
#include <memory>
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
    if (!woff2::ConvertTTFToWOFF2(bytes, size, reinterpret_cast<uint8_t *>(&out[0]), &length)) {
        *error = QStringLiteral("The font could not be compressed");
        return QByteArray();
    }
    return QByteArray(out.data(), int(length));
}

bool FontSubsetFilter::process(const FileContext &, QVariant &data)
{
    QString error;
    const QByteArray reduced = subset(data.toByteArray(), codePoints(m_text), &error);
    const QByteArray woff2 = reduced.isEmpty() ? QByteArray() : toWoff2(reduced, &error);
    if (woff2.isEmpty()) {
        m_errorString = error;
        return false;
    }
    data = woff2;
    return true;
}

} // namespace Lumarail
