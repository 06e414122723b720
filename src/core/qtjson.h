#pragma once

#include <QString>
#include <QVariant>

namespace Lumarail {

// A small, lenient JSON reader: objects become QVariantMap, arrays QVariantList, numbers
// without "." 64-bit integers (signed when they start with "-"), numbers with "." doubles.
// Stray commas are accepted and text after the first value is ignored. Stateless.
namespace QtJson {

enum Token {
    TokenNone = 0,
    TokenCurlyOpen = 1,
    TokenCurlyClose = 2,
    TokenSquaredOpen = 3,
    TokenSquaredClose = 4,
    TokenColon = 5,
    TokenComma = 6,
    TokenString = 7,
    TokenNumber = 8,
    TokenTrue = 9,
    TokenFalse = 10,
    TokenNull = 11
};

// Nesting deeper than this fails the parse instead of exhausting the stack.
constexpr int MaxDepth = 512;

QVariant parse(const QString &json);
QVariant parse(const QString &json, bool &success);

QVariant parseValue(const QString &json, int &index, bool &success, int depth = 0);
QVariant parseString(const QString &json, int &index, bool &success);
int nextToken(const QString &json, int &index);
void eatWhitespace(const QString &json, int &index);

} // namespace QtJson
} // namespace Lumarail
