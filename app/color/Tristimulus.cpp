/*
 * Stores a profile's X, Y and Z lists and derives a chromaticity triangle for gamut tests. The
 * setters only replace lists. calculatePolygon() has to run before inside() or closestPtOnGamut()
 * has a triangle to work with, and it reads the factory's gamut type 1 set, which may be a
 * different object from this one.
 */
#include "Tristimulus.h"

#include "TristimulusFactory.h"

#include <limits>

Tristimulus::Tristimulus(ColorUtils::TintlockProfileID id)
    : m_profileId(id)
{
}

void Tristimulus::setX(const QList<double> &x)
{
    m_x = x;
}

void Tristimulus::setY(const QList<double> &y)
{
    m_y = y;
}

void Tristimulus::setZ(const QList<double> &z)
{
    m_z = z;
}

void Tristimulus::setChannelNames(const QList<QString> &names)
{
    m_channelNames = names;
}

QList<QString> Tristimulus::getChannelNames() const
{
    return m_channelNames;
}

int Tristimulus::numChannels() const
{
    return int(m_channelNames.size());
}

void Tristimulus::calculatePolygon()
{
    m_vertices.clear();
    m_polygon.clear();
    // The triangle always comes from the gamut type 1 values of the profile.
    const Tristimulus *source = TristimulusFactory::getInstance()->getTristimulus(m_profileId, ColorUtils::RGB, 1);
    // The shortest list sets the limit, so lists of unequal length are not read past their end.
    const int count = int(qMin(source->m_x.size(), qMin(source->m_y.size(), source->m_z.size())));
    for (int i = 0; i < 3 && i < count; ++i) {
        // Dividing by X + Y + Z removes the scale: 0.4123152, 0.2126 and 0.0193273 sum to
        // 0.6442425 and give the vertex (0.64, 0.33).
        const double sum = source->m_x[i] + source->m_y[i] + source->m_z[i];
        m_vertices.append(QPointF(source->m_x[i] / sum, source->m_y[i] / sum));
    }
    m_polygon = QPolygonF(m_vertices);
}

bool Tristimulus::inside(double x, double y) const
{
    return m_polygon.containsPoint(QPointF(x, y), Qt::OddEvenFill);
}

// Returns true only for a point already inside. False means the nearest edge point was written or,
// with no vertices, that outX and outY were left untouched.
bool Tristimulus::closestPtOnGamut(double x, double y, double &outX, double &outY) const
{
    const QPointF p(x, y);
    if (m_polygon.containsPoint(p, Qt::OddEvenFill)) {
        outX = x;
        outY = y;
        return true;
    }
    const int count = int(m_vertices.size());
    double best = std::numeric_limits<double>::infinity();
    bool found = false;
    QPointF bestPoint;
    for (int i = 0; i < count; ++i) {
        const QPointF &from = m_vertices[i];
        // The edge ends at the vertex after the first one equal to this one.
        QPointF to = m_vertices[0];
        // A vertex equal to the last one closes the triangle back to vertex 0. Ruling that case
        // out first keeps j + 1 within the list.
        if (!(from == m_vertices[count - 1])) {
            for (int j = 0; j < count; ++j) {
                if (m_vertices[j] == from) {
                    to = m_vertices[j + 1];
                    break;
                }
            }
        }
        QPointF nearest;
        const double d = ColorUtils::minDistance(from, to, p, nearest);
        if (!found || d < best) {
            best = d;
            bestPoint = nearest;
            found = true;
        }
    }
    if (!found)
        return false;
    outX = bestPoint.x();
    outY = bestPoint.y();
    return false;
}
