#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

class QSettings;

namespace Lumarail {

// Passwords and the sharing token, kept in the desktop's keyring. Each call waits for the
// keyring in a nested event loop, at most timeoutMs(). A keyring that is missing, refuses or
// does not answer in time makes the process use the application settings file instead for the
// rest of the run; that file is then readable by its owner only, and the user is told once
// (noticeHandler). Secrets found in the file while a keyring answers move into the keyring.
// Used on one thread at a time (the interface thread or the command line's).
class SecretStore
{
    Q_DECLARE_TR_FUNCTIONS(SecretStore)

public:
    // The value stored under key, or a null string when there is none. False (with
    // errorString()) when neither the keyring nor the file could be read.
    bool read(const QString &key, QString *value);
    bool write(const QString &key, const QString &value);
    // Removing what is not there succeeds.
    bool remove(const QString &key);
    QString errorString() const { return m_error; }

    // The value of key; an older plain setting legacyKey (at the top of the settings) is moved
    // in first and then removed from the file.
    QString readMigrating(const QString &key, const QString &legacyKey);

    // True once this run has fallen back to the settings file.
    static bool usingFile();
    // The one notice of the fallback; shown by the handler (the window's status bar, the
    // command line's standard error). A notice raised before a handler is set waits for it.
    static void setNoticeHandler(std::function<void(const QString &)> handler);
    static QString fallbackNotice();
    // How long one keyring call may take: LUMARAIL_KEYRING_TIMEOUT_MS, else 30 seconds (an
    // unlock prompt needs the user's time).
    static int timeoutMs();
    // Makes the settings file (created if missing) readable and writable by its owner only.
    static bool protectSettingsFile(const QString &path, QString *error);
    // Tests: the keyring is tried again and the notice may come again.
    static void resetForTesting();

private:
    bool readFile(const QString &key, QString *value);
    bool writeFile(const QString &key, const QString &value);
    bool removeFile(const QString &key);
    void fallBack(const QString &reason);

    QString m_error;
};

// The sharing service's token. Older versions kept it as the plain setting "token", which
// reading moves to the keyring.
QString readShareToken();
bool writeShareToken(const QString &token, QString *error = nullptr);

} // namespace Lumarail
