// Feeds arbitrary bytes to the page reader and its tag scanner, as a page to insert a slider
// into: they must never crash, hang or read outside the text, and every tag they report must
// lie inside it.
#include "htmleditor/pagesource.h"
#include "htmleditor/tagscanner.h"

#include <QStringList>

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
    using Lumarail::TagScanner;
    PageSource source;
    if (!source.loadBytes(QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    const QString &text = source.text();
    const int n = text.size();
    // Character offsets map to byte offsets in order, inside the bytes.
    int last = 0;
    for (int i = 0; i <= n; i += 1 + n / 64) {
        const int b = source.byteOffset(i);
        check(b >= last && b <= source.bytes().size());
        last = b;
    }

    const TagScanner scanner(text);
    int from = 0;
    int tags = 0;
    for (;;) {
        const TagScanner::Tag t = scanner.next(from, true);
        if (t.isNull())
            break;
        check(t.pos >= from && t.pos < t.end && t.end <= n);
        check(t.comment || !t.name.isEmpty());
        from = t.end;
        if (!t.comment && !t.closing && TagScanner::isRawText(t.name)) {
            const int end = scanner.rawTextEnd(t.end, t.name);
            check(end >= t.end && end <= n);
            from = end;
        }
        if (++tags % 8 == 0) {
            const TagScanner::Tag open = scanner.findOpening(t.pos, QStringLiteral("DIV"));
            check(open.isNull() || (open.pos >= t.pos && open.name == QLatin1String("DIV")));
        }
    }
    const int head = scanner.headEnd();
    check(head >= -1 && head < n);
    const int depth = scanner.nestingDepth(TagScanner::MaxNesting);
    check(depth >= 0 && depth <= TagScanner::MaxNesting + 1);

    // Splicing into the page at the places the scanner found keeps the bytes around them.
    const TagScanner::Tag first = scanner.next(0, false);
    if (!first.isNull()) {
        const QByteArray out = source.apply({ { first.pos, first.end, QString() },
            { first.pos, first.pos, QStringLiteral("<div class=\"lumrow1\">\u00e9</div>") } });
        check(out.startsWith(source.bytes().left(source.byteOffset(first.pos))));
        check(out.endsWith(source.bytes().mid(source.byteOffset(first.end))));
    }
    return 0;
}
