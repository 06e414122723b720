/*
 * Keeps a slide's rotation in degrees. The enum values are step codes that toAngle and fromAngle
 * convert.
 */
#pragma once

namespace Lumarail {

// A slide's rotation: 0, 90, 180 or 270 degrees clockwise.
class Rotate
{
public:
    enum RotateAngle { RotateNone = 0, Rotate90 = 1, Rotate180 = 2, Rotate270 = 3 };

    Rotate() = default;

    static int toAngle(int step);
    static RotateAngle fromAngle(int degrees);

    void rotateCW(int step);
    void rotateCCW(int step);

    int angle() const { return m_angle; }
    // Any value other than 90, 180 or 270 becomes 0. For example, 45 and 360 both give 0.
    void setAngle(int degrees) { m_angle = toAngle(fromAngle(degrees)); }

    bool operator==(const Rotate &other) const { return m_angle == other.m_angle; }
    bool operator!=(const Rotate &other) const { return m_angle != other.m_angle; }

private:
    int m_angle = 0;
};

} // namespace Lumarail
