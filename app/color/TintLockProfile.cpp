/*
 * Holds the settings of one profile and hands them back as they were given. The constructor fixes
 * the name, configuration, curve and IO modes without checking that the default modes are in the
 * list. The tristimulus set and the flags per mode are filled in afterwards through setters.
 */
#include "TintLockProfile.h"

#include "Tristimulus.h"

TintLockProfile::TintLockProfile(const QString &name, ColorUtils::ChannelConfiguration configuration,
                                 int defaultOnboardCurve, const QList<ColorUtils::IOModeID> &ioModes,
                                 ColorUtils::IOModeID defaultIOMode, ColorUtils::IOModeID defaultIOMode3toN)
    : m_name(name)
    , m_channelConfiguration(configuration)
    , m_defaultOnboardCurve(defaultOnboardCurve)
    , m_defaultIOMode(defaultIOMode)
    , m_defaultIOMode3toN(defaultIOMode3toN)
    , m_availableIOModes(ioModes)
{
}

QString TintLockProfile::name() const
{
    return m_name;
}

void TintLockProfile::setTristimulus(Tristimulus *tristimulus)
{
    // Replaces the pointer without deleting the previous set; the profile owns neither.
    m_tristimulus = tristimulus;
}

Tristimulus *TintLockProfile::getTristimulus() const
{
    return m_tristimulus;
}

QStringList TintLockProfile::getChannelNames() const
{
    // The names come from the attached set, so the list is empty until there is one.
    return m_tristimulus ? QStringList(m_tristimulus->getChannelNames()) : QStringList();
}

ColorUtils::ChannelConfiguration TintLockProfile::getChannelConfiguration() const
{
    return m_channelConfiguration;
}

int TintLockProfile::getDefaultOnboardCurve() const
{
    return m_defaultOnboardCurve;
}

ColorUtils::IOModeID TintLockProfile::getDefaultIOModeID() const
{
    return m_defaultIOMode;
}

ColorUtils::IOModeID TintLockProfile::getDefaultIOModeID3toN() const
{
    return m_defaultIOMode3toN;
}

QList<ColorUtils::IOModeID> TintLockProfile::getAvailableIOModeIDs() const
{
    return m_availableIOModes;
}

void TintLockProfile::setDefaultIsTintlockEnabled(ColorUtils::IOModeID mode, bool enabled)
{
    m_defaultTintlockEnabled.insert(mode, enabled);
}

bool TintLockProfile::getDefaultIsTintlockEnabled(ColorUtils::IOModeID mode) const
{
    // A mode that was never given a flag counts as disabled.
    return m_defaultTintlockEnabled.value(mode, false);
}
