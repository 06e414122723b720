#pragma once

#include "export/filter.h"

namespace Lumarail {

// Plain "$name$" substitution: the filter's own values first, then the export parameters, then
// the destination table; then "$rel#name$" links relative to the file being written.
class ReplaceFilter final : public Filter
{
public:
    explicit ReplaceFilter(const QMap<QString, QVariant> &params = {});

    bool process(const FileContext &ctx, QVariant &data) override;

private:
    QMap<QString, QVariant> m_params;
};

} // namespace Lumarail
