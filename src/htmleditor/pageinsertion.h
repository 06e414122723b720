#pragma once

#include <QVariantMap>

namespace Lumarail {

// What an export needs to put a slider into an existing page: the slider's files go into the
// page's own "<page>_files" folder, named with the slider's number, and the run leaves the page
// itself alone (the wizard or the insert command splices the markup in afterwards).
//
// A window publishing into a page does, in this order:
//     HtmlInserter wizard(this);
//     int number = -1;
//     if (wizard.pagePreInsert(QStringLiteral("LumaRail"), page, &number) == -1) return;
//     if (number < 0) { wizard.savePage(QString(), QString()); return; }
//     run.setSettingOverrides(PageInsertion::exportSettings(page, number));
//     ... run the export ...; on success wizard.savePage(run.body(), run.head());
namespace PageInsertion {

QVariantMap exportSettings(const QString &pagePath, int number);

// Why a page cannot take a slider by its name, or an empty string. The slider's addresses
// start with the page's base name ("home_files/..."), so the name must be usable in them as it
// is: no quotes, angle brackets, ampersands, "#", "?", "%", backslashes or control characters.
QString pageNameProblem(const QString &pagePath);

} // namespace PageInsertion
} // namespace Lumarail
