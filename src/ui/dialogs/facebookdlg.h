#pragma once

#include "net/facebook.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Lumarail {

// The waiting dialog while a slider is created at the sharing service: first only a busy bar,
// then the request to authorise in the browser with a button that opens the page again. The
// client's status polls accept it; closing it gives up.
class FaceBookDlg : public QDialog, public FaceBookWaiter
{
    Q_OBJECT

public:
    explicit FaceBookDlg(QWidget *parent = nullptr);

    // FaceBookWaiter
    void showBusy() override;
    void showAuthorisation(const QUrl &address) override;
    void openBrowser(const QUrl &address) override;
    bool wait() override;
    void accept() override;
    void reject() override;
    bool isCancelled() const override { return m_cancelled; }
    void finish() override;

    QUrl address() const { return m_address; }
    // How a page is opened; the desktop's browser unless a test replaces it.
    std::function<void(const QUrl &)> openPage;

    QLabel *lblPlease;
    QProgressBar *progressBar;
    QPushButton *btAuth;

public slots:
    void authClick();

private:
    QUrl m_address;
    bool m_cancelled = false;
};

} // namespace Lumarail
