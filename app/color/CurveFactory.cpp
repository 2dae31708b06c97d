/*
 * Creates one shared curve object per type on first use and hands it out by number. An unknown
 * number gets the linear curve. Types are also converted to and from translated display names,
 * whose table order must match the keys used in createCurves.
 */
#include "CurveFactory.h"

#include "Curve.h"
#include "GammaCurveTungsten.h"
#include "GammaCurveZQNormal.h"

#include <QCoreApplication>

CurveFactory *CurveFactory::s_instance = nullptr;

namespace {
const char *const kCurveNames[] = {
    QT_TRANSLATE_NOOP("CurveFactory", "Linear (Default)"),
    QT_TRANSLATE_NOOP("CurveFactory", "Normal (ZQ Gamma)"),
    QT_TRANSLATE_NOOP("CurveFactory", "Tungsten/Incandescent"),
};
}

CurveFactory *CurveFactory::Instance()
{
    if (!s_instance) {
        auto *factory = new CurveFactory();
        factory->createCurves();
        s_instance = factory;
    }
    return s_instance;
}

CurveFactory::~CurveFactory()
{
    qDeleteAll(m_curves);
}

void CurveFactory::createCurves()
{
    if (!m_curves.isEmpty())
        return;
    m_curves.insert(0, new Curve());
    m_curves.insert(1, new GammaCurveZQNormal());
    m_curves.insert(2, new GammaCurveTungsten());
}

Curve *CurveFactory::getCurve(int type) const
{
    Curve *curve = m_curves.value(type, nullptr);
    return curve ? curve : m_curves.value(0, nullptr);
}

QString CurveFactory::nameForCurveType(int type)
{
    if (type < 0 || type > 2)
        return QString();
    return QCoreApplication::translate("CurveFactory", kCurveNames[type]);
}

int CurveFactory::curveTypeFromName(const QString &name)
{
    // Compares translated text, so a name obtained under another language may not match.
    for (int type = 0; type <= 2; ++type) {
        if (name == nameForCurveType(type))
            return type;
    }
    return -1;
}
