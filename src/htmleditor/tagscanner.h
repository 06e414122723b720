#pragma once

#include <QHash>
#include <QString>

namespace Lumarail {

// A scanner for the tags of an HTML page's source text: it finds tags, comments and the ends
// of raw-text elements without building a document. The page is untrusted input, so every
// operation is linear in the text (or bounded), whatever the text holds.
class TagScanner
{
public:
    // One tag of the text.
    struct Tag
    {
        int pos = -1; // the '<'; -1 when there is no tag
        int end = -1; // just after the '>'
        QString name; // upper case; empty for a comment
        bool closing = false;
        bool comment = false;
        bool selfClosing = false;

        bool isNull() const { return pos < 0; }
    };

    // Deeper nesting than this is refused: hand-made pages nest well below 100 elements, and
    // the web engine's parser and layout slow down beyond all measure on deeper ones.
    static constexpr int MaxNesting = 512;

    explicit TagScanner(const QString &text);

    const QString &text() const { return m_text; }

    // The next tag at or after from. Comments are returned only when asked for; declarations
    // and processing instructions are always passed over.
    Tag next(int from, bool comments = false) const;
    // The opening tag of an element (upper-case name), searched from offset. Raw-text content
    // and comments are passed over, so a tag written inside a script is never taken for one.
    Tag findOpening(int from, const QString &name) const;
    // Where the content of a raw-text element ends: its closing tag, or the end of the text.
    int rawTextEnd(int from, const QString &name) const;
    // Offset of the closing head tag, or -1 when the body begins first or there is none.
    int headEnd() const;
    // The deepest nesting of elements, with end tags that HTML leaves out closed where a
    // browser closes them. Counting stops just past limit.
    int nestingDepth(int limit = MaxNesting) const;

    static bool isRawText(const QString &name);
    static bool isVoid(const QString &name);

private:
    int tagEnd(int pos) const;

    QString m_text;
    // Per tag name, the offset from which findOpening() knows there is no such opening tag:
    // callers search forward, so a miss is never paid for twice.
    mutable QHash<QString, int> m_missFrom;
};

} // namespace Lumarail
