#pragma once

#include "ui/prompter.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QStringList>

// Answers the window's questions from queues instead of a user, and records what was asked.
class ScriptedPrompter : public Lumarail::Prompter
{
public:
    QList<Answer> answers; // askYesNoCancel; Cancel when empty
    QList<bool> yes; // askYes; false when empty
    QStringList paths; // openFile, saveFile and folder; empty when none left
    QList<QStringList> pathLists; // openFiles
    QStringList questions;
    QStringList informs;
    QStringList starts; // the start folder or file each chooser was given
    QStringList passwords; // password; an empty password when none left
    QStringList passwordQuestions;

    Answer askYesNoCancel(QWidget *, const QString &text) override
    {
        questions.append(text);
        return answers.isEmpty() ? Cancel : answers.takeFirst();
    }
    bool askYes(QWidget *, const QString &text) override
    {
        questions.append(text);
        return !yes.isEmpty() && yes.takeFirst();
    }
    void inform(QWidget *, const QString &text) override { informs.append(text); }
    QString openFile(QWidget *, const QString &, const QString &folder, const QString &) override
    {
        starts.append(folder);
        return next();
    }
    QStringList openFiles(
        QWidget *, const QString &, const QString &folder, const QString &) override
    {
        starts.append(folder);
        return pathLists.isEmpty() ? QStringList() : pathLists.takeFirst();
    }
    QString saveFile(QWidget *, const QString &, const QString &start, const QString &) override
    {
        starts.append(start);
        return next();
    }
    QString folder(QWidget *, const QString &, const QString &start) override
    {
        starts.append(start);
        return next();
    }
    QString password(QWidget *, const QString &text) override
    {
        passwordQuestions.append(text);
        return passwords.isEmpty() ? QStringLiteral("") : passwords.takeFirst();
    }

private:
    QString next() { return paths.isEmpty() ? QString() : paths.takeFirst(); }
};

// Small photographs with a distinct colour each, written into a folder for a test.
inline QStringList makePictures(const QDir &dir, int count,
    const QString &prefix = QStringLiteral("pic"), const QSize &size = QSize(240, 160))
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        QPainter painter(&image);
        painter.setBrush(QColor::fromHsv((i * 37 + 180) % 360, 200, 120));
        painter.drawEllipse(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2));
        painter.end();
        const QString path
            = dir.filePath(QStringLiteral("%1%2.jpg").arg(prefix).arg(i, 2, 10, QLatin1Char('0')));
        image.save(path, "JPG");
        paths.append(path);
    }
    return paths;
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}
