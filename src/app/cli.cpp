#include "app/cli.h"

#include "app/exitcodes.h"
#include "app/insertcommand.h"
#include "app/interruptguard.h"
#include "app/serverconfirmation.h"
#include "app/sharecli.h"
#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/imageimport.h"
#include "core/publishdestination.h"
#include "core/publishtype.h"
#include "core/settingkeys.h"
#include "core/settingtext.h"
#include "export/galleryexport.h"
#include "targets/ftplocation.h"
#include "targets/secretstore.h"
#include "targets/standardtargets.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <unistd.h>

namespace Lumarail {
namespace Cli {

using namespace ExitCode;

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int usageError(const QString &message)
{
    err() << "lumarail: " << message << " (see lumarail --help)\n";
    err().flush();
    return Usage;
}

struct Options
{
    QStringList positional;
    QMap<QString, QStringList> values;
    QString error;
    bool help = false;
};

// Splits "--name VALUE" and "--name=VALUE" options from positional arguments.
Options parse(const QStringList &args, const QStringList &known)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.help = true;
            return o;
        }
        if (!arg.startsWith(QStringLiteral("--"))) {
            o.positional.append(arg);
            continue;
        }
        QString name = arg.mid(2);
        QString value;
        const int eq = name.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (i + 1 < args.size()) {
            value = args.at(++i);
        } else {
            o.error = QStringLiteral("option --%1 needs a value").arg(name);
            return o;
        }
        if (!known.contains(name)) {
            o.error = QStringLiteral("unknown option --%1").arg(name);
            return o;
        }
        o.values[name].append(value);
    }
    return o;
}

QMap<QString, QString> findSkin(const QString &folder)
{
    for (const auto &skin : Catalogue::readSkins()) {
        if (skin.value(Keys::TemplateName) == folder)
            return skin;
    }
    return {};
}

QStringList skinFolders()
{
    QStringList names;
    for (const auto &skin : Catalogue::readSkins())
        names.append(skin.value(Keys::TemplateName));
    return names;
}

// Every effect of the package, listed or not in the effect catalogue.
QStringList effectFolders()
{
    QStringList names;
    QDirIterator it(Catalogue::effectsFolder(), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (QFileInfo::exists(it.filePath() + QStringLiteral("/style.css")))
            names.append(it.fileName());
    }
    names.sort();
    return names;
}

bool effectExists(const QString &folder)
{
    if (!PublishType::isValidEffectName(folder))
        return false;
    return QFileInfo::exists(Catalogue::effectsFolder() + folder + QStringLiteral("/style.css"));
}

bool skinExists(const QString &folder)
{
    return folder.startsWith(Catalogue::skinsFolder())
        && QFileInfo::exists(folder + QStringLiteral("config.qs"));
}

int unknownSkin(const QString &name)
{
    return usageError(QStringLiteral("unknown skin: %1 (one of: %2)")
                          .arg(name, skinFolders().join(QStringLiteral(", "))));
}

int unknownEffect(const QString &name)
{
    return usageError(QStringLiteral("unknown effect: %1 (one of: %2)")
                          .arg(name, effectFolders().join(QStringLiteral(", "))));
}

// Edit distance, case-insensitive, for suggesting the key a typo meant.
int distance(const QString &a, const QString &b)
{
    const QString x = a.toLower();
    const QString y = b.toLower();
    QVector<int> row(y.size() + 1);
    for (int j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= y.size(); ++j) {
            const int above = row[j];
            row[j] = std::min(
                { row[j] + 1, row[j - 1] + 1, diagonal + (x.at(i - 1) == y.at(j - 1) ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[y.size()];
}

QString nearestKey(const QString &key, const QStringList &known)
{
    QString best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const QString &candidate : known) {
        const int d = distance(key, candidate);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

// Quotes a path for a shell only when it needs it, so suggested commands can be pasted.
QString shellQuote(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:=-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString newUsage()
{
    return QStringLiteral(
        "  lumarail new PROJECT.lumrp PICTURE_OR_FOLDER... [--skin FOLDER] [--effect FOLDER]\n"
        "               [--size WxH] [--set KEY=VALUE]...\n"
        "      Create a project from pictures (a folder adds its pictures, sorted by name),\n"
        "      apply the options to its settings and save it. `lumarail list` names the\n"
        "      skins and effects; --set takes any setting key of a new project.\n");
}

QString exportUsage()
{
    return QStringLiteral(
        "  lumarail export PROJECT.lumrp [--type file|wordpress|joomla] [--out FOLDER]\n"
        "      Export the slider (the project's own publishing type and folder unless given)\n"
        "      and print the path of the page or package it produced.\n"
        "  lumarail export PROJECT.lumrp --type ftp --ftp ftps://USER:PASSWORD@HOST:PORT/FOLDER\n"
        "               [--ftps-fingerprint SHA256:BASE64]\n"
        "      Publish to a server by FTPS (FTP with TLS), by SFTP (sftp://, the user's ssh-agent\n"
        "      and keys are tried before the password) or by plain FTP (ftp://, which sends the\n"
        "      password and every file in clear). A certificate or host key that the system\n"
        "      does not trust is accepted only with its confirmed fingerprint: given with\n"
        "      --ftps-fingerprint, or confirmed at the prompt on a terminal. A password on a\n"
        "      command line is visible to other local users: set LUMARAIL_FTP_PASSWORD instead\n"
        "      and leave it out of the URL. Without either, the password kept in the keyring\n"
        "      for that user and server (by the FTP Location Manager) is used; a project never\n"
        "      holds one. LUMARAIL_SSH_DIR names the folder with known_hosts and keys for SFTP\n"
        "      (~/.ssh by default).\n"
        "  lumarail export PROJECT.lumrp --type facebook [--service URL]\n"
        "      Publish to a sharing service (--service, else LUMARAIL_SHARE_SERVICE, else the\n"
        "      program's setting), authorising in the browser when the service asks, and\n"
        "      print the shared slider's link. LUMARAIL_SHARE_TOKEN overrides the stored token.\n");
}

QString listUsage()
{
    return QStringLiteral(
        "  lumarail list skins|effects|fonts\n"
        "      Name the skins (with their colour schemes and default font), the effects or\n"
        "      the caption fonts that projects can use.\n");
}

int commandList(const QStringList &args)
{
    if (args.size() == 1
        && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        out() << "Usage:\n" << listUsage();
        return Ok;
    }
    const QString what = args.size() == 1 ? args.first() : QString();
    if (what == QLatin1String("skins")) {
        for (const auto &skin : Catalogue::readSkins()) {
            out() << skin.value(Keys::TemplateName) << "\t" << skin.value(Keys::ImageTemplateName)
                  << "\tcolour " << skin.value(Keys::color) << "\tscheme "
                  << skin.value(Keys::TemplateColors) << "\tfont " << skin.value(Keys::TemplateFont)
                  << "\n";
        }
        return Ok;
    }
    if (what == QLatin1String("effects")) {
        QMap<QString, QString> listed;
        for (const auto &effect : Catalogue::readEffects())
            listed.insert(effect.path, effect.name);
        for (const QString &folder : effectFolders())
            out() << folder << "\t" << listed.value(folder, folder) << "\n";
        return Ok;
    }
    if (what == QLatin1String("fonts")) {
        for (const QString &font : Catalogue::fontNames(Catalogue::readFonts()))
            out() << font << "\n";
        return Ok;
    }
    return usageError(QStringLiteral("list needs one of: skins, effects, fonts"));
}

int commandNew(const QStringList &args)
{
    const Options o = parse(args,
        { QStringLiteral("skin"), QStringLiteral("effect"), QStringLiteral("size"),
            QStringLiteral("set") });
    if (o.help) {
        out() << "Usage:\n" << newUsage();
        return Ok;
    }
    if (!o.error.isEmpty())
        return usageError(o.error);
    if (o.positional.size() < 2)
        return usageError(
            QStringLiteral("new needs a project file and at least one picture or folder"));
    const QString projectPath = QFileInfo(o.positional.first()).absoluteFilePath();

    QStringList pictures;
    for (const QString &arg : o.positional.mid(1)) {
        const QFileInfo info(arg);
        if (info.isDir()) {
            pictures += ImageImport::picturesInFolder(info.absoluteFilePath());
        } else if (info.isFile()) {
            pictures.append(info.absoluteFilePath());
        } else {
            return usageError(QStringLiteral("no such picture or folder: %1").arg(arg));
        }
    }
    if (pictures.isEmpty())
        return usageError(QStringLiteral("no pictures found in the given folders"));
    if (pictures.size() > Gallery::MaxSlides)
        return usageError(QStringLiteral("%1 pictures given; a slider can have at most %2")
                              .arg(pictures.size())
                              .arg(Gallery::MaxSlides));
    // "lumarail new *.jpg" would otherwise save the project over the first photo.
    const QFileInfo projectInfo(projectPath);
    if (projectInfo.exists()) {
        const QString canonical = projectInfo.canonicalFilePath();
        for (const QString &picture : qAsConst(pictures)) {
            if (QFileInfo(picture).canonicalFilePath() == canonical)
                return usageError(
                    QStringLiteral("the project file %1 is one of the pictures").arg(projectPath));
        }
        Gallery existing;
        if (!projectInfo.isFile() || !existing.load(projectPath)
            || !existing.loadMessage().isEmpty())
            return usageError(
                QStringLiteral("%1 exists and is not a project file; choose another name")
                    .arg(projectPath));
    }

    Gallery gallery;
    gallery.reset();
    ImageImport::addPictures(gallery.images(), pictures);

    if (o.values.contains(QStringLiteral("skin"))) {
        const QString name = o.values.value(QStringLiteral("skin")).last();
        const auto skin = findSkin(name);
        if (skin.isEmpty())
            return unknownSkin(name);
        gallery.applySkin(skin);
    }
    if (o.values.contains(QStringLiteral("effect"))) {
        const QString name = o.values.value(QStringLiteral("effect")).last();
        if (!effectExists(name))
            return unknownEffect(name);
        gallery.setProperty(Keys::ImageEffect, name);
    }
    if (o.values.contains(QStringLiteral("size"))) {
        static const QRegularExpression re(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
        const QString text = o.values.value(QStringLiteral("size")).last();
        const auto m = re.match(text);
        if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0)
            return usageError(
                QStringLiteral("size must be WIDTHxHEIGHT, for example 960x540: %1").arg(text));
        gallery.setProperty(Keys::ImageWidth, m.captured(1).toInt());
        gallery.setProperty(Keys::ImageHeight, m.captured(2).toInt());
    }
    static const QRegularExpression keyRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString &assignment : o.values.value(QStringLiteral("set"))) {
        const int eq = assignment.indexOf(QLatin1Char('='));
        const QString key = assignment.left(eq);
        if (eq <= 0 || !keyRe.match(key).hasMatch())
            return usageError(QStringLiteral("--set needs KEY=VALUE: %1").arg(assignment));
        if (!gallery.settings().contains(key) && !Gallery::optionalKeys().contains(key))
            return usageError(QStringLiteral("unknown setting: %1 (did you mean %2?)")
                                  .arg(key, nearestKey(key, gallery.settings().keys())));
        const auto value = SettingText::fromText(gallery.getProperty(key), assignment.mid(eq + 1));
        if (!value)
            return usageError(QStringLiteral("%1 needs %2: %3")
                                  .arg(key,
                                      gallery.getProperty(key).type() == QVariant::Bool
                                          ? QStringLiteral("true or false")
                                          : QStringLiteral("a whole number"),
                                      assignment.mid(eq + 1)));
        if (key == Keys::ImageEffect && !effectExists(value->toString()))
            return unknownEffect(value->toString());
        gallery.setProperty(key, *value);
    }
    if (!gallery.save(projectPath)) {
        err() << "lumarail: " << gallery.errorString() << "\n";
        return Failed;
    }
    out() << projectPath << "\n";
    return Ok;
}

class Progress
{
public:
    explicit Progress(GalleryExport &run)
        : m_tty(isatty(STDERR_FILENO))
    {
        QObject::connect(&run, &GalleryExport::exportStep, [this](const QString &s) {
            m_step = s;
            m_item.clear();
            show();
        });
        QObject::connect(&run, &GalleryExport::processItem, [this](const QString &item) {
            m_item = item;
            show();
        });
        // A log (no terminal) gets one line per step and item; only the bar follows the value.
        QObject::connect(&run, &GalleryExport::exportProgress, [this](int value) {
            m_value = value;
            if (!m_tty && value == 100)
                m_item.clear(); // the closing line says the step is complete
            if (m_tty || value == 100)
                show();
        });
    }
    ~Progress()
    {
        if (m_tty && m_shown)
            err() << "\n";
        err().flush();
    }

private:
    void show()
    {
        m_shown = true;
        if (!m_tty) {
            err() << m_value << "% " << m_step
                  << (m_item.isEmpty() ? QString() : QStringLiteral(": ") + m_item) << "\n";
            err().flush();
            return;
        }
        const int width = 30;
        const int filled = qBound(0, m_value * width / 100, width);
        QString item = m_item;
        if (item.size() > 40)
            item = QStringLiteral("...") + item.right(37);
        err() << "\r[" << QString(filled, QLatin1Char('#'))
              << QString(width - filled, QLatin1Char('-')) << "] " << qSetFieldWidth(3) << m_value
              << qSetFieldWidth(0) << "% " << m_step << " " << item << "\x1b[K";
        err().flush();
    }

    bool m_tty;
    bool m_shown = false;
    int m_value = 0;
    QString m_step;
    QString m_item;
};

// One "lumarail export": the project, where it goes and what the run needs beside it.
struct ExportRequest
{
    QString projectPath;
    Gallery gallery;
    QString type;
    bool ftp = false;
    bool shared = false;
    FtpAddress server;
    bool serverGiven = false;
    QString ftpPassword;
    std::optional<ShareRun> share;
};

// The last of an option given more than once; empty when it was not given.
QString lastValue(const Options &o, const char *name)
{
    const QStringList values = o.values.value(QString::fromLatin1(name));
    return values.isEmpty() ? QString() : values.last();
}

bool has(const Options &o, const char *name)
{
    return o.values.contains(QString::fromLatin1(name));
}

// The project file; its load warnings are shown, its errors end the command.
int openProject(const Options &o, ExportRequest &r)
{
    if (o.positional.size() != 1)
        return usageError(QStringLiteral("export needs exactly one project file"));
    r.projectPath = o.positional.first();
    if (!QFileInfo(r.projectPath).isFile())
        return usageError(QStringLiteral("no such project file: %1").arg(r.projectPath));
    if (!r.gallery.load(r.projectPath))
        return usageError(
            QStringLiteral("cannot read the project: %1")
                .arg(r.gallery.errorString().replace(QLatin1Char('\n'), QLatin1Char(' '))));
    if (!r.gallery.loadMessage().isEmpty())
        return usageError(
            QStringLiteral("the project file is damaged: %1").arg(r.gallery.loadMessage()));
    for (const QString &warning : r.gallery.loadWarnings())
        err() << "lumarail: warning: " << warning << "\n";
    return Ok;
}

// The publishing method: --type, else the project's, else a folder.
int chooseType(const Options &o, ExportRequest &r)
{
    static const QStringList types = { QStringLiteral("file"), QStringLiteral("wordpress"),
        QStringLiteral("joomla"), QStringLiteral("ftp"), QStringLiteral("facebook") };
    r.type = has(o, "type") ? lastValue(o, "type")
                            : r.gallery.getProperty(Keys::PublishType).toString();
    if (has(o, "type") && !types.contains(r.type))
        return usageError(
            QStringLiteral("unknown type: %1 (file, wordpress, joomla, ftp or facebook)")
                .arg(r.type));
    if (r.type.isEmpty())
        r.type = QStringLiteral("file");
    // An export never writes into the user's own page; only the insertion splices into it.
    if (r.type == QLatin1String("page"))
        return usageError(QStringLiteral(
            "this project publishes into an existing page: use lumarail insert PROJECT PAGE "
            "--at SELECTOR (or --replace), or export it with --type file"));
    r.ftp = r.type == QLatin1String("ftp");
    r.shared = r.type == QLatin1String("facebook");
    if (has(o, "service") && !r.shared)
        return usageError(QStringLiteral("--service goes with --type facebook"));
    if (r.shared) {
        r.share.emplace(lastValue(o, "service"), err());
        if (!r.share->configurationError().isEmpty())
            return usageError(r.share->configurationError());
    }
    return Ok;
}

// --ftp and --ftps-fingerprint: the server for this run. The password goes to the run only,
// never into the project.
int readServer(const Options &o, ExportRequest &r)
{
    if (has(o, "ftps-fingerprint") && !has(o, "ftp"))
        return usageError(QStringLiteral("--ftps-fingerprint goes with --ftp"));
    // LUMARAIL_FTP_PASSWORD before the address's own; null when neither gives one.
    const QString environment = qEnvironmentVariable("LUMARAIL_FTP_PASSWORD");
    if (r.ftp && !environment.isEmpty())
        r.ftpPassword = environment;
    if (!has(o, "ftp"))
        return Ok;
    if (!r.ftp)
        return usageError(QStringLiteral("--ftp goes with --type ftp"));
    QString given;
    if (!parseFtpAddress(lastValue(o, "ftp"), &r.server, &given))
        return usageError(
            QStringLiteral("--ftp needs ftp://, ftps:// or sftp://USER:PASSWORD@HOST:PORT/FOLDER"));
    if (r.ftpPassword.isNull())
        r.ftpPassword = given;
    r.serverGiven = true;
    if (has(o, "ftps-fingerprint")) {
        r.server.fingerprint = confirmedFingerprint(lastValue(o, "ftps-fingerprint"));
        if (r.server.fingerprint.isEmpty())
            return usageError(QStringLiteral(
                "--ftps-fingerprint needs SHA256:BASE64 or 64 hexadecimal digits: %1")
                                  .arg(lastValue(o, "ftps-fingerprint")));
        if (r.server.method == FtpMethod::Plain)
            return usageError(QStringLiteral("--ftps-fingerprint goes with ftps:// or sftp://"));
    }
    return Ok;
}

// The project's publishing settings for this run: method, folder and page name.
int applyDestination(const Options &o, ExportRequest &r)
{
    if (r.serverGiven)
        r.gallery.setProperty(Keys::FtpServer, r.server.serverUrl());
    else if (r.ftp)
        r.server = FtpAddress::fromServerUrl(r.gallery.getProperty(Keys::FtpServer).toUrl());
    if (r.ftp && r.server.host.isEmpty())
        return usageError(
            QStringLiteral("an FTP export needs --ftp ftp://USER:PASSWORD@HOST:PORT/FOLDER"));
    PublishChoice choice;
    choice.type = r.type;
    choice.index = r.gallery.getProperty(Keys::PublishIndex).toString();
    choice.location = r.gallery.getProperty(Keys::PublishPath).toString();
    if (r.serverGiven)
        choice.location = r.server.folder;
    else if (has(o, "out") && !r.ftp && !r.shared)
        choice.location = QFileInfo(lastValue(o, "out")).absoluteFilePath();
    const SettingsMap to = publishDestination(choice, r.gallery.settings()).settings();
    for (auto it = to.cbegin(); it != to.cend(); ++it)
        r.gallery.setProperty(it.key(), it.value());
    if (!r.ftp && !r.shared && r.gallery.getProperty(Keys::PublishPath).toString().isEmpty())
        return usageError(
            QStringLiteral("the project names no output folder; give one, for example: "
                           "lumarail export %1 --out %2")
                .arg(shellQuote(r.projectPath),
                    shellQuote(
                        QFileInfo(r.projectPath).completeBaseName() + QStringLiteral("-site"))));
    return Ok;
}

// What the run reads from the package: the skin, the effect and at least one picture.
int checkContent(const Gallery &gallery)
{
    const QString skin = gallery.getProperty(Keys::ImageTemplate).toString();
    if (!skinExists(skin))
        return unknownSkin(skin);
    const QString effect = gallery.getProperty(Keys::ImageEffect).toString();
    if (!effectExists(effect))
        return unknownEffect(effect);
    if (gallery.images().count() == 0)
        return usageError(QStringLiteral("the project has no pictures"));
    return Ok;
}

// Before contacting the server: its fingerprint confirmed on a terminal, and the password
// kept for the account when none was given (or the one a project of an older version carries).
int prepareServer(const Options &o, ExportRequest &r)
{
    if (!r.ftp)
        return Ok;
    if (r.serverGiven && r.server.method != FtpMethod::Plain && !has(o, "ftps-fingerprint")) {
        if (!confirmServerOnTerminal(&r.server, r.ftpPassword, err())) {
            err() << "lumarail: the server was not trusted; nothing was published\n";
            return Failed;
        }
        r.gallery.setProperty(Keys::FtpServer, r.server.serverUrl());
    }
    const QUrl stored = r.gallery.getProperty(Keys::FtpServer).toUrl();
    if (r.ftpPassword.isNull() && !r.server.user.isEmpty()) {
        QString error;
        if (!storedFtpPassword(stored, &r.ftpPassword, &error))
            err() << "lumarail: warning: " << error << "\n";
    }
    return Ok;
}

int runExport(ExportRequest &r)
{
    GalleryExport run(StandardTargets::instance());
    run.setFtpPassword(r.ftpPassword);
    if (r.shared) {
        if (const int status = r.share->createSlider(r.gallery))
            return status;
        run.publishFacebook(nullptr, r.share->token(), r.share->sliderId());
    }
    bool ok;
    {
        const InterruptGuard guard(&run);
        Progress progress(run);
        ok = run.exportNow(&r.gallery);
    }
    // The project's checks ran on opening; these are the run's own (the same, for a file
    // changed in between) and are only new if opening did not report them.
    for (const QString &warning : run.warnings()) {
        if (!r.gallery.loadWarnings().contains(warning))
            err() << "lumarail: warning: " << warning << "\n";
    }
    // A cancel ends a wait for a server with a failure of that step; it is still a cancel.
    if (run.isCancelled()) {
        err() << "lumarail: export cancelled\n";
        return Interrupted;
    }
    if (!ok) {
        err() << "lumarail: " << run.errorString() << "\n";
        return Failed;
    }
    if (r.shared)
        return r.share->share(out());
    // Where the page went: on the server, or the page or package on the disk.
    if (r.ftp)
        out() << r.server
                     .displayUrl(QDir::cleanPath(QLatin1Char('/')
                         + r.gallery.getProperty(Keys::PublishPath).toString() + QLatin1Char('/')
                         + r.gallery.getProperty(Keys::PublishIndex).toString()))
                     .toString()
              << "\n";
    else
        out() << QDir::cleanPath(run.mainFile()) << "\n";
    return Ok;
}

int commandExport(const QStringList &args)
{
    const Options o = parse(args,
        { QStringLiteral("type"), QStringLiteral("out"), QStringLiteral("ftp"),
            QStringLiteral("ftps-fingerprint"), QStringLiteral("service") });
    if (o.help) {
        out() << "Usage:\n" << exportUsage();
        return Ok;
    }
    if (!o.error.isEmpty())
        return usageError(o.error);
    ExportRequest r;
    for (const auto step : { openProject, chooseType, readServer, applyDestination }) {
        if (const int status = step(o, r))
            return status;
    }
    if (const int status = checkContent(r.gallery))
        return status;
    if (const int status = prepareServer(o, r))
        return status;
    return runExport(r);
}

} // namespace

QString usage()
{
    return QStringLiteral("Usage:\n"
                          "  lumarail [PROJECT.lumrp]\n"
                          "      Start the desktop program, optionally opening a project.\n")
        + newUsage() + exportUsage() + insertUsage() + listUsage()
        + QStringLiteral(
            "  lumarail --help | --version\n"
            "  lumarail COMMAND --help\n"
            "\n"
            "Exit status: 0 success, 1 the export or save failed, 2 bad arguments, an unreadable\n"
            "project or page, or no place for the slider (nothing is changed then), 130\n"
            "interrupted (Ctrl-C cancels the export cleanly).\n"
            "Environment: LUMARAIL_EXPORT_THREADS sets the number of picture workers,\n"
            "LUMARAIL_RESOURCES_DIR the resource folder, LUMARAIL_FTP_PASSWORD the password of\n"
            "an FTP, FTPS or SFTP server, LUMARAIL_SSH_DIR the folder with known_hosts and keys\n"
            "for SFTP (~/.ssh by default).\n");
}

bool wantsCommandLine(int argc, char *argv[])
{
    if (argc < 2)
        return false;
    const QByteArray first(argv[1]);
    return first == "new" || first == "export" || first == "insert" || first == "list"
        || first == "--help" || first == "-h" || first == "--version";
}

namespace {

// The engine's diagnostics (and the platform's) would drown the one-line messages the command
// line promises; LUMARAIL_DEBUG shows them again.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg || type == QtCriticalMsg || qEnvironmentVariableIsSet("LUMARAIL_DEBUG"))
        fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int run(int argc, char *argv[])
{
    qInstallMessageHandler(quietMessages);
    // Subcommands need no display; fonts and picture encoding still need a GUI platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page insertion lays the page out with a web page object, which needs the widget
    // application (still on the offscreen platform); the other commands make do without.
    std::unique_ptr<QGuiApplication> app;
    if (qstrcmp(argv[1], "insert") == 0)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);
    applyIdentity();
    // Where no keyring answers, the user is told once where secrets are kept instead.
    SecretStore::setNoticeHandler([](const QString &text) {
        err() << "lumarail: warning: " << text << "\n";
        err().flush();
    });
    QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        out() << usage();
        return Ok;
    }
    if (command == QLatin1String("--version")) {
        out() << appName() << " " << appVersion() << "\n";
        return Ok;
    }
    if (command == QLatin1String("new"))
        return commandNew(args);
    if (command == QLatin1String("insert"))
        return commandInsert(args);
    if (command == QLatin1String("list"))
        return commandList(args);
    return commandExport(args);
}

} // namespace Cli
} // namespace Lumarail
