#pragma once

#include "export/filter.h"

#include <memory>

class QScriptEngine;

namespace Lumarail {

// Applies the template language to text, in an engine whose globals are the variables given
// to setVars. Filters of one run may share an engine: each template runs as a function of its
// own, so its declarations stay its own (a global it assigns without "var" is seen by the
// templates after it); making an engine and its globals costs more than most templates.
class TemplateFilter final : public Filter
{
public:
    TemplateFilter();
    explicit TemplateFilter(std::shared_ptr<QScriptEngine> engine);
    ~TemplateFilter() override;

    void setVars(const QMap<QString, QVariant> &vars);
    // Gives the templates include(name): the value of the script file name (letters, digits,
    // "_" and "-" in "/"-separated parts, ending in ".qs") under root, the template package's
    // folder. Pieces of markup that several templates share live in such files.
    void setIncludeRoot(const QString &root);
    bool process(const FileContext &ctx, QVariant &data) override;

    std::shared_ptr<QScriptEngine> engine() const { return m_engine; }

private:
    std::shared_ptr<QScriptEngine> m_engine;
};

} // namespace Lumarail
