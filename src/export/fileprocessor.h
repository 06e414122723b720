#pragma once

#include "core/filemanager.h"
#include "export/filter.h"

#include <QList>
#include <QScriptValue>

#include <atomic>
#include <functional>
#include <memory>

class QScriptEngine;

namespace Lumarail {

// One source of an output file and the filter it passes through (null for none).
struct SourceFile
{
    QString path;
    FilterPtr filter;
};

// One output file and its sources, joined in record order.
struct DestFile
{
    QString destination;
    QList<SourceFile> sources;
};

// Turns the package scripts' file list into output files: resolves destinations, attaches
// filters, joins records that share a destination, then reads, filters and writes each file
// through the run's target. Runs on the export thread.
class FileProcessor
{
public:
    struct Run
    {
        FileManager *target = nullptr;
        QString templatesRoot; // ends in "/"
        QString outputRoot; // ends in "/"
        QMap<QString, QVariant> pathTable; // enginePath
        // Destinations known before the run (the fragments'); the run adds every file's.
        QMap<QString, QVariant> destinations;
        QMap<QString, QVariant> parameters;
        QString gallerySuffix;
        const std::atomic_bool *cancelled = nullptr;
        std::function<void(const QString &)> itemStarted;
        // The share of this stage's own work done so far, 0 to 1.
        std::function<void(double)> progressed;
        // Files that name other outputs (pages, fragments, style sheets, module files) are
        // made but kept until writeKept(), which the run calls once everything else is written.
        bool keepReferringFiles = false;
    };

    explicit FileProcessor(Run run);

    // Processes the whole array. False after the first failing file (see errorString()); true
    // when done or cancelled.
    bool processFiles(const QScriptValue &files);
    // The joined output list for an array, without writing anything.
    QList<DestFile> buildOutputList(const QScriptValue &files);
    SourceFile initSrc(const QString &src, const QScriptValue &filters);
    bool processFile(const DestFile &file);
    // Writes the files kept back, style sheets first. False after the first failure.
    bool writeKept();

    // Where each source file went, by its file name (filled by buildOutputList).
    QMap<QString, QVariant> destinations() const { return m_run.destinations; }
    QString errorString() const { return m_errorString; }

    // The destination a record gets when it names none.
    static QString defaultDestination(const QString &src, const QString &publishIndex);
    // True when a destination stays inside the output root.
    static bool isSafeDestination(const QString &destination);

private:
    QString resolve(const QString &source) const;
    QString parameter(QLatin1String key) const;
    // Writes one file through the target, or keeps it for writeKept().
    bool put(const QString &full, const QByteArray &bytes, const QString &localFile);

    Run m_run;
    QString m_errorString;
    struct Kept
    {
        QString full;
        QByteArray bytes;
        QString localFile; // copied as it is when set
    };
    QList<Kept> m_kept;
    // The template engine of this run, made with the run's parameters on first use.
    std::shared_ptr<QScriptEngine> m_templateEngine;
};

} // namespace Lumarail
