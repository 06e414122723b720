#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

namespace Lumarail {

// One step of the per-file processing chain of an export: transforms a file's data in place.
// A false result leaves the reason in errorString().
class Filter
{
public:
    struct FileContext
    {
        QString sourceName; // the record's src, "/" separators; also the script name for errors
        QString destination; // relative to the output root
        const QMap<QString, QVariant> &parameters; // export parameters incl. HEAD and BODY
        const QMap<QString, QVariant> &destinations; // source file name -> destination
    };

    Filter() = default;
    virtual ~Filter();
    Q_DISABLE_COPY(Filter)

    virtual bool process(const FileContext &ctx, QVariant &data) = 0;
    // A binary filter gets the file's bytes as a QByteArray instead of decoded text.
    virtual bool binary() const { return false; }

    QString errorString() const { return m_errorString; }

protected:
    QString m_errorString;
};

using FilterPtr = QSharedPointer<Filter>;

} // namespace Lumarail
