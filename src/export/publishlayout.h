#pragma once

#include "core/targetfactory.h"
#include "export/exportparams.h"

#include <QString>
#include <QVariantMap>

namespace Lumarail {

// What a run is for: the user's publishing method, or the live preview into a private folder.
enum class ExportMode { Publish, Preview };

// Where and how one run writes, decided from the publish type and the (checked) project
// settings before anything is written: one function per type, so each type's rules sit in one
// place and can be checked without running an export.
struct PublishLayout
{
    // The output target and, for archives, the archive's root.
    TargetRequest::Kind kind = TargetRequest::Kind::Folder;
    QString archiveRoot;
    // The folder the run's relative paths start from; ends in "/" (empty for the service).
    QString outputRoot;
    // The page or package the run produces (empty for targets without one).
    QString mainFile;
    // The slider's number in class and folder names.
    QString suffix;
    // Folder parameters of the run ("enginePath", "enginePathForHTML", "imagesPath",
    // "thumbPath", "tooltipsPath"), with each type's own replacements applied.
    QVariantMap folders;
    // Set when the run cannot start with these settings.
    QString error;

    // The layout of a run; previewFolder (ending in "/") is used by the preview only.
    static PublishLayout of(
        ExportMode mode, const SettingsMap &settings, const QString &previewFolder = QString());
};

} // namespace Lumarail
