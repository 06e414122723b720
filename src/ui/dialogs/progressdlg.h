#pragma once

#include "ui_progressdlg.h"

#include <QDialog>

namespace Lumarail {

// Progress of a long run started from the window (missing thumbnails, an export). The window
// wires the labels, the bar and the cancel button to the running job.
class ProgressDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressDlg(QWidget *parent = nullptr);

    Ui::ProgressDlgClass ui;

public slots:
    void progress(int done, int total);
};

} // namespace Lumarail
