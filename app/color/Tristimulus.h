/*
 * Holds XYZ lists matched by index, beside a triangle that calculatePolygon() derives and that the
 * gamut queries read as last computed.
 */
#pragma once

#include "ColorUtils.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QString>

// Per-channel CIE XYZ values of one profile for one gamut type, with the
// triangle of its first three channels.
class Tristimulus
{
public:
    explicit Tristimulus(ColorUtils::TintlockProfileID id);

    // Writing through these references changes the values in place and leaves m_vertices and
    // m_polygon as they were.
    QList<double> &getX() { return m_x; }
    QList<double> &getY() { return m_y; }
    QList<double> &getZ() { return m_z; }
    const QList<double> &getX() const { return m_x; }
    const QList<double> &getY() const { return m_y; }
    const QList<double> &getZ() const { return m_z; }
    void setX(const QList<double> &x);
    void setY(const QList<double> &y);
    void setZ(const QList<double> &z);
    void setChannelNames(const QList<QString> &names);
    QList<QString> getChannelNames() const;
    // Counts the names, not the XYZ values: a set with one name and three values reports 1.
    int numChannels() const;
    ColorUtils::TintlockProfileID profileId() const { return m_profileId; }

    void calculatePolygon();
    bool inside(double x, double y) const;
    bool closestPtOnGamut(double x, double y, double &outX, double &outY) const;
    const QList<QPointF> &vertices() const { return m_vertices; }

private:
    QList<double> m_x;
    QList<double> m_y;
    QList<double> m_z;
    QList<QPointF> m_vertices;
    QPolygonF m_polygon;
    ColorUtils::TintlockProfileID m_profileId;
    QList<QString> m_channelNames;
};
