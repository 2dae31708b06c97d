/*
 * Builds one TintLockProfile per row of a constant table and serves them by id from a shared
 * instance created on first use. The first instance() call stores the factory, then
 * populateProfileMap creates each profile, sets its default flags, puts it in the map and attaches
 * its tristimulus set. getProfile looks ids up in that map and falls back to the generic RGB
 * profile. The factory owns the profiles but not the tristimulus sets.
 */
#include "TintlockProfileFactory.h"

#include "TintLockProfile.h"
#include "TristimulusFactory.h"

#include <QCoreApplication>
#include <initializer_list>

TintlockProfileFactory *TintlockProfileFactory::m_instance = nullptr;

namespace {

struct ProfileRow
{
    // Must be unique: a second row with the same id would replace the first profile in the map
    // without deleting it.
    int id;
    // Source text marked for translation under the context "QObject"; populateProfileMap must use
    // the same context for the lookup to match.
    const char *name;
    // Cast unchecked to ChannelConfiguration, so the numbers must follow that enum.
    int configuration;
    int curve;
    // Only refers to its numbers. They live as long as the static table here, whereas a list
    // assigned from a temporary would dangle.
    std::initializer_list<int> ioModes;
    int defaultIOMode;
    // Need not be in ioModes: the row with id 23 offers only mode 1 but has 0 here.
    int defaultIOMode3toN;
    // Modes whose flag starts enabled. A mode listed here but not in ioModes has no effect.
    std::initializer_list<int> consistencyOn;
};

// Model names are this product line's own neutral family names.
const ProfileRow kProfileRows[] = {
    {0, QT_TRANSLATE_NOOP("QObject", "Generic RGB"), 1, 0, {0}, 0, 0, {}},
    {1, QT_TRANSLATE_NOOP("QObject", "Aurel Flood RGBAW"), 2, 1, {0, 7, 3}, 7, 7, {0, 7}},
    {2, QT_TRANSLATE_NOOP("QObject", "Aurel Flood RGBMW"), 5, 1, {0, 8, 4}, 8, 8, {0, 8, 4}},
    {3, QT_TRANSLATE_NOOP("QObject", "Generic RGBW"), 3, 0, {2}, 2, 0, {}},
    {4, QT_TRANSLATE_NOOP("QObject", "Single Channel"), 4, 0, {9}, 9, 9, {}},
    {5, QT_TRANSLATE_NOOP("QObject", "Brisa Linear RGBA"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {6, QT_TRANSLATE_NOOP("QObject", "Brisa Linear RGBW"), 3, 1, {0, 6, 2}, 2, 6, {0, 6, 2}},
    {7, QT_TRANSLATE_NOOP("QObject", "Brisa Linear RGB"), 1, 1, {0}, 0, 0, {0}},
    {8, QT_TRANSLATE_NOOP("QObject", "Celo Cove RGBA"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {9, QT_TRANSLATE_NOOP("QObject", "Celo Cove RGBW"), 3, 1, {0, 6, 2}, 2, 6, {0, 6, 2}},
    {10, QT_TRANSLATE_NOOP("QObject", "Celo Cove RGB"), 1, 1, {0}, 0, 0, {0}},
    {11, QT_TRANSLATE_NOOP("QObject", "Dorin Wash RGBA"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {12, QT_TRANSLATE_NOOP("QObject", "Dorin Wash RGBW"), 3, 1, {0, 6, 2}, 2, 6, {0, 6, 2}},
    {13, QT_TRANSLATE_NOOP("QObject", "Dorin Wash Velura"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
    {14, QT_TRANSLATE_NOOP("QObject", "Elm Graze RGBA"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {15, QT_TRANSLATE_NOOP("QObject", "Elm Graze RGBW"), 3, 1, {0, 6, 2}, 2, 6, {0, 6, 2}},
    {16, QT_TRANSLATE_NOOP("QObject", "Elm Graze Velura"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
    {17, QT_TRANSLATE_NOOP("QObject", "Fenn Spot RGB"), 1, 1, {0}, 0, 0, {0}},
    {18, QT_TRANSLATE_NOOP("QObject", "Fenn Spot RGBA"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {19, QT_TRANSLATE_NOOP("QObject", "Fenn Spot RGBW"), 3, 1, {0, 6, 2}, 2, 6, {0, 6, 2}},
    {20, QT_TRANSLATE_NOOP("QObject", "Fenn Spot Velura"), 3, 1, {0, 10, 11}, 10, 10, {0, 10, 11}},
    {21, QT_TRANSLATE_NOOP("QObject", "Gale Strip RGBA"), 6, 1, {12, 14}, 14, 12, {}},
    {22, QT_TRANSLATE_NOOP("QObject", "Gale Strip RGBW"), 3, 1, {13, 15}, 15, 13, {}},
    {23, QT_TRANSLATE_NOOP("QObject", "Generic RGBA"), 6, 0, {1}, 1, 0, {}},
    {24, QT_TRANSLATE_NOOP("QObject", "Generic RGBAW"), 2, 0, {3}, 3, 0, {}},
    {25, QT_TRANSLATE_NOOP("QObject", "Holt Panel RGBW"), 3, 0, {2}, 2, 0, {}},
    {26, QT_TRANSLATE_NOOP("QObject", "yW 3 Channel"), 8, 0, {17, 16}, 17, 17, {}},
    {27, QT_TRANSLATE_NOOP("QObject", "yW 2 Channel"), 7, 0, {16}, 16, 16, {}},
    {28, QT_TRANSLATE_NOOP("QObject", "xW 3 Channel"), 9, 0, {18}, 18, 18, {}},
    {29, QT_TRANSLATE_NOOP("QObject", "Iva Tube Tunable White"), 7, 0, {20}, 20, 20, {}},
    {30, QT_TRANSLATE_NOOP("QObject", "Iva Tube Dual White"), 10, 0, {19}, 19, 19, {}},
    {31, QT_TRANSLATE_NOOP("QObject", "Jora Node RGBA 2"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {32, QT_TRANSLATE_NOOP("QObject", "Jora Node RGBW 2"), 3, 1, {0, 6, 2, 4, 8, 9, 16}, 2, 6, {0, 6, 2, 8}},
    {33, QT_TRANSLATE_NOOP("QObject", "Jora Node Velura Deep"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
    {34, QT_TRANSLATE_NOOP("QObject", "Kest Flood Velura"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
    {35, QT_TRANSLATE_NOOP("QObject", "Kest Flood RGBA"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {36, QT_TRANSLATE_NOOP("QObject", "Kest Flood RGBW"), 3, 1, {0, 6, 2}, 2, 6, {0, 6, 2}},
    {37, QT_TRANSLATE_NOOP("QObject", "Lira Cove Velura"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
    {38, QT_TRANSLATE_NOOP("QObject", "Mako Strip RGBA"), 6, 1, {12, 14}, 14, 12, {}},
    {39, QT_TRANSLATE_NOOP("QObject", "Mako Strip RGBW"), 3, 1, {13, 15}, 15, 13, {}},
    {40, QT_TRANSLATE_NOOP("QObject", "Nori Four White"), 11, 0, {22, 23}, 22, 23, {}},
    {41, QT_TRANSLATE_NOOP("QObject", "Oren Linear RGBA 3"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {42, QT_TRANSLATE_NOOP("QObject", "Oren Linear RGBW 3"), 3, 1, {0, 6, 2}, 2, 6, {0, 6, 2}},
    {43, QT_TRANSLATE_NOOP("QObject", "Oren Linear Velura 3"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
    {44, QT_TRANSLATE_NOOP("QObject", "Pell Wash RGBA 3"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {45, QT_TRANSLATE_NOOP("QObject", "Pell Wash Velura 3"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
    {46, QT_TRANSLATE_NOOP("QObject", "Quill Graze Velura 3"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
    {47, QT_TRANSLATE_NOOP("QObject", "Rove Panel RGBW"), 3, 1, {2}, 2, 0, {}},
    {48, QT_TRANSLATE_NOOP("QObject", "Universal"), 1, 0, {0}, 0, 0, {}},
    {49, QT_TRANSLATE_NOOP("QObject", "Sela Spot RGBA 4"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {50, QT_TRANSLATE_NOOP("QObject", "Sela Spot RGBW 4"), 3, 1, {0, 6, 2}, 2, 6, {0, 6, 2}},
    {51, QT_TRANSLATE_NOOP("QObject", "Sela Spot Velura 4"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
    {52, QT_TRANSLATE_NOOP("QObject", "Universal RGBA"), 6, 1, {0, 5, 1}, 1, 5, {0, 5, 1}},
    {53, QT_TRANSLATE_NOOP("QObject", "Universal RGBW"), 3, 1, {0, 6, 2}, 2, 6, {0, 6, 2}},
    {54, QT_TRANSLATE_NOOP("QObject", "Universal Velura"), 3, 1, {0, 10, 11}, 11, 10, {0, 10, 11}},
};

} // namespace

TintlockProfileFactory *TintlockProfileFactory::instance()
{
    if (!m_instance) {
        // Stored before population: the tristimulus factory calls back in.
        m_instance = new TintlockProfileFactory();
        // A nested instance() call made from here gets the factory while its map is still being
        // filled.
        m_instance->populateProfileMap();
    }
    return m_instance;
}

void TintlockProfileFactory::requestDelete(TintlockProfileFactory *factory)
{
    delete factory;
}

TintlockProfileFactory::~TintlockProfileFactory()
{
    // Frees the profiles only; their tristimulus sets are not touched.
    qDeleteAll(m_profileMap);
}

TintLockProfile *TintlockProfileFactory::getProfile(ColorUtils::TintlockProfileID id)
{
    auto it = m_profileMap.constFind(id);
    // The value is tested as well as the key because the operator[] below can leave a null entry.
    // That happens if it runs before the generic RGB profile is inserted; it then returns null,
    // and the later insert replaces the entry.
    if (it != m_profileMap.constEnd() && it.value())
        return it.value();
    return m_profileMap[ColorUtils::ProfileGenericRGB];
}

void TintlockProfileFactory::populateProfileMap()
{
    TristimulusFactory *tristimulus = TristimulusFactory::getInstance();
    for (const ProfileRow &row : kProfileRows) {
        QList<ColorUtils::IOModeID> modes;
        for (int mode : row.ioModes)
            modes.append(ColorUtils::IOModeID(mode));
        const auto id = ColorUtils::TintlockProfileID(row.id);
        const auto configuration = ColorUtils::ChannelConfiguration(row.configuration);
        // The name is translated once, here, so translators need to be installed before the first
        // instance() call, and a later language change does not reach existing profiles.
        auto *profile =
            new TintLockProfile(QCoreApplication::translate("QObject", row.name), configuration, row.curve, modes,
                                ColorUtils::IOModeID(row.defaultIOMode), ColorUtils::IOModeID(row.defaultIOMode3toN));
        // Each offered mode gets an explicit flag. For the row with id 32, modes 0, 6, 2 and 8
        // come out enabled, and 4, 9 and 16 disabled.
        for (ColorUtils::IOModeID mode : modes) {
            bool on = false;
            for (int m : row.consistencyOn)
                on = on || m == mode;
            profile->setDefaultIsTintlockEnabled(mode, on);
        }
        // Inserted before the tristimulus set is requested, so that a getProfile call for this id
        // during that request finds this profile and not the fallback. Its own tristimulus pointer
        // is still null at that moment.
        m_profileMap.insert(id, profile);
        profile->setTristimulus(tristimulus->getTristimulus(id, configuration, 0));
    }
}
