#pragma once

#include <QString>
#include <QStringList>

class QTextCodec;
class QUuid;
class QXmlStreamReader;

namespace Lumarail {

// The resource folder on disk (fonts, font catalogue, help link, effect previews), without a
// trailing "/". It is the folder "resources" next to the program unless the environment variable
// LUMARAIL_RESOURCES_DIR names another one (tests and runs from the build tree use that).
// Computed once per process.
QString getResourcesPath();

// The platform word put into help links for "%os%".
QString platformName();

// The URL of an Internet shortcut file ("InternetShortcut/URL"), after substLink; empty when
// the file is missing or names none. Opening it is the interface's job (ui/desktop.h).
QString urlFromShortcut(const QString &path);
QString substLink(const QString &text);

// Leaves the reader on the end element matching the start element it stands on.
void xmlSkipElement(QXmlStreamReader &reader);
// Guesses the encoding of an XML document from its first four bytes; null when unsure.
QTextCodec *textEncoding(const QByteArray &bytes);
bool isLocalFile(const QString &text);

bool removeDir(const QString &path);
void removeFolder(const QString &folder);
// Deletes the entries of a folder whose names match a pattern anchored at their start. The
// last part of pathParts is the pattern, the others form the folder. The integer is unused.
void removeFileOrFolder(const QStringList &pathParts, int unused = 0);

QString normalizeString(const QString &text);
QString UUid2String(const QUuid &uuid);
QString createTmpDir();
QString readFile(const QString &path, const char *codecName);

} // namespace Lumarail
