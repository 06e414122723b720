#include "ui/controllers/recovery.h"

#include "core/gallery.h"
#include "core/safefile.h"
#include "ui/projectcontext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUndoStack>

namespace Lumarail {

namespace {

QString notesFile(const QString &recoveryFile)
{
    return recoveryFile + QStringLiteral(".ini");
}

QString lockFile(const QString &recoveryFile)
{
    return recoveryFile + QStringLiteral(".lock");
}

// The notes in the settings store's INI form, written by hand so that they go through the safe
// writer (the store's own writer can lose a failed flush). Every character of the value is an
// escape of its code: no path can break the quoting, and the store reads it back exactly.
QByteArray notesText(const QString &original)
{
    QByteArray value;
    value.reserve(original.size() * 6);
    for (const QChar c : original)
        value += "\\x" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return "[General]\noriginal=\"" + value + "\"\n";
}

} // namespace

Recovery::Recovery(ProjectContext *context, QObject *parent)
    : QObject(parent)
    , m_context(context)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(3000);
    connect(&m_timer, &QTimer::timeout, this, &Recovery::writeNow);
    connect(context->undoStack(), &QUndoStack::indexChanged, this, &Recovery::changed);
    connect(context, &ProjectContext::modifiedChanged, this, &Recovery::changed);
    connect(context, &ProjectContext::projectReset, this, &Recovery::changed);

    // Recovery copies are the user's work: nobody else reads them.
    QDir().mkpath(folder());
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_file
        = folder() + QStringLiteral("/recovery-%1.lumrp").arg(QCoreApplication::applicationPid());
    m_lock = std::make_unique<QLockFile>(lockFile(m_file));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // The same process number with a live lock cannot be ours; take another name.
        m_file = folder()
            + QStringLiteral("/recovery-%1-%2.lumrp")
                  .arg(QCoreApplication::applicationPid())
                  .arg(quintptr(this), 0, 16);
        m_lock = std::make_unique<QLockFile>(lockFile(m_file));
        m_lock->tryLock(0);
    }
}

Recovery::~Recovery()
{
    // Reached only when the program ends in order: the project was saved or given up.
    remove();
}

QString Recovery::folder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/recovery");
}

void Recovery::changed()
{
    if (m_context->isModified())
        m_timer.start();
    else {
        m_timer.stop();
        remove();
    }
}

bool Recovery::writeNow()
{
    m_timer.stop();
    if (!m_context->isModified()) {
        remove();
        return true;
    }
    // Saving a copy must not touch the project's own state (file, modified flag, history).
    Gallery *gallery = m_context->gallery();
    const bool modified = gallery->isModified();
    const QSignalBlocker blocker(gallery);
    const bool ok = gallery->save(m_file);
    gallery->setModified(modified);
    if (!ok)
        return false;
    return writeFileSafely(notesFile(m_file), notesText(m_context->currentFile()));
}

void Recovery::remove()
{
    QFile::remove(m_file);
    QFile::remove(notesFile(m_file));
}

QString Recovery::findOrphan()
{
    const QDir dir(folder());
    const QStringList files
        = dir.entryList({ QStringLiteral("recovery-*.lumrp") }, QDir::Files, QDir::Time);
    for (const QString &name : files) {
        const QString path = dir.filePath(name);
        if (path == m_file)
            continue;
        auto lock = std::make_unique<QLockFile>(lockFile(path));
        // A lock whose owner is gone counts as stale and is taken over.
        if (lock->tryLock(0)) {
            m_orphanLock = std::move(lock);
            m_orphan = path;
            return path;
        }
    }
    return QString();
}

QString Recovery::originalPath(const QString &recoveryFile)
{
    return QSettings(notesFile(recoveryFile), QSettings::IniFormat)
        .value(QStringLiteral("original"))
        .toString();
}

void Recovery::discardOrphan()
{
    if (m_orphan.isEmpty())
        return;
    QFile::remove(m_orphan);
    QFile::remove(notesFile(m_orphan));
    m_orphanLock.reset(); // unlocking removes the lock file
    m_orphan.clear();
}

} // namespace Lumarail
