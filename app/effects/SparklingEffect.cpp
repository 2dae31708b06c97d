#include "SparklingEffect.h"

#include "EffectRandom.h"

SparklingEffect::SparklingEffect(MapModel *model, quint64 gid)
    : Effect(model, gid)
{
}

quint32 SparklingEffect::getCycleTimeMS() const
{
    return quint32(truncate(m_cycleTime * 1000));
}

void SparklingEffect::setCycleTime(double seconds)
{
    m_cycleTime = seconds;
    reportCycleTime();
}

void SparklingEffect::restartBursts()
{
    EffectRandom::reseed();
    m_burstDelay = qint32(EffectRandom::below(EffectRandom::firstBurstSpan(m_density)));
}

void SparklingEffect::burst(int count)
{
    const qint64 n = EffectRandom::below(qint64(m_density) + 1);
    for (qint64 k = EffectRandom::burstDraws(n, count); k > 0; --k)
        m_levels[size_t(EffectRandom::below(count))] = 1000;
    m_burstDelay = qint32(EffectRandom::below(EffectRandom::burstSpan(m_cycleTime)));
}

QDomElement SparklingEffect::getDomElement(QDomDocument doc)
{
    QDomElement element = effectElement(doc);
    appendKey(doc, element, QStringLiteral("decay"), QString::number(m_decayRate));
    appendKey(doc, element, QStringLiteral("density"), QString::number(m_density));
    appendKey(doc, element, QStringLiteral("cycletime"), number(m_cycleTime));
    appendKey(doc, element, QStringLiteral("sparklecolor"), sparkleColorText());
    appendKey(doc, element, QStringLiteral("bgcolor"), bgColorText());
    appendKey(doc, element, QStringLiteral("sparkletrans"), m_sparkleTransparency ? "1" : "0");
    appendKey(doc, element, QStringLiteral("bgtrans"), m_bgTransparency ? "1" : "0");
    return element;
}

void SparklingEffect::load(QDomElement *element)
{
    loadKeys(element);
}

void SparklingEffect::readKey(int key, const QString &value)
{
    switch (key) {
    case 61:
        m_decayRate = readSignedBits(value, 10);
        break;
    case 62:
        m_density = readSignedBits(value, 10);
        break;
    case 64:
        m_sparkleTransparency = readFlag(value);
        break;
    case 66:
        m_bgTransparency = readFlag(value);
        break;
    default:
        break;
    }
}
