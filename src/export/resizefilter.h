#pragma once

#include "export/filter.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace Lumarail {

// Nine-part scaling: corners keep their size, edges stretch along one axis, the centre along
// both. margins holds left, top, right and bottom in its four coordinates.
QImage scaled(const QImage &image, const QSize &size, const QRect &margins);

class ResizeFilter final : public Filter
{
public:
    ResizeFilter(int width, int height, const QRect &margins);

    bool process(const FileContext &ctx, QVariant &data) override;

private:
    QVariantMap m_options; // width, height, margins
};

} // namespace Lumarail
