/*
 * Declares a value holder whose main fields are set once in the constructor, while the tristimulus
 * set and the flags per mode can be changed later.
 */
#pragma once

#include "ColorUtils.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class Tristimulus;

// One fixture colour profile: name, channel configuration, default curve and IO modes.
class TintLockProfile
{
public:
    TintLockProfile(const QString &name, ColorUtils::ChannelConfiguration configuration, int defaultOnboardCurve,
                    const QList<ColorUtils::IOModeID> &ioModes, ColorUtils::IOModeID defaultIOMode,
                    ColorUtils::IOModeID defaultIOMode3toN);

    QString name() const;
    void setTristimulus(Tristimulus *tristimulus);
    Tristimulus *getTristimulus() const;
    QStringList getChannelNames() const;
    ColorUtils::ChannelConfiguration getChannelConfiguration() const;
    int getDefaultOnboardCurve() const;
    ColorUtils::IOModeID getDefaultIOModeID() const;
    ColorUtils::IOModeID getDefaultIOModeID3toN() const;
    QList<ColorUtils::IOModeID> getAvailableIOModeIDs() const;
    void setDefaultIsTintlockEnabled(ColorUtils::IOModeID mode, bool enabled);
    bool getDefaultIsTintlockEnabled(ColorUtils::IOModeID mode) const;

private:
    QString m_name;
    // Null until setTristimulus is called, so callers of getTristimulus must allow for that. Not
    // owned.
    Tristimulus *m_tristimulus = nullptr;
    ColorUtils::ChannelConfiguration m_channelConfiguration;
    int m_defaultOnboardCurve;
    ColorUtils::IOModeID m_defaultIOMode;
    // May name a mode that is absent from m_availableIOModes, because the constructor does not
    // compare them.
    ColorUtils::IOModeID m_defaultIOMode3toN;
    // Modes without an entry read as false.
    QMap<ColorUtils::IOModeID, bool> m_defaultTintlockEnabled;
    QList<ColorUtils::IOModeID> m_availableIOModes;
};
