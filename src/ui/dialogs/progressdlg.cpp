#include "ui/dialogs/progressdlg.h"

namespace Lumarail {

ProgressDlg::ProgressDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    ui.setupUi(this);
}

void ProgressDlg::progress(int done, int total)
{
    // A run without items has nothing to divide; show it as complete rather than crash.
    if (total <= 0) {
        ui.progressBar->setValue(ui.progressBar->maximum());
        return;
    }
    const int span = ui.progressBar->maximum() - ui.progressBar->minimum();
    ui.progressBar->setValue(int(qint64(done) * span / total) + ui.progressBar->minimum());
}

} // namespace Lumarail
