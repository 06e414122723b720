#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace Lumarail {

class PacedFileReply;

// Serves local files (file: and qrc: addresses) to an embedded web page a few at a time, one
// turn of the event loop after another. Qt's own file replies are read at once and all report in
// the same batch of posted events, so a page with its style sheet, scripts and pictures is parsed
// and laid out in one piece: the interface thread does not see a timer or a key press until the
// whole page is done. Paced, each file that takes the engine a moment is a step of its own. Other
// addresses go to the network as usual.
class PacedFileAccess final : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit PacedFileAccess(QObject *parent = nullptr);
    ~PacedFileAccess() override;

    // Larger local files are refused: a page's resources are small, and a runaway file must
    // not be read into memory whole.
    static constexpr qint64 MaxFileSize = 256 * 1024 * 1024;
    // A turn goes on to the next file while it has taken less than this, in milliseconds...
    static constexpr qint64 TurnBudget = 15;
    // ... and ends after a file that took this long.
    static constexpr qint64 SlowFile = 4;
    // The pause between two turns, in milliseconds.
    static constexpr int LayoutPause = 2;

protected:
    QNetworkReply *createRequest(
        Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    void deliverNext();

    std::deque<QPointer<PacedFileReply>> m_waiting;
    QTimer m_pace;
};

// A local file's reply; its content is read when its turn comes.
class PacedFileReply final : public QNetworkReply
{
    Q_OBJECT

public:
    PacedFileReply(const QNetworkRequest &request, QObject *parent);

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

    // Reads the file and reports it; called once, by the manager.
    void deliver();

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void fail(NetworkError code, const QString &reason);

    QByteArray m_content;
    qint64 m_offset = 0;
};

} // namespace Lumarail
