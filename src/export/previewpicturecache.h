#pragma once

#include "export/exportparams.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Lumarail {

struct RenderSettings;

// Remembers which slide pictures the preview folder already holds, so a refresh renders only
// the stale ones. A picture's file name follows its slide: it is made from what identifies the
// source picture (location, file size and time, rotation), so reordering or retitling slides
// keeps every name, and two slides with the same file name never swap pictures. What the
// rendering makes of a source (sizes, quality, fill, fitting, watermark) is remembered per
// name; a change there makes the picture stale under the same name. Used by the preview
// exporter's thread, one run at a time.
class PreviewPictureCache
{
public:
    // One file name per slide, in slide order.
    QStringList names(const QList<SlideSnapshot> &slides) const;
    // The indexes of the slides whose pictures must be rendered for these settings: never
    // rendered, rendered with other settings, or missing from the folders. A name shared by
    // two slides (the same picture twice) is rendered once.
    QList<int> stale(const QStringList &names, const RenderSettings &settings,
        const QString &imagesDir, const QString &tooltipsDir) const;
    // The pictures of these names are now in the folders, made with these settings.
    void markRendered(const QStringList &names, const RenderSettings &settings);
    // The pictures of these names may be half written (a cancelled or failed run).
    void forget(const QStringList &names);
    void clear() { m_rendered.clear(); }

    // Everything in the settings that shapes a picture, as one comparable text.
    static QString settingsKey(const RenderSettings &settings);

private:
    QHash<QString, QString> m_rendered; // file name -> settings key it was rendered with
};

} // namespace Lumarail
