// Light: mixing of the frame's colour contributions by priority, the screen
// colour, and the DMX bytes written into a port frame through the cache.
#include "ColorConversion.h"
#include "ColorUtils.h"
#include "Light.h"
#include "LightColorMemo.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

namespace {

// Starts from zeros, so a byte that is not zero was written by the light. A zero that the light
// wrote cannot be told from an untouched byte. The call also fills the shared colour cache, which
// the cache tests rely on.
QByteArray frameOf(Light &light, int length = 512)
{
    QByteArray frame(length, '\0');
    light.outputProperties(reinterpret_cast<unsigned char *>(frame.data()), length);
    return frame;
}

// Allows two steps of a 16-bit component, about 0.00003. A value such as 0.5 falls between two
// steps (32767.5 of 65535) and cannot be met exactly.
bool near(double a, double b)
{
    return qAbs(a - b) < 1.0 / 65535.0 * 2;
}

} // namespace

// The tests share the map model and the static colour cache; init() renews both, so no test
// depends on what an earlier one left there.
class tst_LightOutput : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this by its name before each test and each data row, and cleanupTestCase()
    // once after the last test.
    void init();
    void cleanupTestCase();
    void equalPrioritiesAverage();
    void higherPriorityLaysOver();
    void lowerPriorityIgnored();
    void counterCarriesIntoHigherPriority();
    void halfAlphaFirstContribution();
    void screenColorFollowsWeights();
    void rgbLightBytes();
    void outOfFrameNotWritten_data();
    void outOfFrameNotWritten();
    void invalidColourNotWritten();
    void duplicationChemistry254();
    void duplicationCopiesRun();
    void chemistry251ZeroesLastChannel();
    void convertersByTintlock3();
    void cacheServesSecondLight();
    void destroyRemovesOwnEntryOnly();
    void workerLightsLeaveCacheAlone();
    void memoGivesMixResults_data();
    void memoGivesMixResults();
    void memoHoldsARainbow_data();
    void memoHoldsARainbow();
    void inputPropertiesRoundTrip();

private:
    // Owned by the test class. Lights are given this pointer, so they must be gone before init()
    // deletes the model; they are locals of the tests for that reason.
    MapModel *m_model = nullptr;
};

// A new model drops switches such as setUseTintlock3() from the test before. Deleting the null
// pointer on the first call does nothing.
void tst_LightOutput::init()
{
    delete m_model;
    m_model = new MapModel();
    // The cache must exist before the next line uses its pointer. Clearing it lets the tests count
    // entries from zero.
    Light::ensureColorCache();
    Light::colorCache()->clear();
}

void tst_LightOutput::cleanupTestCase()
{
    delete m_model;
    m_model = nullptr;
}

// At equal priority the n-th contribution is laid over with weight 1/n, which keeps a running
// average. Blue comes in at 1/2; green then comes in at 1/3 and leaves 2/3 of the two halves, so
// each colour ends at 1/3.
void tst_LightOutput::equalPrioritiesAverage()
{
    Light light;
    // A light must be reset before its first contribution: until then its colour is Invalid and
    // stays so, as invalidColourNotWritten() shows.
    light.resetProperties();
    light.addZQColorProperty(ZQColor(Qt::red), 5, 1.0, 1.0);
    light.addZQColorProperty(ZQColor(Qt::blue), 5, 1.0, 1.0);
    const ZQColor two = light.getZQColor();
    QVERIFY(near(two.redF(), 0.5));
    QVERIFY(near(two.greenF(), 0.0));
    QVERIFY(near(two.blueF(), 0.5));
    light.addZQColorProperty(ZQColor(Qt::green), 5, 1.0, 1.0);
    const ZQColor three = light.getZQColor();
    QVERIFY(near(three.redF(), 1.0 / 3));
    QVERIFY(near(three.greenF(), 1.0 / 3));
    QVERIFY(near(three.blueF(), 1.0 / 3));
    QVERIFY(near(three.alphaF(), 1.0));
}

void tst_LightOutput::higherPriorityLaysOver()
{
    Light light;
    light.resetProperties();
    light.addZQColorProperty(ZQColor(Qt::red), 5, 1.0, 1.0);
    ZQColor halfBlue(Qt::blue);
    halfBlue.setAlphaF(0.5);
    light.addZQColorProperty(halfBlue, 7, 1.0, 1.0);
    QCOMPARE(light.getPriority(), 7);
    QVERIFY(near(light.getZQColor().redF(), 0.5));
    QVERIFY(near(light.getZQColor().blueF(), 0.5));
}

// Once priority 5 is in, a contribution at 3 must change neither the colour nor the priority.
void tst_LightOutput::lowerPriorityIgnored()
{
    Light light;
    light.resetProperties();
    light.addZQColorProperty(ZQColor(Qt::red), 5, 1.0, 1.0);
    const ZQColor before = light.getZQColor();
    light.addZQColorProperty(ZQColor(Qt::blue), 3, 1.0, 1.0);
    QCOMPARE(light.getZQColor(), before);
    QCOMPARE(light.getPriority(), 5);
}

// The counter is not set back when the priority rises. Blue is only the second colour at priority
// 7 but counts as the third contribution, so it gets 1/3 and not 1/2. The two blacks raise the
// counter without adding to the red or blue that is measured.
void tst_LightOutput::counterCarriesIntoHigherPriority()
{
    Light light;
    light.resetProperties();
    light.addZQColorProperty(ZQColor(Qt::black), 5, 1.0, 1.0);
    light.addZQColorProperty(ZQColor(Qt::black), 5, 1.0, 1.0); // counter 2
    light.addZQColorProperty(ZQColor(Qt::red), 7, 1.0, 1.0); // counter stays 2
    light.addZQColorProperty(ZQColor(Qt::blue), 7, 1.0, 1.0); // weight 1 - 2/3
    QVERIFY(near(light.getZQColor().redF(), 2.0 / 3));
    QVERIFY(near(light.getZQColor().blueF(), 1.0 / 3));
}

// The reset colour is a black with alpha 0, so a half-opaque white gives 0.5 both in its
// components and in its alpha.
void tst_LightOutput::halfAlphaFirstContribution()
{
    Light light;
    light.resetProperties();
    ZQColor halfWhite(Qt::white);
    halfWhite.setAlphaF(0.5);
    light.addZQColorProperty(halfWhite, 1, 1.0, 1.0);
    QVERIFY(near(light.getZQColor().redF(), 0.5));
    QVERIFY(near(light.getZQColor().alphaF(), 0.5));
}

// The screen colour is given right after the contribution it belongs to and is mixed in the same
// proportions, here half red and half blue.
void tst_LightOutput::screenColorFollowsWeights()
{
    Light light;
    light.resetProperties();
    light.addZQColorProperty(ZQColor(Qt::red), 5, 1.0, 1.0);
    light.setScreenColor(QColor(Qt::red), 5);
    light.addZQColorProperty(ZQColor(Qt::blue), 5, 1.0, 1.0);
    light.setScreenColor(QColor(Qt::blue), 5);
    const QColor screen = light.getScreenColor();
    // Half of 255 is 127.5, so a difference of one is allowed for rounding.
    QVERIFY(qAbs(screen.red() - 128) <= 1);
    QCOMPARE(screen.green(), 0);
    QVERIFY(qAbs(screen.blue() - 128) <= 1);
    light.setScreenColor(QColor(Qt::green), 3); // lower: nothing
    QCOMPARE(light.getScreenColor(), screen);
    light.resetProperties();
    QCOMPARE(light.getScreenColor(), QColor(Qt::black));
}

void tst_LightOutput::rgbLightBytes()
{
    Light light;
    light.setMap(m_model);
    light.setChannel(10);
    light.resetProperties();
    light.addZQColorProperty(ZQColor::fromRgb8(255, 128, 0), 1, 1.0, 1.0);
    const QByteArray frame = frameOf(light);
    // The channel is a zero-based index into the frame, so the bytes stand at 10 to 12. The length
    // is given because the text holds a zero byte, where a plain C string would end.
    QCOMPARE(frame.mid(10, 3), QByteArray("\xff\x80\x00", 3));
    // Only two of the three bytes differ from zero, as blue is 0: 512 - 2 = 510.
    QCOMPARE(frame.count('\0'), 510);
}

// An RGB light takes three bytes. From channel 509 they end at 511, the last byte of the frame;
// from 510 they would reach 512, and then nothing is written, not even the part that fits.
void tst_LightOutput::outOfFrameNotWritten_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("written");
    QTest::newRow("509 fits") << 509 << true;
    QTest::newRow("510 does not") << 510 << false;
    QTest::newRow("negative") << -1 << false;
}

void tst_LightOutput::outOfFrameNotWritten()
{
    QFETCH(int, channel);
    QFETCH(bool, written);
    Light light;
    light.setMap(m_model);
    light.setChannel(channel);
    light.resetProperties();
    light.addZQColorProperty(ZQColor(Qt::white), 1, 1.0, 1.0);
    const QByteArray frame = frameOf(light);
    // White gives bytes that are not zero, so a frame of 512 zeros means that the light wrote
    // nothing.
    QCOMPARE(frame.count('\0') != 512, written);
}

void tst_LightOutput::invalidColourNotWritten()
{
    Light light;
    light.setMap(m_model);
    // Never reset: contributions over the Invalid colour stay Invalid.
    light.addZQColorProperty(ZQColor(Qt::white), 1, 1.0, 1.0);
    QVERIFY(!light.hasZQColor());
    // The light stands at its default channel 0, where it would fit, so only the Invalid colour
    // holds the output back.
    QCOMPARE(frameOf(light).count('\0'), 512);
}

// With chemistry 254 the light takes six channels, but the last two repeat the fourth byte.
void tst_LightOutput::duplicationChemistry254()
{
    m_model->setUseTintlock3(true);
    Light light;
    light.setMap(m_model);
    light.setLedChemistry(254);
    light.setProperty("Half / Full Mode", "Half Fixture");
    // Setting the mode must leave the chemistry as it was.
    QCOMPARE(light.getLedChemistry(), 254u);
    QVERIFY(light.getTrevikMultiChannelEnabled());
    QCOMPARE(light.getChannelCount(), 6);
    light.resetProperties();
    light.addZQColorProperty(ZQColor::fromRgb8(200, 100, 50), 1, 1.0, 1.0);
    const QByteArray frame = frameOf(light);

    QByteArray expected;
    // Converts the colour that the light has mixed, so the test compares with the converter's own
    // result and not with fixed bytes.
    ColorConversion::convertZQColorToDMX(light.getZQColor(), expected, 0, light.getTintlockEnabled(), 1, 0, 6);
    // Pads a short result to six bytes, then keeps the four that are not overwritten by copies.
    expected = expected.leftJustified(6, '\0').left(4);
    QCOMPARE(frame.left(4), expected);
    QCOMPARE(frame.at(4), frame.at(3));
    QCOMPARE(frame.at(5), frame.at(3));
    // At most the six bytes of this light may differ from zero: 512 - 6 = 506.
    QCOMPARE(frame.count('\0') >= 506, true);
}

// Here the whole run of three bytes is repeated once, unlike chemistry 254, which repeats a single
// byte. The seventh byte checks that the copying stops after six.
void tst_LightOutput::duplicationCopiesRun()
{
    Light light;
    light.setMap(m_model);
    light.setTrevikMultiChannelEnabled(true); // chemistry 0 becomes 253
    light.resetProperties();
    light.addZQColorProperty(ZQColor::fromRgb8(1, 2, 3), 1, 1.0, 1.0);
    QCOMPARE(frameOf(light).left(7), QByteArray("\x01\x02\x03\x01\x02\x03\x00", 7));
}

void tst_LightOutput::chemistry251ZeroesLastChannel()
{
    Light light;
    light.setMap(m_model);
    light.setLedChemistry(251);
    light.setColorControlMode(11); // four raw channels
    light.setResolution(0);
    light.setTintlockProfileId(ColorUtils::ProfileGenericRGBW);
    // Four raw channels of two bytes each make eight.
    QCOMPARE(light.getChannelCount(), 8);
    light.resetProperties();
    light.addZQColorProperty(ZQColor(Qt::white), 1, 1.0, 1.0);
    const QByteArray frame = frameOf(light);
    // Makes sure that the light has written something; otherwise the two zeros below would also be
    // found in an untouched frame.
    QVERIFY(frame.left(6).count('\0') < 6);
    QCOMPARE(frame.mid(6, 2), QByteArray(2, '\0'));
}

// The model's switch decides which converter the light uses. Each turn calls that converter
// directly and expects the same five bytes from the light.
void tst_LightOutput::convertersByTintlock3()
{
    const ZQColor colour = ZQColor::fromRgb8(30, 200, 90);
    for (bool tintlock3 : {false, true}) {
        m_model->setUseTintlock3(tintlock3);
        Light light;
        light.setMap(m_model);
        light.setLedChemistry(3);
        light.setTintlockProfileId(ColorUtils::ProfileGenericRGBAW);
        light.resetProperties();
        light.addZQColorProperty(colour, 1, 1.0, 1.0);
        // The light's mixed colour is converted, not the input, because the input has been laid
        // over the reset colour first.
        const ZQColor composed = light.getZQColor();
        QByteArray expected(5, '\0');
        if (tintlock3) {
            ColorConversion::convertZQColorToDMX(composed, expected, ColorUtils::ProfileGenericRGBAW,
                                                 light.getTintlockEnabled(), 1, 0, 5);
        } else {
            ColorUtils::convertZQColorToDMX(composed, reinterpret_cast<unsigned char *>(expected.data()), 1, 0);
        }
        QCOMPARE(frameOf(light).left(5), expected.leftJustified(5, '\0').left(5));
    }
}

// Two lights with equal settings and colour must share one cache entry, so the number of entries
// shows whether a conversion was stored again.
void tst_LightOutput::cacheServesSecondLight()
{
    Light a, b;
    for (Light *light : {&a, &b}) {
        light->setMap(m_model);
        light->resetProperties();
        light->addZQColorProperty(ZQColor(Qt::cyan), 1, 1.0, 1.0);
    }
    const QByteArray first = frameOf(a);
    QCOMPARE(Light::colorCache()->size(), 1);
    QCOMPARE(frameOf(a), first); // unchanged colour: no new entry
    QCOMPARE(frameOf(b), first); // same settings: served from the cache
    QCOMPARE(Light::colorCache()->size(), 1);
    // The colour is the same cyan, but another resolution gives other bytes, so it needs an entry
    // of its own.
    b.setResolution(0);
    b.resetProperties();
    b.addZQColorProperty(ZQColor(Qt::cyan), 1, 1.0, 1.0);
    frameOf(b);
    QCOMPARE(Light::colorCache()->size(), 2);
}

// When a light is destroyed it removes the entry of its current colour only. The first light
// leaves red behind and takes green with it; the second uses the red entry and removes it in turn.
void tst_LightOutput::destroyRemovesOwnEntryOnly()
{
    QCache<ColorCacheKey, QByteArray> *cache = Light::colorCache();
    {
        Light light;
        light.setMap(m_model);
        for (Qt::GlobalColor colour : {Qt::red, Qt::green}) {
            light.resetProperties();
            light.addZQColorProperty(ZQColor(colour), 1, 1.0, 1.0);
            frameOf(light);
        }
        QCOMPARE(cache->size(), 2);
    }
    QCOMPARE(cache->size(), 1); // the entry of its earlier colour stays
    {
        Light light;
        light.setMap(m_model);
        light.resetProperties();
        light.addZQColorProperty(ZQColor(Qt::red), 1, 1.0, 1.0);
        frameOf(light);
    }
    // Empty now, and still the same cache for the next light.
    QCOMPARE(cache->size(), 0);
    QCOMPARE(Light::colorCache(), cache);
    // Making a new light must not replace a cache that already exists, even when it is empty.
    Light next;
    QCOMPARE(Light::colorCache(), cache);
}

// Making, changing and destroying lights on another thread must neither replace the cache nor
// change its entries.
void tst_LightOutput::workerLightsLeaveCacheAlone()
{
    Light light;
    light.setMap(m_model);
    light.resetProperties();
    light.addZQColorProperty(ZQColor(Qt::magenta), 1, 1.0, 1.0);
    frameOf(light);
    QCache<ColorCacheKey, QByteArray> *cache = Light::colorCache();
    QCOMPARE(cache->size(), 1);

    // Discovery builds lights on worker threads and may destroy them there.
    std::thread worker([] {
        for (int i = 0; i < 200; ++i) {
            Light *built = new Light();
            built->setLedChemistry(unsigned(i % 5));
            delete built;
        }
    });
    // The cache is looked at only after the worker has ended, so the two threads do not touch it
    // at the same time.
    worker.join();
    QCOMPARE(Light::colorCache(), cache);
    QCOMPARE(cache->size(), 1);
}

// The rows pair colours of different kinds, because the remembered result must match a direct mix
// whatever conversion the pair needs.
void tst_LightOutput::memoGivesMixResults_data()
{
    QTest::addColumn<ZQColor>("top");
    QTest::addColumn<ZQColor>("bottom");
    QTest::addColumn<double>("weight");
    const ZQColor rgbBlack = ZQColor::fromRgbF(0, 0, 0, 0);
    const ZQColor rgbawBlack =
        ZQColor::fromNChannelF({0, 0, 0, 0, 0, 0}, ColorUtils::RGBAW, ColorUtils::ProfileGenericRGBAW, false);
    const ZQColor rgbwBlack =
        ZQColor::fromNChannelF({0, 0, 0, 0, 0}, ColorUtils::RGBW, ColorUtils::ProfileGenericRGBW, true);
    QTest::newRow("rgb over rgb") << ZQColor::fromRgb8(10, 20, 30) << rgbBlack << 1.0;
    QTest::newRow("rgb over rgbaw") << ZQColor::fromRgb8(10, 200, 30) << rgbawBlack << 1.0;
    QTest::newRow("hsv over rgbw, consistent") << ZQColor::fromHsvF(0.3, 0.5, 0.8) << rgbwBlack << 0.5;
    QTest::newRow("yxy over rgbaw") << ZQColor(0.31, 0.33) << rgbawBlack << 1.0 / 3;
    // Mixing over an Invalid colour gives an Invalid one, and the memo must give that back as
    // well.
    QTest::newRow("invalid bottom") << ZQColor(Qt::red) << ZQColor() << 1.0;
}

void tst_LightOutput::memoGivesMixResults()
{
    QFETCH(ZQColor, top);
    QFETCH(ZQColor, bottom);
    QFETCH(double, weight);
    // The memo's mix() takes no such argument, so it has to agree with a direct mix made with 24.
    const ZQColor direct = ZQColor::mix(top, bottom, 24, weight);
    for (int pass = 0; pass < 2; ++pass) { // a miss, then a hit
        const ZQColor memo = LightColorMemo::mix(top, bottom, weight);
        QCOMPARE(memo.isValid(), direct.isValid());
        // Two Invalid colours are compared by their validity alone.
        if (direct.isValid())
            QCOMPARE(memo, direct);
        QCOMPARE(LightColorMemo::screenColor(memo),
                 ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(direct));
    }
}

// A frame of a rainbow kind lays each of 360 hues over the lights' black
// many times: after the first pass every mix is remembered. (The colours' own
// hash keeps the low byte of each component only, which whole-degree hues
// and 16-bit values share widely.)
void tst_LightOutput::memoHoldsARainbow_data()
{
    QTest::addColumn<bool>("rgb");
    QTest::newRow("hsv, whole degrees") << false;
    QTest::newRow("16-bit rgb of the same hues") << true;
}

// Counts the memo's slots after each pass. 360 means that no hue has pushed out another and that
// none was mixed again.
void tst_LightOutput::memoHoldsARainbow()
{
    QFETCH(bool, rgb);
    QList<ZQColor> hues;
    // Hue 360 would be the same as 0, so the loop ends at 359 and gives 360 different colours.
    for (int hue = 0; hue < 360; ++hue) {
        ZQColor color;
        color.setHsv16(hue, 0xFFFF, 0xFFFF, 0xFFFF, ColorUtils::TintlockProfileID(0));
        hues.append(rgb ? color.toRgb16() : color);
    }
    const ZQColor black = ZQColor::fromRgbF(0, 0, 0, 0);
    // init() does not clear this memo, so mixes from earlier tests would be counted too.
    LightColorMemo::clear();
    // Each result made takes a slot: 360 after the first pass, and the
    // passes after it are answered from the memo alone.
    for (int pass = 0; pass < 3; ++pass) {
        for (const ZQColor &color : hues)
            LightColorMemo::mix(color, black, 1.0);
        QCOMPARE(LightColorMemo::held().mix, 360);
    }
}

void tst_LightOutput::inputPropertiesRoundTrip()
{
    Light light;
    // The light reads its three bytes at 4 to 6, so the frame must be at least 7 long: 8 is
    // enough.
    light.setChannel(4);
    const unsigned char frame[8] = {0, 0, 0, 0, 12, 34, 56, 0};
    light.inputProperties(frame, 8);
    QList<int> values;
    light.getZQColor().getNChannel8(&values);
    // The leading 1 does not come from the frame; the other three are its bytes.
    QCOMPARE(values, QList<int>({1, 12, 34, 56}));
    const unsigned char other[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // With length 6 the last byte is missing. The light must then keep its whole colour and not
    // take over the two nines that are within reach.
    light.inputProperties(other, 6); // would end beyond the frame: unchanged
    light.getZQColor().getNChannel8(&values);
    QCOMPARE(values, QList<int>({1, 12, 34, 56}));
}

QTEST_MAIN(tst_LightOutput)
#include "tst_LightOutput.moc"
