#pragma once

#include "ui_aboutdlg.h"

#include <QDialog>

namespace Lumarail {

// The program's name, version and maker, with a link to the maker's page.
class AboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDlg(QWidget *parent = nullptr);

    Ui::AboutDlgClass ui;

public slots:
    void companyClicked();
};

} // namespace Lumarail
