#include "app/cli.h"

#include "app/insertcommand.h"
#include "app/sharecli.h"
#include "core/appinfo.h"
#include "core/catalogue.h"
#include "core/gallery.h"
#include "core/imageimport.h"
#include "core/publishtype.h"
#include "core/settingtext.h"
#include "export/galleryexport.h"
#include "net/fingerprint.h"
#include "targets/ftplocation.h"
#include "targets/ftptarget.h"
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
#include <QUrlQuery>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>
#include <unistd.h>

namespace Lumarail {
namespace Cli {

namespace {

// Exit statuses.
constexpr int Ok = 0;
constexpr int Failed = 1;
constexpr int Usage = 2;
constexpr int Interrupted = 130;

GalleryExport *g_running = nullptr;

void onInterrupt(int)
{
    // Only sets the run's atomic cancel flag: safe inside a signal handler.
    if (g_running)
        g_running->cancel();
}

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
        if (skin.value(QStringLiteral("TemplateName")) == folder)
            return skin;
    }
    return {};
}

QStringList skinFolders()
{
    QStringList names;
    for (const auto &skin : Catalogue::readSkins())
        names.append(skin.value(QStringLiteral("TemplateName")));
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
            out() << skin.value(QStringLiteral("TemplateName")) << "\t"
                  << skin.value(QStringLiteral("ImageTemplateName")) << "\tcolour "
                  << skin.value(QStringLiteral("color")) << "\tscheme "
                  << skin.value(QStringLiteral("TemplateColors")) << "\tfont "
                  << skin.value(QStringLiteral("TemplateFont")) << "\n";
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
        gallery.setProperty(QStringLiteral("ImageEffect"), name);
    }
    if (o.values.contains(QStringLiteral("size"))) {
        static const QRegularExpression re(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
        const QString text = o.values.value(QStringLiteral("size")).last();
        const auto m = re.match(text);
        if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0)
            return usageError(
                QStringLiteral("size must be WIDTHxHEIGHT, for example 960x540: %1").arg(text));
        gallery.setProperty(QStringLiteral("ImageWidth"), m.captured(1).toInt());
        gallery.setProperty(QStringLiteral("ImageHeight"), m.captured(2).toInt());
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
        if (key == QLatin1String("ImageEffect") && !effectExists(value->toString()))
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

// On a terminal, a server whose certificate or host key nobody has confirmed yet is shown to
// the user, who may trust it for this run. Returns false when the user declined.
bool confirmOnTerminal(QUrl &url, const QString &folder)
{
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO))
        return true; // the run fails with the fingerprint in its message
    const FtpCheck check = checkFtpLocation(url, folder);
    if (check.unconfirmedFingerprint.isEmpty())
        return true;
    err() << "lumarail: " << check.error << "\n"
          << "Fingerprint: " << check.unconfirmedFingerprint << "\n"
          << "Trust this server for this export? Compare the fingerprint with the one its "
             "owner gave you. [y/N] ";
    err().flush();
    char answer[16] = {};
    if (!fgets(answer, sizeof answer, stdin) || (answer[0] != 'y' && answer[0] != 'Y'))
        return false;
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("fingerprint"));
    query.addQueryItem(QStringLiteral("fingerprint"),
        QString::fromLatin1(QUrl::toPercentEncoding(check.unconfirmedFingerprint)));
    url.setQuery(query);
    return true;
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
    if (o.positional.size() != 1)
        return usageError(QStringLiteral("export needs exactly one project file"));
    const QString projectPath = o.positional.first();
    if (!QFileInfo(projectPath).isFile())
        return usageError(QStringLiteral("no such project file: %1").arg(projectPath));

    Gallery gallery;
    if (!gallery.load(projectPath))
        return usageError(
            QStringLiteral("cannot read the project: %1")
                .arg(gallery.errorString().replace(QLatin1Char('\n'), QLatin1Char(' '))));
    if (!gallery.loadMessage().isEmpty())
        return usageError(
            QStringLiteral("the project file is damaged: %1").arg(gallery.loadMessage()));
    for (const QString &warning : gallery.loadWarnings())
        err() << "lumarail: warning: " << warning << "\n";

    if (o.values.contains(QStringLiteral("type"))) {
        const QString type = o.values.value(QStringLiteral("type")).last();
        static const QStringList types = { QStringLiteral("file"), QStringLiteral("wordpress"),
            QStringLiteral("joomla"), QStringLiteral("ftp"), QStringLiteral("facebook") };
        if (!types.contains(type))
            return usageError(
                QStringLiteral("unknown type: %1 (file, wordpress, joomla, ftp or facebook)")
                    .arg(type));
        gallery.setProperty(QStringLiteral("PublishType"), type);
    }
    if (gallery.getProperty(QStringLiteral("PublishType")).toString().isEmpty())
        gallery.setProperty(QStringLiteral("PublishType"), QStringLiteral("file"));
    const QString publishType = gallery.getProperty(QStringLiteral("PublishType")).toString();
    // An export never writes into the user's own page; only the insertion splices into it.
    if (publishType == QLatin1String("page"))
        return usageError(QStringLiteral(
            "this project publishes into an existing page: use lumarail insert PROJECT PAGE "
            "--at SELECTOR (or --replace), or export it with --type file"));
    // A module's page is its folder's index.html, which the module manifest lists; the
    // properties dialog sets the same name for this type.
    gallery.setProperty(QStringLiteral("PublishIndex"),
        PublishType::pageNameFor(
            publishType, gallery.getProperty(QStringLiteral("PublishIndex")).toString()));
    const bool ftp
        = gallery.getProperty(QStringLiteral("PublishType")).toString() == QLatin1String("ftp");
    const bool shared = gallery.getProperty(QStringLiteral("PublishType")).toString()
        == QLatin1String("facebook");
    if (o.values.contains(QStringLiteral("service")) && !shared)
        return usageError(QStringLiteral("--service goes with --type facebook"));
    ShareRun share(o.values.value(QStringLiteral("service")).value(0), err());
    if (shared && !share.configurationError().isEmpty())
        return usageError(share.configurationError());
    const QString envPassword = qEnvironmentVariable("LUMARAIL_FTP_PASSWORD");
    QString ftpPassword;
    if (o.values.contains(QStringLiteral("ftp"))) {
        if (!ftp)
            return usageError(QStringLiteral("--ftp goes with --type ftp"));
        QUrl url(o.values.value(QStringLiteral("ftp")).last(), QUrl::StrictMode);
        static const QStringList schemes
            = { QStringLiteral("ftp"), QStringLiteral("ftps"), QStringLiteral("sftp") };
        if (!url.isValid() || !schemes.contains(url.scheme()) || url.host().isEmpty()
            || url.hasQuery() || url.hasFragment())
            return usageError(QStringLiteral(
                "--ftp needs ftp://, ftps:// or sftp://USER:PASSWORD@HOST:PORT/FOLDER"));
        const FtpMethod method = ftpMethodOf(url);
        if (o.values.contains(QStringLiteral("ftps-fingerprint"))) {
            const QString given = o.values.value(QStringLiteral("ftps-fingerprint")).last();
            const QByteArray digest = parseFingerprint(given);
            if (digest.isEmpty())
                return usageError(QStringLiteral(
                    "--ftps-fingerprint needs SHA256:BASE64 or 64 hexadecimal digits: %1")
                                      .arg(given));
            if (method == FtpMethod::Plain)
                return usageError(
                    QStringLiteral("--ftps-fingerprint goes with ftps:// or sftp://"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("fingerprint"),
                QString::fromLatin1(QUrl::toPercentEncoding(formatFingerprint(digest))));
            url.setQuery(query);
        }
        const QString password
            = envPassword.isEmpty() ? url.password(QUrl::FullyDecoded) : envPassword;
        const QString folder = url.path(QUrl::FullyDecoded);
        url.setPath(QString());
        if (method != FtpMethod::Plain && !o.values.contains(QStringLiteral("ftps-fingerprint"))) {
            QUrl plain = url;
            plain.setPassword(password, QUrl::DecodedMode);
            if (!confirmOnTerminal(plain, folder)) {
                err() << "lumarail: the server was not trusted; nothing was published\n";
                return Failed;
            }
            url.setQuery(plain.query(QUrl::FullyEncoded), QUrl::StrictMode);
        }
        // The password goes to the run only, never into the project.
        url.setPassword(QString());
        gallery.setProperty(QStringLiteral("FtpServer"), url);
        gallery.setProperty(
            QStringLiteral("PublishPath"), folder.isEmpty() ? QStringLiteral("/") : folder);
        ftpPassword = password.isEmpty() ? QString() : password;
    } else if (ftp && !envPassword.isEmpty()) {
        ftpPassword = envPassword;
    }
    if (o.values.contains(QStringLiteral("ftps-fingerprint"))
        && !o.values.contains(QStringLiteral("ftp")))
        return usageError(QStringLiteral("--ftps-fingerprint goes with --ftp"));
    if (ftp && gallery.getProperty(QStringLiteral("FtpServer")).toUrl().host().isEmpty())
        return usageError(
            QStringLiteral("an FTP export needs --ftp ftp://USER:PASSWORD@HOST:PORT/FOLDER"));
    // Else the password kept for the account, or the one a project of an older version carries.
    const QUrl server = gallery.getProperty(QStringLiteral("FtpServer")).toUrl();
    if (ftp && ftpPassword.isNull() && !server.userName().isEmpty()) {
        QString error;
        if (!storedFtpPassword(server, &ftpPassword, &error))
            err() << "lumarail: warning: " << error << "\n";
    }
    if (o.values.contains(QStringLiteral("out")) && !ftp && !shared)
        gallery.setProperty(QStringLiteral("PublishPath"),
            QFileInfo(o.values.value(QStringLiteral("out")).last()).absoluteFilePath());
    if (!ftp && !shared && gallery.getProperty(QStringLiteral("PublishPath")).toString().isEmpty())
        return usageError(
            QStringLiteral("the project names no output folder; give one, for example: "
                           "lumarail export %1 --out %2")
                .arg(shellQuote(projectPath),
                    shellQuote(
                        QFileInfo(projectPath).completeBaseName() + QStringLiteral("-site"))));

    const QString skin = gallery.getProperty(QStringLiteral("ImageTemplate")).toString();
    if (!skinExists(skin))
        return unknownSkin(skin);
    const QString effect = gallery.getProperty(QStringLiteral("ImageEffect")).toString();
    if (!effectExists(effect))
        return unknownEffect(effect);
    if (gallery.images().count() == 0)
        return usageError(QStringLiteral("the project has no pictures"));

    GalleryExport run(StandardTargets::instance());
    run.setFtpPassword(ftpPassword);
    if (shared) {
        if (const int status = share.createSlider(gallery))
            return status;
        run.publishFacebook(nullptr, share.token(), share.sliderId());
    }
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    g_running = &run;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    bool ok;
    {
        Progress progress(run);
        ok = run.exportNow(&gallery);
    }
    g_running = nullptr;
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // The project's checks ran on opening; these are the run's own (the same, for a file
    // changed in between) and are only new if opening did not report them.
    for (const QString &warning : run.warnings()) {
        if (!gallery.loadWarnings().contains(warning))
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
    if (shared)
        return share.share(out());
    if (ftp) {
        QUrl where = gallery.getProperty(QStringLiteral("FtpServer")).toUrl();
        where.setPassword(QString());
        where.setQuery(QString());
        if (where.scheme().isEmpty())
            where.setScheme(QStringLiteral("ftp"));
        where.setPath(QDir::cleanPath(QLatin1Char('/')
            + gallery.getProperty(QStringLiteral("PublishPath")).toString() + QLatin1Char('/')
            + gallery.getProperty(QStringLiteral("PublishIndex")).toString()));
        out() << where.toString() << "\n";
        return Ok;
    }
    out() << QDir::cleanPath(run.mainFile()) << "\n";
    return Ok;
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
