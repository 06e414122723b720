// Feeds arbitrary bytes to the splice planner as a page to save: components taken from the
// tags the scanner finds, the new markup put before one of them. Planning must never crash,
// hang or read outside the text, a refused plan must say why, and what the edits leave must
// stay byte for byte as it was.
#include "htmleditor/pagesource.h"
#include "htmleditor/spliceplanner.h"
#include "htmleditor/tagscanner.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Lumarail::PageSource;
    using Lumarail::SplicePlanner;
    using Lumarail::TagScanner;
    if (size < 1)
        return 0;
    // The first byte picks the plan, the rest is the page.
    const uint8_t choice = data[0];
    PageSource source;
    if (!source.loadBytes(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1))))
        return 0;
    const QString &text = source.text();
    const TagScanner scanner(text);
    const QStringList files { QStringLiteral("page_files/lumr_engine1"),
        QStringLiteral("page_files/lumr_images1") };

    SplicePlanner planner(source);
    planner.setLibraryScripts({ QStringLiteral("\\bjquery(?:\\.min)?\\.js") });
    // Every (choice % 4 + 1)th element from its opening tag to the next tag goes, and the new
    // markup goes before the first tag (or at the end of a page without one).
    int from = 0;
    int n = 0;
    int first = -1;
    for (int tags = 0; tags < 64; ++tags) {
        const TagScanner::Tag t = scanner.next(from, (choice & 16) != 0);
        if (t.isNull())
            break;
        if (first < 0)
            first = t.pos;
        const TagScanner::Tag after = scanner.next(t.end, false);
        const int end = after.isNull() ? t.end : after.pos;
        if (++n % (choice % 4 + 1) == 0) {
            planner.remove({ t.pos, end, files });
        }
        from = end;
    }
    const int at = (choice & 32) ? first : int(text.size());
    if (at >= 0)
        planner.insert(at, QStringLiteral("<div id=\"lumr1\">\u00e9\n</div>\n"),
            QStringLiteral("<link href=\"page_files/lumr_engine1/s.css\">\n"));
    // Out-of-range plans are refused, not carried out.
    if (choice & 64)
        planner.remove({ int(text.size()), int(text.size()) + 1 + (choice & 3), files });

    QList<PageSource::Edit> edits;
    const bool planned = planner.plan(&edits);
    check(planned != !planner.errorString().isEmpty());
    check((choice & 64) == 0 || !planned);
    for (const PageSource::Edit &e : qAsConst(edits))
        check(e.start >= 0 && e.start <= e.end && e.end <= text.size());
    QByteArray out;
    check(planner.apply(&out) == planned);
    if (!planned)
        return 0;
    // Whatever comes before the first change stays as it was.
    int firstEdit = int(text.size());
    for (const PageSource::Edit &e : qAsConst(edits))
        firstEdit = qMin(firstEdit, e.start);
    const QByteArray kept = source.bytes().left(source.byteOffset(firstEdit));
    check(out.startsWith(kept));
    return 0;
}
