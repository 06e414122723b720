/*
 * Parses JSON by recursive descent. Each function takes the text, an index passed by reference
 * that it moves past what it consumed, and a success flag that it clears on error. parseValue
 * chooses a branch from the next token. Objects and arrays call parseValue again at one level
 * deeper, so MaxDepth bounds the recursion. On failure, callers get an empty container or an
 * invalid QVariant.
 */
#include "core/qtjson.h"

#include <QVariantList>
#include <QVariantMap>

namespace Lumarail {
namespace QtJson {

namespace {

int lookAhead(const QString &json, int index)
{
    // The index is a copy, so the token is only peeked at and the caller's position stays put.
    return nextToken(json, index);
}

QVariant parseObject(const QString &json, int &index, bool &success, int depth)
{
    QVariantMap map;
    nextToken(json, index); // "{"
    for (;;) {
        const int token = lookAhead(json, index);
        if (token == TokenNone) {
            success = false;
            return QVariantMap();
        }
        // Commas are skipped wherever they appear, so `{,"a":1,,}` is accepted, and so are two
        // members with no comma between them.
        if (token == TokenComma) {
            nextToken(json, index);
            continue;
        }
        if (token == TokenCurlyClose) {
            nextToken(json, index);
            return map;
        }
        const QString name = parseString(json, index, success).toString();
        if (!success)
            return QVariantMap();
        if (nextToken(json, index) != TokenColon) {
            success = false;
            return QVariantMap();
        }
        const QVariant value = parseValue(json, index, success, depth + 1);
        if (!success)
            return QVariantMap();
        // A repeated key keeps its last value.
        map.insert(name, value);
    }
}

QVariant parseArray(const QString &json, int &index, bool &success, int depth)
{
    QVariantList list;
    nextToken(json, index); // "["
    for (;;) {
        const int token = lookAhead(json, index);
        if (token == TokenNone) {
            success = false;
            return QVariantList();
        }
        if (token == TokenComma) {
            nextToken(json, index);
            continue;
        }
        if (token == TokenSquaredClose) {
            nextToken(json, index);
            return list;
        }
        const QVariant value = parseValue(json, index, success, depth + 1);
        if (!success)
            return QVariantList();
        list.append(value);
    }
}

QVariant parseNumber(const QString &json, int &index)
{
    eatWhitespace(json, index);
    static const QString numberChars = QStringLiteral("0123456789+-.eE");
    const int start = index;
    while (index < json.size() && numberChars.contains(json.at(index)))
        ++index;
    const QString number = json.mid(start, index - start);
    // "3.5" gives a double. "-12" gives the signed value -12. "12" gives the unsigned value 12.
    if (number.contains(QLatin1Char('.'))) {
        bool ok = false;
        const double value = number.toDouble(&ok);
        return ok ? value : 0.0;
    }
    bool ok = false;
    if (number.startsWith(QLatin1Char('-'))) {
        const qlonglong value = number.toLongLong(&ok);
        return ok ? value : qlonglong(0);
    }
    const qulonglong value = number.toULongLong(&ok);
    return ok ? value : qulonglong(0);
}

} // namespace

QVariant parse(const QString &json)
{
    bool success = true;
    return parse(json, success);
}

QVariant parse(const QString &json, bool &success)
{
    success = true;
    // A null string gives an invalid value with success still true. An empty string reaches
    // TokenNone in parseValue and fails.
    if (json.isNull())
        return QVariant();
    int index = 0;
    return parseValue(json, index, success);
}

QVariant parseValue(const QString &json, int &index, bool &success, int depth)
{
    // Fails at depth 513, before another level of recursion begins.
    if (depth > MaxDepth) {
        success = false;
        return QVariant();
    }
    switch (lookAhead(json, index)) {
    case TokenCurlyOpen:
        return parseObject(json, index, success, depth);
    case TokenSquaredOpen:
        return parseArray(json, index, success, depth);
    case TokenString:
        return parseString(json, index, success);
    case TokenNumber:
        // lookAhead did not advance the index, so parseNumber starts at the "-" or the first
        // digit.
        return parseNumber(json, index);
    case TokenTrue:
        nextToken(json, index);
        return true;
    case TokenFalse:
        nextToken(json, index);
        return false;
    case TokenNull:
        nextToken(json, index);
        return QVariant();
    default:
        success = false;
        return QVariant();
    }
}

QVariant parseString(const QString &json, int &index, bool &success)
{
    QString s;
    eatWhitespace(json, index);
    // Callers reach this point with the index on the quote, because only lookAhead saw it.
    ++index; // the opening quote, whatever it is
    const int size = json.size();
    while (index < size) {
        const QChar c = json.at(index++);
        if (c == QLatin1Char('"'))
            return s;
        if (c != QLatin1Char('\\')) {
            s.append(c);
            continue;
        }
        if (index >= size)
            break;
        const QChar escaped = json.at(index++);
        switch (escaped.unicode()) {
        case '"':
        case '/':
        case '\\':
            s.append(escaped);
            break;
        case 'b':
            s.append(QChar(0x08));
            break;
        case 'f':
            s.append(QChar(0x0C));
            break;
        case 'n':
            s.append(QChar(0x0A));
            break;
        case 'r':
            s.append(QChar(0x0D));
            break;
        case 't':
            s.append(QChar(0x09));
            break;
        case 'u': {
            if (size - index < 4) {
                success = false;
                return QVariant();
            }
            bool ok = false;
            // Takes exactly four hex digits. Digits that fail to parse give U+0000. The two halves
            // of a surrogate pair are appended one by one and form one character in the UTF-16
            // string.
            const ushort unit = json.mid(index, 4).toUShort(&ok, 16);
            s.append(QChar(ok ? unit : ushort(0)));
            index += 4;
            break;
        }
        default:
            // For example, "\q" adds nothing to the string.
            break; // unknown escapes are dropped
        }
    }
    // The string ran out before a closing quote.
    success = false;
    return QVariant();
}

int nextToken(const QString &json, int &index)
{
    eatWhitespace(json, index);
    if (index >= json.size())
        return TokenNone;
    const QChar c = json.at(index);
    ++index;
    switch (c.unicode()) {
    case '{':
        return TokenCurlyOpen;
    case '}':
        return TokenCurlyClose;
    case '[':
        return TokenSquaredOpen;
    case ']':
        return TokenSquaredClose;
    case ':':
        return TokenColon;
    case ',':
        return TokenComma;
    case '"':
        return TokenString;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return TokenNumber;
    default:
        break;
    }
    // Steps back over the character so that the words are compared from their start. Only the
    // prefix is checked, so "trueX" gives TokenTrue and leaves "X".
    --index;
    const int remaining = json.size() - index;
    if (remaining >= 4 && json.midRef(index, 4) == QLatin1String("true")) {
        index += 4;
        return TokenTrue;
    }
    if (remaining >= 5 && json.midRef(index, 5) == QLatin1String("false")) {
        index += 5;
        return TokenFalse;
    }
    if (remaining >= 4 && json.midRef(index, 4) == QLatin1String("null")) {
        index += 4;
        return TokenNull;
    }
    return TokenNone;
}

void eatWhitespace(const QString &json, int &index)
{
    const int size = json.size();
    while (index < size) {
        const ushort c = json.at(index).unicode();
        // Only these four ASCII characters count as whitespace.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        ++index;
    }
}

} // namespace QtJson
} // namespace Lumarail
