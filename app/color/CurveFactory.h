/*
 * Declares a singleton whose private constructor and destructor keep other code from creating or
 * deleting it.
 */
#pragma once

#include <QMap>
#include <QString>

class Curve;

// Hands out the dimming curves by type: 0 linear, 1 normal, 2 tungsten.
class CurveFactory
{
public:
    static CurveFactory *Instance();

    void createCurves();
    Curve *getCurve(int type) const;
    static QString nameForCurveType(int type);
    static int curveTypeFromName(const QString &name);

private:
    CurveFactory() = default;
    ~CurveFactory();
    CurveFactory(const CurveFactory &) = delete;
    CurveFactory &operator=(const CurveFactory &) = delete;

    static CurveFactory *s_instance;
    // Owned here; callers of getCurve must not delete what they receive.
    QMap<int, Curve *> m_curves;
};
