#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace Lumarail {

using StringMapList = QList<QMap<QString, QString>>;

struct EffectEntry
{
    QString name;
    QString path;
};

// Reads what the user can choose from: the skins and effects declared by the scripts of the
// compiled-in template packages, and the caption fonts of the resource folder's font file.
// Failures go to the debug log only; the result is then empty.
namespace Catalogue {

QString templatesRoot(); // ":/templates/"
QString skinsFolder(); // ":/templates/backgnd/"
QString effectsFolder(); // ":/templates/effects/"

// One map per skin, in script order, keyed by ImageTemplateName, ImageTemplate, TemplateName,
// TemplateColors, color and TemplateFont.
StringMapList readSkins(const QString &folder = skinsFolder());
QList<EffectEntry> readEffects(const QString &folder = effectsFolder());

QString fontsFolder(); // resource folder + "/fonts"
QString fontCatalogueFile(); // fontsFolder() + "/config.qs"
// The font file parsed as JSON; empty when it cannot be read or parsed (logged).
QVariantMap readFonts(const QString &file = fontCatalogueFile());
// Font names in the order the choosers list them (code-unit order).
QStringList fontNames(const QVariantMap &fonts);
// Absolute paths of the font files the catalogue names for the desktop interface.
QStringList fontFiles(const QString &file = fontCatalogueFile());
QString effectPreviewFile(const QString &effectPath);

} // namespace Catalogue
} // namespace Lumarail
