/*
 * Converts between an angle in degrees about Z and the stored quaternion, whose scalar part sits
 * last, in q3.
 */
#include "Geometry.h"

#include <QQuaternion>
#include <QVector3D>

void Geometry::setRotationZAxis(double degrees)
{
    const QQuaternion q = QQuaternion::fromEulerAngles(0.0f, 0.0f, float(degrees));
    q0 = q.x();
    q1 = q.y();
    q2 = q.z();
    q3 = q.scalar();
}

double Geometry::getRotationZAxis() const
{
    // QQuaternion's constructor takes the scalar first, so q3 leads.
    const QQuaternion q{float(q3), float(q0), float(q1), float(q2)};
    return double(q.toEulerAngles().z());
}
