#pragma once

#include "targets/ftplocation.h"

#include <QDialog>

#include <memory>

class Ui_FtpManagerClass;

namespace Lumarail {

class QFtp;

// The FTP Location Manager: edits a list of saved FTP locations owned by its creator and tests
// one by logging in. Edits reach the list whenever another row is chosen, on a test and on
// close; passwords go into the list only enciphered. Lives in the interface thread.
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
    void ftpDone(bool error);
    // Takes the fields the user changed into the current location; a new row still lacking
    // a name or a server is dropped when removeIncomplete is true.
    void updateLocation(bool removeIncomplete);
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillFields();

    std::unique_ptr<Ui_FtpManagerClass> ui;
    FtpLocationList *m_locations = nullptr;
    FtpLocation m_current;
    int m_row = -1;
    QFtp *m_testClient = nullptr;
};

} // namespace Lumarail
