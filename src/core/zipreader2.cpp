/*
 * Inflates a zlib stream pulled from a device in pieces. The z_stream and its input buffer live in
 * Private across read() calls, so a caller can drain one stream over many calls. Total output is
 * counted against a limit, and any error status makes every later read return empty.
 */
#include "core/zipreader2.h"

#include <QIODevice>

#include <zlib.h>

namespace Lumarail {

struct QZipReader2::Private
{
    QIODevice *device = nullptr;
    z_stream stream {};
    QByteArray input;
    int status = Z_OK;
    bool initialised = false;
    qint64 produced = 0;
    qint64 limit = 0;
};

QZipReader2::QZipReader2(QIODevice *device, int bufferSize, qint64 outputLimit)
    : d(new Private)
{
    d->device = device;
    // At least one byte, because a zero-sized read would return 0 and be taken for a truncated
    // stream.
    d->input.resize(qMax(bufferSize, 1));
    d->limit = outputLimit;
    // A failed init leaves an error status, so read() returns empty and inflateEnd is skipped.
    d->status = inflateInit(&d->stream);
    d->initialised = d->status == Z_OK;
}

QZipReader2::~QZipReader2()
{
    if (d->initialised)
        inflateEnd(&d->stream);
}

bool QZipReader2::atEnd() const
{
    return d->status == Z_STREAM_END;
}

bool QZipReader2::hasError() const
{
    return d->status != Z_OK && d->status != Z_STREAM_END;
}

int QZipReader2::status() const
{
    return d->status;
}

QByteArray QZipReader2::read(int maximum, int chunk)
{
    QByteArray result;
    if (hasError() || !d->device || maximum <= 0 || chunk <= 0)
        return result;
    while (!hasError()) {
        if (d->status == Z_STREAM_END || result.size() >= maximum)
            break;
        // Example: maximum 10000 and chunk 4096 give pieces of 4096, 4096 and 1808.
        const int want = qMin(chunk, maximum - result.size());
        QByteArray out(want, Qt::Uninitialized);
        d->stream.next_out = reinterpret_cast<Bytef *>(out.data());
        d->stream.avail_out = uInt(want);
        while (d->stream.avail_out > 0) {
            // The input buffer is refilled only once zlib has consumed all of it.
            if (d->stream.avail_in == 0) {
                const qint64 n = d->device->read(d->input.data(), d->input.size());
                if (n <= 0) {
                    // The input ran out before zlib saw the stream's end: a truncated file.
                    d->status = d->status == Z_STREAM_END ? Z_STREAM_END : Z_DATA_ERROR;
                    break;
                }
                d->stream.next_in = reinterpret_cast<Bytef *>(d->input.data());
                d->stream.avail_in = uInt(n);
            }
            d->status = inflate(&d->stream, Z_NO_FLUSH);
            if (d->status == Z_STREAM_END || (d->status != Z_OK && d->status != Z_BUF_ERROR))
                break;
            if (d->status == Z_BUF_ERROR)
                d->status = Z_OK; // no progress possible yet; more input follows
        }
        const int produced = want - int(d->stream.avail_out);
        result.append(out.constData(), produced);
        d->produced += produced;
        // Exceeding the limit drops the whole result, including earlier pieces of this call, and
        // leaves Z_MEM_ERROR so later calls return empty.
        if (d->produced > d->limit) {
            d->status = Z_MEM_ERROR;
            return QByteArray();
        }
    }
    return result;
}

} // namespace Lumarail
