/*
 * Converts between the enum's step codes and degrees, and turns the stored angle by one step while
 * keeping it between 0 and 359.
 */
#include "core/rotate.h"

namespace Lumarail {

int Rotate::toAngle(int step)
{
    switch (step) {
    case Rotate90:
        return 90;
    case Rotate180:
        return 180;
    case Rotate270:
        return 270;
    default:
        return 0;
    }
}

Rotate::RotateAngle Rotate::fromAngle(int degrees)
{
    switch (degrees) {
    case 90:
        return Rotate90;
    case 180:
        return Rotate180;
    case 270:
        return Rotate270;
    default:
        return RotateNone;
    }
}

void Rotate::rotateCW(int step)
{
    m_angle += toAngle(step);
    // Example: 270 + 180 = 450, which becomes 90.
    if (m_angle >= 360)
        m_angle %= 360;
}

void Rotate::rotateCCW(int step)
{
    m_angle -= toAngle(step);
    // Example: 0 - 90 = -90, then -90 % 360 + 360 = 270.
    if (m_angle < 0)
        m_angle = m_angle % 360 + 360;
}

} // namespace Lumarail
