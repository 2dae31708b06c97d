#pragma once

#include "ColorUtils.h"

#include <QMap>

class QIODevice;
class Tristimulus;

// Owns every tristimulus set: the built-in table overlaid by "FixtureProfiles.xml".
class TristimulusFactory
{
public:
    static TristimulusFactory *getInstance();
    static void requestDelete(TristimulusFactory *factory);

    Tristimulus *getTristimulus(ColorUtils::TintlockProfileID id, ColorUtils::ChannelConfiguration configuration,
                                int gamutType);

private:
    TristimulusFactory();
    ~TristimulusFactory();
    TristimulusFactory(const TristimulusFactory &) = delete;
    TristimulusFactory &operator=(const TristimulusFactory &) = delete;

    void populate();
    // Reads a profiles document over the current sets; false when the reader stopped.
    bool parseXML(QIODevice *device);

    static TristimulusFactory *s_instance;
    QMap<ColorUtils::TintlockProfileID, Tristimulus *> m_sets[2];
};
