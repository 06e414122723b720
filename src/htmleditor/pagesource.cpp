#include "htmleditor/pagesource.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <memory>

namespace Lumarail {

namespace {

bool isValidUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// UTF-16 without a byte-order mark, told by its NUL bytes: the high byte of every ASCII
// character is zero, at odd offsets in little-endian text and at even ones in big-endian.
// "UTF-16LE" or "UTF-16BE", an empty name for text that is not UTF-16, and "?" for text
// with many NUL bytes in no such pattern.
QByteArray utf16ByNulBytes(const QByteArray &bytes)
{
    const int n = int(qMin<qint64>(bytes.size(), 64 * 1024)) & ~1;
    int even = 0;
    int odd = 0;
    for (int i = 0; i < n; i += 2) {
        even += bytes.at(i) == '\0';
        odd += bytes.at(i + 1) == '\0';
    }
    const int pairs = n / 2;
    if (pairs == 0 || even + odd == 0)
        return QByteArray();
    // Markup is mostly ASCII: many pairs have a zero byte, nearly all on the same side.
    if (odd * 4 >= pairs && even * 20 <= odd)
        return "UTF-16LE";
    if (even * 4 >= pairs && odd * 20 <= even)
        return "UTF-16BE";
    // A stray NUL or two does not stop a page from being read; many do.
    return (even + odd) * 20 >= pairs ? QByteArray("?") : QByteArray();
}

} // namespace

QByteArray PageSource::declaredCharset(const QByteArray &bytes)
{
    // Browsers look for the declaration in the head; a page rarely puts it far down.
    QByteArray head = bytes.left(64 * 1024);
    const int end = head.toLower().indexOf("</head");
    if (end >= 0)
        head.truncate(end);
    static const QRegularExpression meta(
        QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charset(
        QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9._:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(head);
    auto it = meta.globalMatch(text);
    while (it.hasNext()) {
        const auto m = charset.match(it.next().captured());
        if (m.hasMatch())
            return m.captured(1).toLatin1();
    }
    return QByteArray();
}

bool PageSource::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorString = file.errorString();
        return false;
    }
    if (file.size() > MaxPageSize) {
        m_errorString = QStringLiteral("The page is larger than %1 MB.").arg(MaxPageSize >> 20);
        return false;
    }
    const QByteArray bytes = file.read(MaxPageSize + 1);
    if (file.error() != QFileDevice::NoError) {
        m_errorString = file.errorString();
        return false;
    }
    return loadBytes(bytes);
}

bool PageSource::loadBytes(const QByteArray &bytes)
{
    m_bytes = bytes;
    m_bomLength = 0;
    QByteArray name;
    bool utf16 = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        name = "UTF-8";
        m_bomLength = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        name = "UTF-16LE";
        m_bomLength = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        name = "UTF-16BE";
        m_bomLength = 2;
    } else if (!(name = utf16ByNulBytes(bytes)).isEmpty()) {
        if (name == "?") {
            m_bytes.clear();
            m_text.clear();
            m_offsets.clear();
            m_errorString = QStringLiteral(
                "The page could not be decoded: it holds NUL bytes but is not UTF-16 text.");
            return false;
        }
        utf16 = true;
    } else {
        name = declaredCharset(bytes);
        // A page saved in another encoding than it declares as UTF-16 cannot be read as one.
        if (name.toUpper().startsWith("UTF-16"))
            name.clear();
    }
    QTextCodec *codec = name.isEmpty() ? nullptr : QTextCodec::codecForName(name);
    // Found by guessing, not named: a browser may guess otherwise, so the same care applies.
    m_declared = codec != nullptr && !utf16;
    // A page declaring ISO-8859-1 is read as windows-1252 by every browser.
    if (codec && codec->mibEnum() == 4)
        codec = QTextCodec::codecForName("windows-1252");
    if (!codec)
        codec = QTextCodec::codecForName(isValidUtf8(bytes) ? "UTF-8" : "windows-1252");
    m_codecName = QString::fromLatin1(codec->name());

    m_text.clear();
    m_offsets.clear();
    if (codec->mibEnum() == 106 && isValidUtf8(bytes)) {
        // Valid UTF-8: a lead byte starts one character, four-byte sequences two (a pair).
        m_text = QString::fromUtf8(bytes.constData() + m_bomLength, bytes.size() - m_bomLength);
        m_offsets.reserve(m_text.size() + 1);
        for (int i = m_bomLength; i < bytes.size(); ++i) {
            const uchar c = uchar(bytes.at(i));
            if ((c & 0xC0) == 0x80)
                continue;
            m_offsets.append(i);
            if (c >= 0xF0)
                m_offsets.append(i);
        }
    }
    if (m_offsets.size() != m_text.size() || m_text.isEmpty()) {
        m_text.clear();
        m_offsets.clear();
        decodeByBytes(codec);
    }
    m_offsets.append(bytes.size());
    const int lf = m_text.indexOf(QLatin1Char('\n'));
    m_crlf = lf > 0 && m_text.at(lf - 1) == QLatin1Char('\r');
    m_errorString.clear();
    return true;
}

void PageSource::decodeByBytes(QTextCodec *codec)
{
    // Decode byte by byte to learn where each character starts.
    const QByteArray &bytes = m_bytes;
    std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder(QTextCodec::IgnoreHeader));
    m_text.reserve(bytes.size());
    m_offsets.reserve(bytes.size() + 1);
    const char *data = bytes.constData();
    int pendingStart = m_bomLength;
    for (int i = m_bomLength; i < bytes.size(); ++i) {
        const QString piece = decoder->toUnicode(data + i, 1);
        for (int k = 0; k < piece.size(); ++k)
            m_offsets.append(k == 0 ? pendingStart : i + 1);
        m_text += piece;
        if (!piece.isEmpty())
            pendingStart = i + 1;
    }
}

int PageSource::byteOffset(int charOffset) const
{
    return m_offsets.value(qBound(0, charOffset, int(m_offsets.size()) - 1));
}

QByteArray PageSource::encode(const QString &text) const
{
    QTextCodec *codec = QTextCodec::codecForName(m_codecName.toLatin1());
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m_crlf)
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString safe;
    safe.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QChar c = lines.at(i);
        if (c.isHighSurrogate() && i + 1 < lines.size() && lines.at(i + 1).isLowSurrogate()) {
            const QString pair = lines.mid(i, 2);
            if (codec->canEncode(pair) && m_declared)
                safe += pair;
            else
                safe += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, lines.at(i + 1)));
            ++i;
            continue;
        }
        if (codec->canEncode(c) && (m_declared || c.unicode() < 0x80))
            safe += c;
        else
            safe += QStringLiteral("&#%1;").arg(c.unicode());
    }
    std::unique_ptr<QTextEncoder> encoder(codec->makeEncoder(QTextCodec::IgnoreHeader));
    return encoder->fromUnicode(safe);
}

QByteArray PageSource::apply(QList<Edit> edits) const
{
    // Removals first, joined where they touch or overlap.
    QList<Edit> removals;
    QList<Edit> insertions;
    for (const Edit &e : qAsConst(edits)) {
        if (e.end > e.start)
            removals.append(e);
        if (!e.insert.isEmpty())
            insertions.append(Edit { e.start, e.start, e.insert });
    }
    std::sort(removals.begin(), removals.end(),
        [](const Edit &a, const Edit &b) { return a.start < b.start; });
    QList<Edit> joined;
    for (const Edit &r : qAsConst(removals)) {
        if (!joined.isEmpty() && r.start < joined.last().end)
            joined.last().end = qMax(joined.last().end, r.end);
        else
            joined.append(Edit { r.start, r.end, QString() });
    }
    for (Edit &ins : insertions) {
        for (const Edit &r : qAsConst(joined)) {
            if (ins.start > r.start && ins.start < r.end)
                ins.start = ins.end = r.start;
        }
    }
    // Insertions stay in the order given at one place, ahead of a removal starting there.
    QList<Edit> all = insertions + joined;
    std::stable_sort(all.begin(), all.end(), [](const Edit &a, const Edit &b) {
        if (a.start != b.start)
            return a.start < b.start;
        return (a.end == a.start) && (b.end != b.start);
    });
    QByteArray out;
    out.reserve(m_bytes.size() + 4096);
    int pos = 0; // byte position in m_bytes
    for (const Edit &e : qAsConst(all)) {
        const int from = byteOffset(e.start);
        const int to = byteOffset(e.end);
        if (from > pos)
            out += m_bytes.mid(pos, from - pos);
        pos = qMax(pos, from);
        if (e.end == e.start) {
            out += encode(e.insert);
        } else {
            pos = qMax(pos, to);
        }
    }
    out += m_bytes.mid(pos);
    return out;
}

} // namespace Lumarail
