#pragma once

#include "export/filter.h"

#include <memory>

class QScriptEngine;

namespace Lumarail {

// Applies the template language to text, in an engine of its own whose globals are the
// variables given to setVars.
class TemplateFilter final : public Filter
{
public:
    TemplateFilter();
    ~TemplateFilter() override;

    void setVars(const QMap<QString, QVariant> &vars);
    bool process(const FileContext &ctx, QVariant &data) override;

private:
    std::unique_ptr<QScriptEngine> m_engine;
};

} // namespace Lumarail
