#pragma once

#include "core/imageitem.h"

namespace Lumarail {

// A slide whose picture is a file on the local disk.
class LocalImage final : public ImageItem
{
public:
    explicit LocalImage(const QString &path);

    void createThumb(const QSize &size) override;
    QImage getImage() const override;
    QString getName() const override;
    // The file path, also when the location was given as a "file://" URL.
    QString filePath() const;
};

} // namespace Lumarail
