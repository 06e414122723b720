#pragma once

#include "targets/ftplocation.h"
#include "targets/ftptarget.h"

#include <QDialog>

#include <memory>

class Ui_FtpManagerClass;

namespace Lumarail {

// The FTP Location Manager: edits a list of saved FTP locations owned by its creator and tests
// one by logging in, checking the server's certificate or host key and listing the folder.
// Each location has its method (FTPS for new ones, SFTP or plain FTP, about which the dialog
// warns). A certificate or host key that the system does not trust is kept with the location
// once the user has confirmed its fingerprint. Edits reach the list whenever another row is
// chosen, on a test and on close; passwords go to the keyring (the list never holds one), and
// follow a location whose server, user or port changes. Lives in the
// interface thread; the test runs on a thread of its own.
class FtpManager final : public QDialog
{
    Q_OBJECT

public:
    explicit FtpManager(QWidget *parent = nullptr);
    ~FtpManager() override;

    // The list to edit; it must outlive the dialog's use of it.
    void setLocations(FtpLocationList *locations) { m_locations = locations; }
    FtpLocationList *locations() const { return m_locations; }

    void newLocation();
    void testLocation();
    void locationChanged(int row);
    void deleteLocation();
    // Shows the outcome of a test; offers an unconfirmed fingerprint for confirmation and
    // tests again when the user confirms it.
    void testFinished(const FtpCheck &check);
    // True while a test runs.
    bool isTesting() const { return m_testing; }
    // Takes the fields the user changed into the current location; a new row still lacking
    // a name or a server is dropped when removeIncomplete is true.
    void updateLocation(bool removeIncomplete);
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillFields();
    void methodChanged(int index);
    void showMethod();
    // Stores a typed password for the current location, or moves the stored one when the
    // location was saved under another server URL (before).
    void keepPassword(const QUrl &before);

    std::unique_ptr<Ui_FtpManagerClass> ui;
    FtpLocationList *m_locations = nullptr;
    FtpLocation m_current;
    int m_row = -1;
    bool m_testing = false;
    bool m_methodModified = false;
};

} // namespace Lumarail
