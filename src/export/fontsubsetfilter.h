#pragma once

#include "export/filter.h"

#include <QByteArray>
#include <QString>

namespace Lumarail {

// Turns a TrueType or OpenType font into a WOFF2 font that holds only the glyphs a text needs,
// so a slider serves its caption font itself in a few kilobytes.
class FontSubsetFilter final : public Filter
{
public:
    explicit FontSubsetFilter(const QString &text);

    bool binary() const override { return true; }
    // data: the font file's bytes in, the WOFF2 bytes out.
    bool process(const FileContext &ctx, QVariant &data) override;

    // The code points kept for a text: its characters in either case and decomposed (so that
    // upper-case styling and dropped accents still find their glyphs), plus the space.
    static QVector<uint> codePoints(const QString &text);
    // Empty on failure, with the reason in *error.
    static QByteArray subset(
        const QByteArray &font, const QVector<uint> &codePoints, QString *error);
    static QByteArray toWoff2(const QByteArray &font, QString *error);

private:
    QString m_text;
};

} // namespace Lumarail
