#pragma once

#include "core/publishtype.h"

#include <QString>
#include <QVariant>

namespace Lumarail {

// What the user chose for one publishing: the method and the place, as the properties
// dialog, the command line or "Save HTML" were given it. Texts are taken as they are meant:
// trimmed, with "/" separators.
struct PublishChoice
{
    // "file", "ftp", "page", "joomla", "wordpress" or "facebook".
    QString type;
    // The folder ("file", "joomla", "wordpress", the remote one for "ftp") or the page to
    // insert into ("page"); unused for "facebook".
    QString location;
    // The page name typed for "file"; "index.html" when empty.
    QString index;
    // Used where location is empty and the method needs a local folder; may be empty, so
    // that the caller can ask for one.
    QString defaultFolder;
    // The slider's number for `GallerySuffix`; 0 leaves the project's.
    int sliderNumber = 0;
};

// Where a publishing goes: the settings the method writes. A null value is one the method
// leaves as the project has it.
struct PublishDestination
{
    QString type; // `PublishType`
    QVariant path; // `PublishPath`
    QVariant index; // `PublishIndex`
    QVariant fileName; // `PublishFileName`
    QVariant suffix; // `GallerySuffix`

    // The keys above with a value, ready to be set in the project.
    SettingsMap settings() const;
};

// The destination of a choice; current is the project's settings (for "page" without a file
// name, the current `PublishIndex` stays). A local folder is stored without a trailing "/"
// (the root stays "/"); the remote folder is stored as given, as the server reads it.
PublishDestination publishDestination(const PublishChoice &choice, const SettingsMap &current);

// The file to show after a successful publishing when the project asks for it (`PublishPreview`):
// the instruction page beside a folder's page, or the page the slider went into. Empty for
// methods that have nothing local to show.
QString publishedPreviewFile(const SettingsMap &settings);

// The folder offered when the user has not chosen one: the application's folder among the
// user's documents.
QString defaultPublishFolder();

} // namespace Lumarail
