/*
 * Builds and caches one Tristimulus per resolved profile id and gamut type, first from built-in
 * tables and then by handing an XML resource to a ProfileHandler that knows the factory. The first
 * getInstance() call creates the object, stores it in s_instance and runs populate(), which
 * requests the ids 0 to 54 in both gamut types. On a miss, getTristimulus() copies a table row
 * into a new set, whose calculatePolygon() calls back into getTristimulus(). The factory deletes
 * the sets in its destructor, so callers only borrow the pointers.
 */
#include "TristimulusFactory.h"

#include "ProfileHandler.h"
#include "Tristimulus.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QtCore5Compat/QXmlInputSource>
#include <QtCore5Compat/QXmlSimpleReader>

#include <memory>

// This has to stay at global scope, outside the unnamed namespace below. A function declared
// extern inside a body belongs to the enclosing namespace, so from within another namespace the
// declaration would not name the global function that Qt's resource compiler generates.
static void registerFixtureProfilesResource()
{
    extern int qInitResources_FixtureProfiles();
    // The explicit call registers the resource even when it comes from a static library, where the
    // linker may drop the automatic initialiser. populate() depends on it to find
    // :/FixtureProfiles.xml.
    qInitResources_FixtureProfiles();
}

TristimulusFactory *TristimulusFactory::s_instance = nullptr;

namespace {

// One table row with room for five channels. The counts tell how many leading elements are in use;
// the remaining names are null and the remaining triples zero, so loops have to stop at the counts
// rather than at the array size.
struct BuiltinEntry
{
    // These are untranslated source strings. QT_TRANSLATE_NOOP only marks them for extraction, and
    // getTristimulus() must translate them with the same "QObject" context for the lookup to
    // match.
    const char *names[5];
    int nameCount;
    // Kept apart from nameCount because the two can differ: the row for ids 4, 28 and 30 names one
    // channel but holds three triples. Using nameCount for the values would leave that row with
    // one vertex instead of a triangle.
    int valueCount;
    // Inner order is X, Y, Z. The first three rows can become the corners of the triangle, so
    // reordering channels changes the gamut as well as the labels.
    double values[5][3];
    // When false, gamut1 is all zeros and values serves both gamut types, as for id 7. Id 10 has
    // its own set: its first X is 2381.0345 for type 0 and 2571.9848 for type 1.
    bool hasGamut1;
    double gamut1[5][3];
};

// Built-in sets, documented in resources/FixtureProfiles.md. Ids sharing an
// entry are listed in the comment.
const BuiltinEntry kEntries[] = {
    // 7
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue")},
     3,
     3,
     {{2341.9836, 1030, 5.0656}, {694.6587, 2756, 451.9184}, {2335.7143, 566.8, 12668.9143}},
     false,
     {}},
    // 10
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue")},
     3,
     3,
     {{2381.0345, 1060, 7.2414}, {705.8782, 2834, 493.7114}, {2449.3902, 520, 12884.2683}},
     true,
     {{2571.9848, 1123.6, 7.7771}, {736.5348, 3004.04, 516.8516}, {2347.9888, 551.2, 12497.4592}}},
    // 17
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue")},
     3,
     3,
     {{2493.5813, 1090, 4.3055}, {634.3262, 2600, 453.617}, {2305.2102, 535.6, 12375.0989}},
     true,
     {{2693.8779, 1155.4, 4.6247}, {661.7514, 2756, 474.904}, {2221.8987, 567.736, 12072.5642}}},
    // 48
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue")},
     3,
     3,
     {{32768, 16507, 0}, {8599, 25177, 4958}, {7080, 6293, 25959}},
     false,
     {}},
    // 5/23
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2259.9608, 1000, 5.8785}, {668.175, 2678, 439.5191}, {2721.1139, 551.2, 14170.7241}, {2210.8246, 1635, 39.6317}},
     true,
     {{2441.2972, 1060, 6.3137},
      {697.2827, 2838.68, 459.9269},
      {2600.517, 584.272, 13701.685},
      {2382.5967, 1733.1, 42.4127}}},
    // 8
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2345.2412, 1030, 28.5922}, {679.4061, 2756, 480.4791}, {2550.6, 566.8, 13553.1882}, {2032.7268, 1500, 11.6966}},
     false,
     {}},
    // 11
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2410.1967, 1060, 5.2131}, {714.3189, 2834, 464.7086}, {2142.8571, 520, 11622.8571}, {2100.6256, 1545, 36.4526}},
     true,
     {{2603.691, 1123.6, 5.5993},
      {745.5034, 3004.04, 486.2716},
      {2070.4975, 551.2, 11368.1503},
      {2263.8562, 1637.7, 39.0116}}},
    // 14
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2448.4223, 1090, 7.4463}, {647.5946, 2600, 452.9462}, {2522.872, 535.6, 13270.7963}, {2166.4692, 1590, 11.3033}},
     true,
     {{2644.7769, 1155.4, 7.9972},
      {675.72, 2756, 474.1757},
      {2418.4285, 567.736, 12872.383},
      {2334.5612, 1685.4, 12.0962}}},
    // 18
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2287.6893, 1000, 3.95}, {653.356, 2678, 467.2255}, {2372.3523, 551.2, 12735.5386}, {2203.6287, 1635, 13.869}},
     true,
     {{2471.4476, 1060, 4.2428},
      {681.604, 2838.68, 489.1511},
      {2286.6142, 584.272, 12424.1923},
      {2374.5614, 1733.1, 14.841}}},
    // 21
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2327.7596, 1030, 6.0549},
      {687.6364, 2756, 452.3206},
      {2798.1266, 566.8, 14571.7823},
      {2028.2795, 1500, 36.3593}},
     false,
     {}},
    // 31
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2413.5492, 1060, 29.425}, {698.6346, 2834, 494.0776}, {2340, 520, 12434.1176}, {2093.7086, 1545, 12.0475}},
     true,
     {{2607.6852, 1123.6, 31.6083},
      {728.909, 3004.04, 517.2491},
      {2249.4919, 551.2, 12096.6054},
      {2256.1349, 1637.7, 12.8922}}},
    // 35
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2478.4098, 1090, 5.3607},
      {655.3384, 2600, 426.3381},
      {2207.1429, 535.6, 11971.5429},
      {2161.8089, 1590, 37.5143}},
     true,
     {{2677.3804, 1155.4, 5.7578},
      {683.9481, 2756, 446.1207},
      {2132.6124, 567.736, 11709.1948},
      {2329.7938, 1685.4, 40.1479}}},
    // 41/44
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2246.2589, 1000, 6.8315},
      {667.0225, 2678, 466.5346},
      {2596.3537, 551.2, 13657.3244},
      {2227.7844, 1635, 11.6232}},
     false,
     {}},
    // 49
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2356.3199, 1030, 4.0685}, {672.3858, 2756, 480.834}, {2439.4943, 566.8, 13095.9784}, {2021.6777, 1500, 12.7238}},
     true,
     {{2545.5911, 1091.8, 4.3701},
      {701.4565, 2921.36, 503.3982},
      {2351.3297, 600.808, 12775.8204},
      {2178.4967, 1590, 13.6156}}},
    // 52
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber")},
     4,
     4,
     {{2395.5585, 1060, 6.2312}, {707.0978, 2834, 465.1221}, {2567.0886, 520, 13368.6076}, {2089.1279, 1545, 37.4501}},
     false,
     {}},
    // 3/6/25
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2481.8572, 1090, 30.2578}, {640.9491, 2600, 453.2822}, {2410.2, 535.6, 12807.1412}, {4240.321, 4452, 4790.4167}},
     true,
     {{2681.4876, 1155.4, 32.5029},
      {668.7238, 2756, 474.5405},
      {2316.9766, 567.736, 12459.5036},
      {4510.9235, 4719.12, 4932.9817}}},
    // 9
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2273.7705, 1000, 4.918},
      {674.9986, 2678, 439.1283},
      {2271.4286, 551.2, 12320.2286},
      {4366.3411, 4578, 5072.8053}},
     false,
     {}},
    // 12
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2313.6467, 1030, 7.0364},
      {686.4503, 2756, 480.123},
      {2669.8354, 566.8, 14043.8524},
      {4034.0426, 4200, 4531.9149}},
     true,
     {{2499.1928, 1091.8, 7.557},
      {716.2632, 2921.36, 502.6263},
      {2559.3078, 600.808, 13622.2305},
      {4291.0843, 4452, 4666.5542}}},
    // 15
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2424.9506, 1060, 4.187}, {691.4156, 2834, 494.4426}, {2238.0682, 520, 12014.6591}, {4085.8117, 4326, 4641.8998}},
     true,
     {{2619.7345, 1123.6, 4.4974},
      {721.309, 3004.04, 517.6453},
      {2157.1832, 551.2, 11720.9361},
      {4346.9573, 4585.56, 4780.2817}}},
    // 19/47
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2463.3573, 1090, 6.4076},
      {648.7136, 2600, 426.7176},
      {2644.1013, 535.6, 13769.6658},
      {4210.2502, 4452, 4919.202}},
     true,
     {{2661.0139, 1155.4, 6.8819},
      {676.9735, 2756, 446.531},
      {2526.9175, 567.736, 13313.9015},
      {4479.4549, 4719.12, 5067.205}}},
    // 22
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2276.9332, 1000, 27.7594},
      {660.1776, 2678, 466.8806},
      {2480.4, 551.2, 13180.1647},
      {4360.3301, 4578, 4925.9945}},
     false,
     {}},
    // 32
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2341.9836, 1030, 5.0656},
      {694.6587, 2756, 451.9184},
      {2335.7143, 566.8, 12668.9143},
      {4005.8175, 4200, 4653.9498}},
     true,
     {{2530.0017, 1091.8, 5.4409},
      {724.985, 2921.36, 472.8879},
      {2256.8422, 600.808, 12391.2838},
      {4261.5473, 4452, 4793.7342}}},
    // 36
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2381.0345, 1060, 7.2414},
      {705.8782, 2834, 493.7114},
      {2449.3902, 520, 12884.2683},
      {4155.0638, 4326, 4667.8723}},
     true,
     {{2571.9848, 1123.6, 7.7771},
      {736.5348, 3004.04, 516.8516},
      {2347.9888, 551.2, 12497.4592},
      {4419.8169, 4585.56, 4806.5508}}},
    // 42
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2493.5813, 1090, 4.3055},
      {634.3262, 2600, 453.617},
      {2305.2102, 535.6, 12375.0989},
      {4204.8159, 4452, 4777.1008}},
     false,
     {}},
    // 50
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2259.9608, 1000, 5.8785},
      {668.175, 2678, 439.5191},
      {2721.1139, 551.2, 14170.7241},
      {4329.4082, 4578, 5058.4246}},
     true,
     {{2441.2972, 1060, 6.3137},
      {697.2827, 2838.68, 459.9269},
      {2600.517, 584.272, 13701.685},
      {4606.2319, 4852.68, 5210.6165}}},
    // 53
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "White")},
     4,
     4,
     {{2345.2412, 1030, 28.5922},
      {679.4061, 2756, 480.4791},
      {2550.6, 566.8, 13553.1882},
      {4000.3028, 4200, 4519.2611}},
     false,
     {}},
    // 13
    {{QT_TRANSLATE_NOOP("QObject", "Red-Orange"), QT_TRANSLATE_NOOP("QObject", "Green"),
      QT_TRANSLATE_NOOP("QObject", "Blue"), QT_TRANSLATE_NOOP("QObject", "BSY")},
     4,
     4,
     {{2839.5833, 1325, 2.0833}, {714.3189, 2834, 464.7086}, {2142.8571, 520, 11622.8571}, {2756.6465, 3502, 573.1912}},
     true,
     {{3066.1935, 1404.5, 2.2365},
      {745.5034, 3004.04, 486.2716},
      {2070.4975, 551.2, 11368.1503},
      {2933.8419, 3712.12, 553.6502}}},
    // 16
    {{QT_TRANSLATE_NOOP("QObject", "Red-Orange"), QT_TRANSLATE_NOOP("QObject", "Green"),
      QT_TRANSLATE_NOOP("QObject", "Blue"), QT_TRANSLATE_NOOP("QObject", "BSY")},
     4,
     4,
     {{2885.3191, 1362.5, 4.6777},
      {647.5946, 2600, 452.9462},
      {2522.872, 535.6, 13270.7963},
      {2855.2078, 3604, 538.8505}},
     true,
     {{3115.3623, 1444.25, 5.0211},
      {675.72, 2756, 474.1757},
      {2418.4285, 567.736, 12872.383},
      {3038.492, 3820.24, 516.2486}}},
    // 20
    {{QT_TRANSLATE_NOOP("QObject", "Red-Orange"), QT_TRANSLATE_NOOP("QObject", "Green"),
      QT_TRANSLATE_NOOP("QObject", "Blue"), QT_TRANSLATE_NOOP("QObject", "BSY")},
     4,
     4,
     {{2697.4724, 1250, 1.9747},
      {653.356, 2678, 467.2255},
      {2372.3523, 551.2, 12735.5386},
      {2900.9084, 3706, 555.8284}},
     true,
     {{2912.88, 1325, 2.12},
      {681.604, 2838.68, 489.1511},
      {2286.6142, 584.272, 12424.1923},
      {3087.4313, 3928.36, 532.9405}}},
    // 34
    {{QT_TRANSLATE_NOOP("QObject", "Red-Orange"), QT_TRANSLATE_NOOP("QObject", "Green"),
      QT_TRANSLATE_NOOP("QObject", "Blue"), QT_TRANSLATE_NOOP("QObject", "BSY")},
     4,
     4,
     {{2742.7945, 1287.5, 3.2268},
      {687.6364, 2756, 452.3206},
      {2798.1266, 566.8, 14571.7823},
      {2660.1791, 3400, 557.1818}},
     false,
     {}},
    // 37
    {{QT_TRANSLATE_NOOP("QObject", "Red-Orange"), QT_TRANSLATE_NOOP("QObject", "Green"),
      QT_TRANSLATE_NOOP("QObject", "Blue"), QT_TRANSLATE_NOOP("QObject", "BSY")},
     4,
     4,
     {{2842.2845, 1325, 31.0678}, {698.6346, 2834, 494.0776}, {2340, 520, 12434.1176}, {2757.7741, 3502, 524.4181}},
     true,
     {{3069.5266, 1404.5, 33.3546},
      {728.909, 3004.04, 517.2491},
      {2249.4919, 551.2, 12096.6054},
      {2934.9485, 3712.12, 502.6233}}},
    // 43/45/46
    {{QT_TRANSLATE_NOOP("QObject", "Red-Orange"), QT_TRANSLATE_NOOP("QObject", "Green"),
      QT_TRANSLATE_NOOP("QObject", "Blue"), QT_TRANSLATE_NOOP("QObject", "BSY")},
     4,
     4,
     {{2919.9489, 1362.5, 2.1423},
      {655.3384, 2600, 426.3381},
      {2207.1429, 535.6, 11971.5429},
      {2836.9372, 3604, 589.8861}},
     false,
     {}},
    // 51
    {{QT_TRANSLATE_NOOP("QObject", "Red-Orange"), QT_TRANSLATE_NOOP("QObject", "Green"),
      QT_TRANSLATE_NOOP("QObject", "Blue"), QT_TRANSLATE_NOOP("QObject", "BSY")},
     4,
     4,
     {{2647.0818, 1250, 4.2915},
      {667.0225, 2678, 466.5346},
      {2596.3537, 551.2, 13657.3244},
      {2936.0155, 3706, 554.101}},
     true,
     {{2858.1305, 1325, 4.6065},
      {695.9916, 2838.68, 488.401},
      {2488.8682, 584.272, 13247.3068},
      {3124.4871, 3928.36, 530.8595}}},
    // 54
    {{QT_TRANSLATE_NOOP("QObject", "Red-Orange"), QT_TRANSLATE_NOOP("QObject", "Green"),
      QT_TRANSLATE_NOOP("QObject", "Blue"), QT_TRANSLATE_NOOP("QObject", "BSY")},
     4,
     4,
     {{2778.3965, 1287.5, 2.034},
      {672.3858, 2756, 480.834},
      {2439.4943, 566.8, 13095.9784},
      {2661.3838, 3400, 509.9343}},
     false,
     {}},
    // 33
    {{QT_TRANSLATE_NOOP("QObject", "Red-Orange"), QT_TRANSLATE_NOOP("QObject", "Green"),
      QT_TRANSLATE_NOOP("QObject", "Deep-Blue"), QT_TRANSLATE_NOOP("QObject", "Lime")},
     4,
     4,
     {{2822.6817, 1325, 3.3208}, {707.0978, 2834, 465.1221}, {3519.3182, 380, 17691.5909}, {3034.3708, 4017, 404.0857}},
     true,
     {{3047.8363, 1404.5, 3.5647},
      {737.9012, 3004.04, 486.7188},
      {3148.0971, 402.8, 16002.501},
      {3230.0595, 4258.02, 370.946}}},
    // 1/24
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Amber"), QT_TRANSLATE_NOOP("QObject", "White")},
     5,
     5,
     {{2160.7717, 1000, 54.6624},
      {640.9491, 2600, 453.2822},
      {2410.2, 535.6, 12807.1412},
      {2154.6905, 1590, 12.3984},
      {4365.2625, 4578, 4870.8594}},
     true,
     {{4677, 2033, 0},
      {668.7238, 2756, 474.5405},
      {2316.9766, 567.736, 12459.5036},
      {2321.8476, 1685.4, 13.2677},
      {4643.7129, 4852.68, 5015.21}}},
    // 2
    {{QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue"),
      QT_TRANSLATE_NOOP("QObject", "Mint"), QT_TRANSLATE_NOOP("QObject", "White")},
     5,
     5,
     {{2273.7705, 1000, 4.918},
      {674.9986, 2678, 439.1283},
      {2271.4286, 551.2, 12320.2286},
      {2604.4574, 3924, 839.1731},
      {4010.3722, 4200, 4602.3185}},
     false,
     {}},
    // 4/28/30
    {{QT_TRANSLATE_NOOP("QObject", "White")},
     1,
     3,
     {{3582, 3209, 1034}, {3743, 3722, 2338}, {4277, 4496, 4922}},
     false,
     {}},
    // 26
    {{QT_TRANSLATE_NOOP("QObject", "Warm"), QT_TRANSLATE_NOOP("QObject", "Neutral"),
      QT_TRANSLATE_NOOP("QObject", "Cool")},
     3,
     3,
     {{3582, 3209, 1034}, {3743, 3722, 2338}, {4277, 4496, 4922}},
     false,
     {}},
    // 27
    {{QT_TRANSLATE_NOOP("QObject", "Warm"), QT_TRANSLATE_NOOP("QObject", "Cool")},
     2,
     3,
     {{3582, 3209, 1034}, {3743, 3722, 2338}, {4277, 4496, 4922}},
     false,
     {}},
    // 29
    {{QT_TRANSLATE_NOOP("QObject", "Cool"), QT_TRANSLATE_NOOP("QObject", "Warm")},
     2,
     3,
     {{3582, 3209, 1034}, {3743, 3722, 2338}, {4277, 4496, 4922}},
     false,
     {}},
    // 40
    {{QT_TRANSLATE_NOOP("QObject", "2200K"), QT_TRANSLATE_NOOP("QObject", "3000K"),
      QT_TRANSLATE_NOOP("QObject", "4000K"), QT_TRANSLATE_NOOP("QObject", "6500K")},
     4,
     4,
     {{1217.73, 1000, 190.751}, {1081.17, 1000, 393.467}, {1009.82, 1000, 644.108}, {968.489, 1000, 1120.79}},
     false,
     {}},
};

// Fallback for ids outside 0 to 54 and for ids 0, 38 and 39, which kEntryForId marks with -1. Its
// numbers are below 1 while the rows of kEntries run into the thousands. The triangle does not
// depend on that scale, since green still gives 0.35765 / 1.1921667 = 0.3 for x, but raw XYZ
// values of the two tables are not directly comparable.
const BuiltinEntry kGenericRGB = {
    {QT_TRANSLATE_NOOP("QObject", "Red"), QT_TRANSLATE_NOOP("QObject", "Green"), QT_TRANSLATE_NOOP("QObject", "Blue")},
    3,
    3,
    {{0.4123152, 0.2126, 0.0193273}, {0.35765, 0.7153, 0.1192167}, {0.18025, 0.0721, 0.9493167}},
    false,
    {}};

// Entry index per profile id 0..54; -1 takes the generic entry.
const int kEntryForId[55] = {-1, 35, 36, 15, 37, 4,  15, 0,  5,  16, 1,  6,  17, 26, 7,  18, 27, 2,  8,
                             19, 28, 9,  20, 4,  35, 15, 38, 39, 37, 40, 37, 10, 21, 34, 29, 11, 22, 30,
                             -1, -1, 41, 12, 23, 31, 12, 31, 31, 19, 3,  13, 24, 32, 14, 25, 33};

// Looks up in two steps: kEntryForId turns the id into a row index, and the index selects the row
// in kEntries. Ids 3, 6 and 25 all give index 15 and so share one row. The indexes are positional,
// so inserting or moving a row in kEntries means renumbering the affected values in kEntryForId.
const BuiltinEntry &builtinEntry(int id)
{
    // The range tests come first so that an id such as 55 never reaches the 55-element array; the
    // last test catches the -1 marks.
    if (id < 0 || id > 54 || kEntryForId[id] < 0)
        return kGenericRGB;
    return kEntries[kEntryForId[id]];
}

// Only id 0 depends on the configuration. It is replaced by a concrete profile, so id 0 with RGBW
// becomes 3 and shares the cached set of id 3 instead of getting one of its own.
int effectiveId(int id, int configuration)
{
    if (id != 0)
        return id;
    switch (configuration) {
    case ColorUtils::RGBAW:
        return 1;
    case ColorUtils::RGBW:
        return 3;
    case ColorUtils::RGBWW:
        return 2;
    // RGB has no case of its own and ends here. calculatePolygon() relies on that: it asks with
    // RGB and an id that is already resolved, so a set stored under id 0 is looked up under id 0
    // again.
    default:
        return 0;
    }
}

} // namespace

TristimulusFactory::TristimulusFactory()
{
    // Done in the constructor so that the resource is registered before getInstance() goes on to
    // populate(), which opens it.
    registerFixtureProfilesResource();
}

TristimulusFactory::~TristimulusFactory()
{
    // There is one map per gamut type, and qDeleteAll frees the mapped sets. Pointers handed out
    // by getTristimulus() are invalid from here on.
    for (auto &map : m_sets)
        qDeleteAll(map);
}

// The first call carries the cost of building the sets and parsing the XML. Calls arriving from
// inside populate() find s_instance set and get the partly filled factory at once, which works
// because getTristimulus() builds a missing set on demand.
TristimulusFactory *TristimulusFactory::getInstance()
{
    if (!s_instance) {
        // Stored before population: the profile table and the triangles call back in.
        s_instance = new TristimulusFactory();
        // This cannot move into the constructor: s_instance is assigned only after the constructor
        // returns, so a callback from there would find it null and construct another factory,
        // without end.
        s_instance->populate();
    }
    return s_instance;
}

void TristimulusFactory::requestDelete(TristimulusFactory *factory)
{
    delete factory;
}

// An id outside the table range still yields a set, filled from the generic entry. Requests that
// resolve to the same id and gamut type receive the same object, so a change made through its
// setters is seen by everyone holding the pointer.
Tristimulus *TristimulusFactory::getTristimulus(ColorUtils::TintlockProfileID id,
                                                ColorUtils::ChannelConfiguration configuration, int gamutType)
{
    // Any non-zero type counts as 1, so a request for type 2 shares the type 1 set and m_sets is
    // indexed only with 0 or 1.
    gamutType = gamutType == 0 ? 0 : 1;
    const auto effective = ColorUtils::TintlockProfileID(effectiveId(id, configuration));
    auto &map = m_sets[gamutType];
    // A miss with constFind leaves the map as it is, whereas operator[] would insert a null
    // pointer for the key.
    auto it = map.constFind(effective);
    if (it != map.constEnd())
        return it.value();

    const BuiltinEntry &entry = builtinEntry(effective);
    // The reference binds to the table without copying it. A type 1 request for a row without
    // gamut1 still gets its own Tristimulus, holding the same numbers as the type 0 one.
    const auto &values = (gamutType == 1 && entry.hasGamut1) ? entry.gamut1 : entry.values;
    QList<double> x, y, z;
    // Splits the rows by component, so index i means the same triple in all three lists:
    // {2341.9836, 1030, 5.0656} puts 2341.9836 in x, 1030 in y and 5.0656 in z.
    for (int i = 0; i < entry.valueCount; ++i) {
        x.append(values[i][0]);
        y.append(values[i][1]);
        z.append(values[i][2]);
    }
    QList<QString> names;
    // Names are translated once and stored as plain text. Since populate() builds the sets up
    // front, a translator installed after the first getInstance() call does not alter them.
    for (int i = 0; i < entry.nameCount; ++i)
        names.append(QCoreApplication::translate("QObject", entry.names[i]));

    auto *set = new Tristimulus(effective);
    set->setX(x);
    set->setY(y);
    set->setZ(z);
    set->setChannelNames(names);
    // Stored before the triangle: it asks for this profile's gamut type 1 set.
    map.insert(effective, set);
    // For a type 0 set this re-enters getTristimulus() and builds the type 1 set if it is missing;
    // that one goes into the other map. For a type 1 set the nested lookup returns this very set,
    // so its lists must be filled before this call.
    set->calculatePolygon();
    return set;
}

// The built-in sets come before the XML, so both gamut types are in place when the handler runs,
// and the factory still has its built-in values when the resource cannot be opened.
void TristimulusFactory::populate()
{
    for (int i = 0; i <= 54; ++i) {
        const auto id = ColorUtils::TintlockProfileID(i);
        const auto configuration = ColorUtils::nChannelConfigurationForTintlockProfileID(id);
        getTristimulus(id, configuration, 0);
        // Usually just a cache hit, because the triangle of the type 0 set has already caused the
        // type 1 set to be built.
        getTristimulus(id, configuration, 1);
    }
    QFile file(QStringLiteral(":/FixtureProfiles.xml"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "could not open tintlock profile database";
        return;
    }
    parseXML(&file);
}

// Returns false for a null device or a failed parse. The parse runs to its end inside this call,
// so the handler, reader and source can live on the stack.
bool TristimulusFactory::parseXML(QIODevice *device)
{
    if (!device)
        return false;
    ProfileHandler handler(this);
    QXmlSimpleReader reader;
    // The reader keeps plain pointers and takes no ownership, so the handler is declared first and
    // outlives it. One object serves both roles and receives the document's content as well as the
    // parse errors.
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    QXmlInputSource source(device);
    return reader.parse(&source);
}
