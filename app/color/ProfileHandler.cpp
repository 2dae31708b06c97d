/*
 * Collects channel values from the XML attributes of one profile at a time and writes them into
 * the factory's tristimulus sets when the profile closes. startElement resets and fills the
 * buffers, and endElement validates them before it touches a set, so a rejected profile changes
 * nothing. Profiles accepted earlier in the same document stay applied.
 */
#include "ProfileHandler.h"

#include "Tristimulus.h"
#include "TristimulusFactory.h"

#include <QDebug>

namespace {

int readInt(const QXmlAttributes &attributes, const QString &name)
{
    // A missing or malformed number reads as 0, so a Profile without an index counts as profile 0.
    bool ok = false;
    const int value = attributes.value(name).toInt(&ok);
    return ok ? value : 0;
}

double readDouble(const QXmlAttributes &attributes, const QString &name)
{
    bool ok = false;
    const double value = attributes.value(name).toDouble(&ok);
    return ok ? value : 0.0;
}

void applyTriples(Tristimulus *set, const QList<QList<double>> &triples, const QList<QString> &names)
{
    // Turns one row per channel into one list per component; each triple must hold three values.
    QList<double> x, y, z;
    for (const QList<double> &t : triples) {
        x.append(t[0]);
        y.append(t[1]);
        z.append(t[2]);
    }
    set->setX(x);
    set->setY(y);
    set->setZ(z);
    set->setChannelNames(names);
}

} // namespace

ProfileHandler::ProfileHandler(TristimulusFactory *factory)
    : m_factory(factory)
{
}

ProfileHandler::~ProfileHandler() = default;

bool ProfileHandler::startElement(const QString &, const QString &, const QString &qName,
                                  const QXmlAttributes &attributes)
{
    if (qName == QLatin1String("Profile")) {
        m_channelTriples.clear();
        m_xnTriples.clear();
        m_channelNames.clear();
        m_profileIndex = readInt(attributes, QStringLiteral("index"));
        m_inProfile = true;
        m_profileValid = true;
    } else if (qName == QLatin1String("Channel")) {
        if (!m_inProfile)
            return true; // dropped: belongs to no profile
        const int index = readInt(attributes, QStringLiteral("index"));
        // Channels come in index order; anything else makes the profile invalid.
        if (index != m_channelTriples.size()) {
            // The flag holds until the next Profile starts. Indexes 0 and 2 fail at the 2, because
            // one channel has been stored and 1 is expected.
            m_profileValid = false;
            return true;
        }
        m_channelTriples.append({readDouble(attributes, QStringLiteral("X")),
                                 readDouble(attributes, QStringLiteral("Y")),
                                 readDouble(attributes, QStringLiteral("Z"))});
        // Presence is tested through index() because readDouble cannot tell a missing attribute
        // from a 0.
        if (attributes.index(QStringLiteral("Xn")) >= 0 && attributes.index(QStringLiteral("Yn")) >= 0
            && attributes.index(QStringLiteral("Zn")) >= 0) {
            m_xnTriples.append({readDouble(attributes, QStringLiteral("Xn")),
                                readDouble(attributes, QStringLiteral("Yn")),
                                readDouble(attributes, QStringLiteral("Zn"))});
        }
        m_channelNames.append(attributes.value(QStringLiteral("name")));
    }
    return true;
}

bool ProfileHandler::endElement(const QString &, const QString &, const QString &qName)
{
    if (qName != QLatin1String("Profile"))
        return true;
    m_inProfile = false;
    // Xn values come for all channels or for none: four channels with three Xn triples are
    // rejected, since the triples would no longer line up with the names.
    const bool partialXn = !m_xnTriples.isEmpty() && m_xnTriples.size() != m_channelTriples.size();
    if (m_profileIndex < -1 || m_profileIndex > 55 || !m_profileValid || m_channelTriples.size() < 3 || partialXn) {
        qDebug() << "invalid profile definition";
        return false;
    }
    const auto id = ColorUtils::TintlockProfileID(m_profileIndex);
    const auto configuration = ColorUtils::nChannelConfigurationForTintlockProfileID(id);
    Tristimulus *set0 = m_factory->getTristimulus(id, configuration, 0);
    applyTriples(set0, m_channelTriples, m_channelNames);
    Tristimulus *set1 = m_factory->getTristimulus(id, configuration, 1);
    // Without Xn values, set1 keeps the values it already has.
    if (!m_xnTriples.isEmpty())
        applyTriples(set1, m_xnTriples, m_channelNames);
    // Both triangles from the gamut type 1 values now in force.
    set0->calculatePolygon();
    set1->calculatePolygon();
    return true;
}

bool ProfileHandler::characters(const QString &)
{
    return true;
}

QString ProfileHandler::errorString() const
{
    return QString();
}

bool ProfileHandler::fatalError(const QXmlParseException &)
{
    return true;
}
