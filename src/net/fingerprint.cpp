/*
 * Converts a 32-byte SHA-256 digest to the "SHA256:<Base64>" text shown to users, and parses that
 * text or a 64-digit hex form back into the digest.
 */
#include "net/fingerprint.h"

#include <QRegularExpression>

namespace Lumarail {

constexpr int DigestSize = 32;

QString formatFingerprint(const QByteArray &digest)
{
    if (digest.size() != DigestSize)
        return QString();
    return QStringLiteral("SHA256:")
        + QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

QByteArray parseFingerprint(const QString &text)
{
    const QString value = text.trimmed();
    // The prefix matches in any case; mid(7) skips its seven characters.
    if (value.startsWith(QLatin1String("SHA256:"), Qt::CaseInsensitive)) {
        const auto decoded = QByteArray::fromBase64Encoding(
            value.mid(7).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded && decoded.decoded.size() == DigestSize ? decoded.decoded : QByteArray();
    }
    // Thirty-two hex pairs, with an optional colon between pairs; fromHex skips the colons.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2}:?){31}[0-9A-Fa-f]{2}$"));
    if (!hex.match(value).hasMatch())
        return QByteArray();
    return QByteArray::fromHex(value.toLatin1());
}

} // namespace Lumarail
