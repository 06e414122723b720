/*
 * Implements the insert subcommand: it parses the options, checks the project and the page, finds
 * where the slider goes, exports the slider next to the page, then saves the page with the
 * export's body and head. Control runs from parseInsert through the Gallery load checks to
 * PageEditor, which opens the page and either places a new slider at a selector's match or marks
 * an old slider for replacement, all before any file is written. The GalleryExport then runs under
 * an InterruptGuard, and editor.save is reached only after a successful export. Folders the export
 * will create are recorded beforehand, so cleanUp can take them away after a cancel, a failed
 * export or a failed save.
 */
#include "app/insertcommand.h"

#include "app/exitcodes.h"
#include "app/interruptguard.h"
#include "core/gallery.h"
#include "core/settingkeys.h"
#include "export/galleryexport.h"
#include "htmleditor/pageeditor.h"
#include "htmleditor/pageinsertion.h"
#include "targets/standardtargets.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace Lumarail {
namespace Cli {

using namespace ExitCode;

namespace {

// Prints one "lumarail: ..." line on standard error, adding the --help pointer only for Usage
// errors, and returns code so that callers can write "return fail(...)".
int fail(int code, const QString &message)
{
    QTextStream err(stderr);
    err << "lumarail: " << message;
    if (code == Usage)
        err << " (see lumarail --help)";
    err << "\n";
    return code;
}

// replaceNumber stays -1 for a bare --replace, which means the first slider. placements counts the
// placement flags so that a second one can be rejected, while placement keeps the last one seen.
struct InsertOptions
{
    QStringList positional;
    QString selector;
    bool at = false;
    bool replace = false;
    int replaceNumber = -1;
    PageEditor::Placement placement = PageEditor::After;
    int placements = 0;
    QString error;
};

// Stops at the first unknown or malformed option with error set; otherwise the combination is
// checked after the loop, so only the first problem is reported.
InsertOptions parseInsert(const QStringList &args)
{
    InsertOptions o;
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (arg == QLatin1String("--at")) {
            if (i + 1 >= args.size()) {
                o.error = QStringLiteral("--at needs a CSS selector");
                return o;
            }
            o.at = true;
            o.selector = args.at(++i);
        } else if (arg.startsWith(QLatin1String("--at="))) {
            o.at = true;
            o.selector = arg.mid(5);
        } else if (arg == QLatin1String("--replace")) {
            o.replace = true;
            bool ok = false;
            // A following argument that parses as a non-negative integer is taken as N. In
            // "--replace a.lumrp p.html", toInt fails on "a.lumrp", so it stays a positional
            // argument; with no next argument ok stays false.
            const int n = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
            if (ok && n >= 0) {
                o.replaceNumber = n;
                ++i;
            }
        } else if (arg.startsWith(QLatin1String("--replace="))) {
            bool ok = false;
            o.replace = true;
            // "--replace=" with nothing after it fails toInt and is reported, unlike a bare
            // --replace.
            o.replaceNumber = arg.mid(10).toInt(&ok);
            if (!ok || o.replaceNumber < 0) {
                o.error = QStringLiteral("--replace takes a slider number: %1").arg(arg.mid(10));
                return o;
            }
        } else if (arg == QLatin1String("--before") || arg == QLatin1String("--after")
            || arg == QLatin1String("--start") || arg == QLatin1String("--end")) {
            ++o.placements;
            o.placement = arg == QLatin1String("--before") ? PageEditor::Before
                : arg == QLatin1String("--after")          ? PageEditor::After
                : arg == QLatin1String("--start")          ? PageEditor::Start
                                                           : PageEditor::End;
        } else if (arg.startsWith(QLatin1String("--"))) {
            o.error = QStringLiteral("unknown option %1").arg(arg);
            return o;
        } else {
            o.positional.append(arg);
        }
    }
    if (o.positional.size() != 2)
        o.error = QStringLiteral("insert needs a project file and a page");
    else if (o.at == o.replace)
        o.error = QStringLiteral("insert needs either --at SELECTOR or --replace [N]");
    else if (o.placements > 1)
        o.error = QStringLiteral("give only one of --before, --after, --start and --end");
    else if (o.placements > 0 && o.replace)
        o.error = QStringLiteral("--replace puts the slider where the old one stood; "
                                 "--before, --after, --start and --end go with --at");
    else if (o.at && o.selector.trimmed().isEmpty())
        o.error = QStringLiteral("--at needs a CSS selector");
    return o;
}

// Returns words that fit the sentence "a slider cannot go %1 the element".
QString placementName(PageEditor::Placement placement)
{
    switch (placement) {
    case PageEditor::Before:
        return QStringLiteral("before");
    case PageEditor::After:
        return QStringLiteral("after");
    case PageEditor::Start:
        return QStringLiteral("at the start of");
    case PageEditor::End:
        break;
    }
    return QStringLiteral("at the end of");
}

} // namespace

QString insertUsage()
{
    return QStringLiteral(
        "  lumarail insert PROJECT.lumrp PAGE.html --at CSS_SELECTOR\n"
        "               [--before|--after|--start|--end]\n"
        "  lumarail insert PROJECT.lumrp PAGE.html --replace [N]\n"
        "      Export the slider into PAGE_files/ next to the page and put it into the page:\n"
        "      --at places it relative to the first element the selector matches (after it\n"
        "      unless told otherwise); --replace puts it where this program's slider number N\n"
        "      stood (the first one without N) and removes the old one with its files.\n"
        "      The old page is kept as PAGE.html.bak; the page path is printed.\n");
}

int commandInsert(const QStringList &args)
{
    // Help is checked before parsing because parseInsert would reject --help as an unknown option.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        QTextStream(stdout) << "Usage:\n" << insertUsage();
        return Ok;
    }
    const InsertOptions o = parseInsert(args);
    if (!o.error.isEmpty())
        return fail(Usage, o.error);
    const QString projectPath = o.positional.at(0);
    // The page path is made absolute because the files folder is derived from it and it is printed
    // at the end.
    const QString pagePath = QFileInfo(o.positional.at(1)).absoluteFilePath();
    if (!QFileInfo(projectPath).isFile())
        return fail(Usage, QStringLiteral("no such project file: %1").arg(projectPath));
    const QString nameProblem = PageInsertion::pageNameProblem(pagePath);
    if (!nameProblem.isEmpty())
        return fail(Usage, nameProblem);
    Gallery gallery;
    if (!gallery.load(projectPath))
        return fail(Usage,
            QStringLiteral("cannot read the project: %1")
                .arg(gallery.errorString().replace(QLatin1Char('\n'), QLatin1Char(' '))));
    if (!gallery.loadMessage().isEmpty())
        return fail(
            Usage, QStringLiteral("the project file is damaged: %1").arg(gallery.loadMessage()));
    if (gallery.images().count() == 0)
        return fail(Usage, QStringLiteral("the project has no pictures"));

    PageEditor editor;
    editor.setKind(QStringLiteral("LumaRail"));
    if (!editor.openAndWait(pagePath))
        return fail(Usage,
            QStringLiteral("cannot read the page: %1")
                .arg(editor.errorString().replace(QLatin1Char('\n'), QLatin1Char(' '))));

    // Find the place before anything is written, so a bad request changes nothing.
    if (o.at) {
        // A negative mark means the selector matched nothing in the page's body.
        const int mark = editor.markForSelector(o.selector);
        if (mark < 0)
            return fail(Usage,
                QStringLiteral("the selector matches no element of the page's body: %1")
                    .arg(o.selector));
        // A negative result means a slider cannot stand in that placement relative to the matched
        // element.
        if (editor.insert(mark, o.placement) < 0)
            return fail(Usage,
                QStringLiteral("a slider cannot go %1 the element %2 that \"%3\" matches")
                    .arg(placementName(o.placement), editor.node(mark)->tag.toLower(), o.selector));
    } else {
        const QList<int> sliders = editor.components();
        int old = -1;
        // Takes the first slider when no number was given, else the first whose number matches. An
        // empty suffix reads as 0, and so does a suffix that is not a number, so "--replace 0" can
        // match either.
        for (int mark : sliders) {
            const QString suffix = editor.node(mark)->suffix;
            const int number = suffix.isEmpty() ? 0 : suffix.toInt();
            if (o.replaceNumber < 0 || number == o.replaceNumber) {
                old = mark;
                break;
            }
        }
        if (old < 0)
            return fail(Usage,
                o.replaceNumber < 0
                    ? QStringLiteral("the page has no slider to replace")
                    : QStringLiteral("the page has no slider number %1").arg(o.replaceNumber));
        if (editor.replace(old) < 0)
            return fail(Usage,
                editor.errorString().isEmpty()
                    ? QStringLiteral("the slider's place in the page is unknown")
                    : editor.errorString() + QStringLiteral(" The page is unchanged."));
    }

    // The new slider's folders, so a failed run can take away what it began.
    const QVariantMap settings = PageInsertion::exportSettings(pagePath, editor.newNumber());
    // The page's folder plus the editor's base name and "_files"; for base name index in /site
    // this is /site/index_files.
    const QString filesFolder = QFileInfo(pagePath).absolutePath() + QLatin1Char('/')
        + editor.baseName() + QStringLiteral("_files");
    // Remembered so that cleanUp removes the files folder only if this run created it; rmdir also
    // leaves it in place if it is not empty.
    const bool hadFilesFolder = QFileInfo::exists(filesFolder);
    QStringList newFolders;
    // Only the four folders that do not exist yet are listed, so cleanUp never deletes folders
    // from earlier sliders.
    for (const char *name : { "lumr_engine", "lumr_images", "lumr_tooltips", "lumr_thumb" }) {
        const QString folder = filesFolder + QLatin1Char('/') + QLatin1String(name)
            + settings.value(Keys::GallerySuffix).toString();
        if (!QFileInfo::exists(folder))
            newFolders.append(folder);
    }
    const auto cleanUp = [&] {
        for (const QString &folder : qAsConst(newFolders))
            QDir(folder).removeRecursively();
        if (!hadFilesFolder)
            QDir().rmdir(filesFolder);
    };

    GalleryExport run(StandardTargets::instance());
    run.setSettingOverrides(settings);
    bool ok;
    {
        // The guard's scope ends right after the export, so the default signal handlers are back
        // before cleanup and saving.
        const InterruptGuard guard(&run);
        ok = run.exportNow(&gallery);
    }
    // A run that was cancelled but also failed falls through to the failure branch and exits with
    // Failed, not Interrupted.
    if (run.isCancelled() && !run.isFailed()) {
        cleanUp();
        return fail(Interrupted, QStringLiteral("insert cancelled; the page is unchanged"));
    }
    if (!ok) {
        cleanUp();
        return fail(Failed, run.errorString() + QStringLiteral(" (the page is unchanged)"));
    }
    // A nonzero result means the page was not saved, so the exported folders are removed.
    if (editor.save(run.body(), run.head()) != 0) {
        cleanUp();
        return fail(Failed, editor.errorString().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    for (const QString &kept : editor.keptFiles())
        QTextStream(stderr) << "lumarail: warning: " << kept << "\n";
    // Standard output carries only the cleaned page path, for scripts to use.
    QTextStream(stdout) << QDir::cleanPath(pagePath) << "\n";
    return Ok;
}

} // namespace Cli
} // namespace Lumarail
