#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace Lumarail {

// A file that is either written completely or not at all. The bytes go, unbuffered and with
// every system call checked, into a new file beside the destination; commit() flushes it to the
// disk and renames it over the destination. Until then, and after any failure, the old file
// stays as it was. A symbolic link at the destination is replaced by the new file, never written
// through. A character device or pipe (/dev/null, /dev/stdout) is written in place.
//
// Every program file goes through this: buffered writers (QSaveFile included) can lose the
// failure of their last flush and put an empty or short file in place of a good one.
class SafeFile final : public QIODevice
{
    Q_OBJECT

public:
    explicit SafeFile(const QString &path, QObject *parent = nullptr);
    // Discards the new file unless it was committed.
    ~SafeFile() override;

    QString fileName() const { return m_path; }
    // The mode of a file that does not exist yet, as open(2) takes it: the umask applies.
    // 0600 unless set. A replaced file keeps its own mode.
    void setNewFileMode(uint mode) { m_newFileMode = mode; }
    // A mode the result gets in any case (not filtered by the umask).
    void setPermissions(uint mode)
    {
        m_fixedMode = mode;
        m_hasFixedMode = true;
    }

    // WriteOnly or ReadWrite; the new file always starts empty.
    bool open(OpenMode mode) override;
    // Flushes the new file to the disk and puts it in place. False, with the system's reason in
    // errorString(), when this or any earlier write failed; the old file is then untouched.
    bool commit();
    // Throws the new file away; the old one stays.
    void cancelWriting();
    // Ends writing through the device (writers such as QZipWriter close their device when they
    // are done). The file stays open for commit(), and is discarded if none follows.
    void close() override;
    // The new file's descriptor until commit() or cancelWriting(), for positioned reads and
    // writes that the device interface does not offer; -1 when there is none.
    int handle() const { return m_fd; }

    bool isSequential() const override { return m_inPlace; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    // The errno of the first failure, 0 while none.
    int errorCode() const { return m_errno; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool fail(int code);
    void discard();

    QString m_path;
    QByteArray m_tempPath; // empty when writing in place
    int m_fd = -1;
    int m_errno = 0;
    uint m_newFileMode = 0600;
    uint m_fixedMode = 0;
    bool m_hasFixedMode = false;
    bool m_inPlace = false;
    // The mode (and owner) of the file that is replaced, when there is one.
    bool m_replacing = false;
    uint m_oldMode = 0;
    uint m_oldOwner = 0;
    uint m_oldGroup = 0;
};

// Writes bytes with a SafeFile. False with the system's reason ("No space left on device") in
// reason when the file could not be written; the old file is then as it was.
bool writeFileSafely(const QString &path, const QByteArray &bytes, QString *reason = nullptr,
    uint newFileMode = 0600);

// The system's text for an errno value; never empty.
QString systemErrorText(int code);

} // namespace Lumarail
