#pragma once

#include <QByteArray>
#include <QString>

namespace Lumarail {

// "SHA256:" and the unpadded Base64 of a SHA-256 digest, the form OpenSSH shows: how the
// fingerprints of certificates and host keys are shown to the user and stored.
QString formatFingerprint(const QByteArray &digest);

// The 32-byte digest of a fingerprint given as "SHA256:<Base64>" (padding optional) or as 64
// hexadecimal digits (colons allowed, any case); an empty array for anything else.
QByteArray parseFingerprint(const QString &text);

} // namespace Lumarail
