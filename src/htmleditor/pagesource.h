#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

class QTextCodec;

namespace Lumarail {

// The bytes of the user's page and their text. The text is decoded with the page's own
// encoding (byte-order mark, then the charset its head declares, then UTF-8 when the bytes are
// valid UTF-8 and windows-1252 otherwise, as browsers do). Edits are given in characters of
// that text and applied to the bytes, so everything outside an edit stays byte for byte as it
// was, whatever the encoding can or cannot round-trip.
class PageSource
{
public:
    struct Edit
    {
        int start = 0; // character offsets in text()
        int end = 0;
        QString insert; // encoded like the page, line endings made like the page's
    };

    // The largest page we edit. Hand-made pages stay well below 1 MB, and the web engine
    // needs about 3 s and 40 MB of memory per MB of markup: 8 MB leaves room for pages with
    // inlined pictures and keeps the worst case within the load time-out.
    static constexpr qint64 MaxPageSize = 8 * 1024 * 1024;

    bool load(const QString &path);
    bool loadBytes(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    const QString &text() const { return m_text; }
    QString codecName() const { return m_codecName; }
    bool hasByteOrderMark() const { return m_bomLength > 0; }
    // Whether a byte-order mark or the page itself names its encoding.
    bool isDeclared() const { return m_declared; }
    bool usesCrLf() const { return m_crlf; }
    QString errorString() const { return m_errorString; }

    // Byte offset of a character offset (0 ... text().size()).
    int byteOffset(int charOffset) const;
    // The inserted text in the page's encoding and line endings; characters the encoding
    // cannot hold become character references, and so does everything beyond ASCII in a page
    // that does not say how it is encoded (a browser may guess another encoding than ours).
    QByteArray encode(const QString &text) const;
    // The page with the edits applied. Overlapping removals are joined; an insertion inside a
    // removed range goes to the range's start.
    QByteArray apply(QList<Edit> edits) const;

    // The charset a page declares in its first bytes, or empty.
    static QByteArray declaredCharset(const QByteArray &bytes);

private:
    void decodeByBytes(QTextCodec *codec);

    QByteArray m_bytes;
    QString m_text;
    QVector<int> m_offsets; // byte offset of each character, plus one past the end
    QString m_codecName;
    int m_bomLength = 0;
    bool m_declared = false;
    bool m_crlf = false;
    QString m_errorString;
};

} // namespace Lumarail
