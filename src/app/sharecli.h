#pragma once

#include <QString>

class QTextStream;

namespace Lumarail {

class Gallery;

namespace Cli {

// The sharing service's part of "lumarail export --type facebook": the service address
// (--service, LUMARAIL_SHARE_SERVICE or the application setting), the token
// (LUMARAIL_SHARE_TOKEN or the application setting), creating the slider with the
// authorisation round on standard error, and sharing it after the export.
class ShareRun
{
public:
    ShareRun(const QString &serviceOption, QTextStream &err);

    // Empty when the service can be used, else the reason.
    QString configurationError() const { return m_configError; }
    // Creates the slider; returns 0, or the exit status after printing why not.
    int createSlider(const Gallery &gallery);
    // Shares the exported slider and prints its link; returns the exit status.
    int share(QTextStream &out);

    QString token() const { return m_token; }
    long sliderId() const { return m_sliderId; }

private:
    QTextStream &m_err;
    QString m_configError;
    QString m_token;
    bool m_tokenFromEnvironment = false;
    long m_sliderId = 0;
};

} // namespace Cli
} // namespace Lumarail
