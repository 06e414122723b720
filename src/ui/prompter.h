#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace Lumarail {

// The questions and file choosers of the window. The controllers ask through this, so that
// tests can answer in place of a user; the default asks with the standard dialogs.
class Prompter
{
public:
    enum Answer { Yes, No, Cancel };

    virtual ~Prompter();

    // A question with Yes, No and Cancel (closing the box is Cancel).
    virtual Answer askYesNoCancel(QWidget *parent, const QString &text);
    // A question with Yes and Cancel; true for Yes.
    virtual bool askYes(QWidget *parent, const QString &text);
    virtual void inform(QWidget *parent, const QString &text);
    virtual QString openFile(
        QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    virtual QStringList openFiles(
        QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    virtual QString saveFile(
        QWidget *parent, const QString &title, const QString &start, const QString &filter);
    virtual QString folder(QWidget *parent, const QString &title, const QString &start);
    // A password, not shown as typed; a null string when the user cancels.
    virtual QString password(QWidget *parent, const QString &text);
};

} // namespace Lumarail
