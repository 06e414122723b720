/*
 * The default Prompter maps each question or file chooser to a Qt standard dialog. It returns the
 * dialog's result, apart from turning buttons into an Answer and telling a cancelled password
 * apart from an empty one.
 */
#include "ui/prompter.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace Lumarail {

Prompter::~Prompter() = default;

Prompter::Answer Prompter::askYesNoCancel(QWidget *parent, const QString &text)
{
    // NoButton leaves no button preselected. Any result other than Yes or No, including closing
    // the box, becomes Cancel.
    const auto button = QMessageBox::question(parent, QString(), text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    if (button == QMessageBox::Yes)
        return Yes;
    if (button == QMessageBox::No)
        return No;
    return Cancel;
}

bool Prompter::askYes(QWidget *parent, const QString &text)
{
    // This is true only for Yes; Cancel or closing the box gives false.
    return QMessageBox::question(parent, QString(), text, QMessageBox::Yes | QMessageBox::Cancel)
        == QMessageBox::Yes;
}

void Prompter::inform(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QString(), text);
}

QString Prompter::openFile(
    QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QStringList Prompter::openFiles(
    QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString Prompter::saveFile(
    QWidget *parent, const QString &title, const QString &start, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

QString Prompter::folder(QWidget *parent, const QString &title, const QString &start)
{
    // ShowDirsOnly hides files in the chooser. A cancelled chooser gives an empty string, as the
    // file choosers above do.
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

QString Prompter::password(QWidget *parent, const QString &text)
{
    bool ok = false;
    const QString typed
        = QInputDialog::getText(parent, QString(), text, QLineEdit::Password, QString(), &ok);
    // ok is false when the user cancels, and a null string is returned. A confirmed empty entry
    // becomes a non-null empty string, so callers can tell the two apart with isNull.
    if (!ok)
        return QString();
    // An empty password is an answer too.
    return typed.isNull() ? QStringLiteral("") : typed;
}

} // namespace Lumarail
