#pragma once

// Position of a light and its rotation quaternion (q0..q2 vector, q3 scalar).
struct Geometry
{
    double x = 0;
    double y = 0;
    double z = 0;
    double q0 = 0;
    double q1 = 0;
    double q2 = 0;
    double q3 = 1;

    // Rotation of `degrees` about the Z axis (single precision, as QQuaternion).
    void setRotationZAxis(double degrees);
    double getRotationZAxis() const;
};
