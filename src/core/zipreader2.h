#pragma once

#include <QByteArray>

#include <memory>

class QIODevice;

namespace Lumarail {

// Streaming inflater for zlib-wrapped data (RFC 1950) read from a device, used for version 1.0
// project files. It stops with an error once more than a set limit has been produced, so a
// small hostile file cannot make us allocate without bound.
class QZipReader2
{
public:
    static constexpr qint64 DefaultOutputLimit = 64 * 1024 * 1024;

    QZipReader2(QIODevice *device, int bufferSize, qint64 outputLimit = DefaultOutputLimit);
    ~QZipReader2();
    Q_DISABLE_COPY(QZipReader2)

    // Up to maximum inflated bytes, produced chunk bytes at a time; empty once the stream has
    // ended or broken.
    QByteArray read(int maximum, int chunk);

    bool atEnd() const;
    bool hasError() const;
    int status() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Lumarail
