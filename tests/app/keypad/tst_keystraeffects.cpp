/*
 * Drives the keypad's light effects through their JSON form: an effect is made by the factory or
 * directly, filled by setDataFromJson(), and then judged by its properties, its signals or what
 * getDataToJson() writes back. Hue travels as 1536 units to the circle but is handled in whole
 * degrees, so several tests check what that rounding may and may not change. The fixture class in
 * SystemConfiguration is shared by the whole process; the tests that work with x and y set it
 * themselves, so they do not depend on which test ran before.
 */
#include "CustomWashEffect.h"
#include "KeypadJson.h"
#include "KeystraEffectFactory.h"
#include "KeystraFixedColorEffect.h"
#include "KeystraRandomColorEffect.h"
#include "RainbowWashEffect.h"
#include "SystemConfiguration.h"
#include "TristimulusFactory.h"
#include "VariableColorEffect.h"
#include "ZQColor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Without a QObject parent the unique_ptr is the sole owner; with one, the parent would delete the
// effect too. For an unknown type the pointer is null.
std::unique_ptr<KeystraEffect> make(KeystraEffectType type)
{
    return std::unique_ptr<KeystraEffect>(KeystraEffectFactory::Instance()->getEffectForType(type, nullptr));
}

// Text that is not valid JSON gives an empty object without any error, so a typing slip in a
// literal looks like a reply with no keys.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class tst_KeystraEffects : public QObject
{
    Q_OBJECT

private slots:
    // The result is dropped, so the call matters only for what it sets up before the first test
    // runs.
    void initTestCase() { TristimulusFactory::getInstance(); }
    void factory_data();
    void factory();
    void factoryUnknownType();
    void typeNames();
    void defaults_data();
    void defaults();
    void hueUnits_data();
    void hueUnits();
    void washReading_data();
    void washReading();
    void randomFade_data();
    void randomFade();
    void fixedColorReading_data();
    void fixedColorReading();
    void fixedColorYxyRoundTrip();
    void unchangedColorsWrittenAsRead_data();
    void unchangedColorsWrittenAsRead();
    void editedColorWrittenFromItsHue();
    void customWashReading_data();
    void customWashReading();
    void settersSignalOnce();
    void readingEmitsNothing();
};

void tst_KeystraEffects::factory_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::newRow("fixed") << 0 << "KeystraFixedColorEffect";
    QTest::newRow("variable") << 1 << "KeystraFixedColorEffect"; // no meta-object of its own
    QTest::newRow("wash") << 2 << "ColorWashEffect";
    QTest::newRow("rainbow") << 3 << "RainbowWashEffect";
    QTest::newRow("custom") << 4 << "CustomWashEffect";
    QTest::newRow("random") << 5 << "KeystraRandomColorEffect";
}

void tst_KeystraEffects::factory()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    auto effect = make(KeystraEffectType(type));
    QVERIFY(effect);
    QCOMPARE(int(effect->type()), type);
    QCOMPARE(QString::fromLatin1(effect->metaObject()->className()), className);
    QCOMPARE(effect->parent(), nullptr);
    // The class name cannot tell this type from the fixed colour, as both report the same
    // meta-object. Only the cast shows that the factory built the right class.
    if (type == VariableColor)
        QVERIFY(dynamic_cast<VariableColorEffect *>(effect.get()));
}

void tst_KeystraEffects::factoryUnknownType()
{
    // 6 is the first value after the known types 0 to 5. A regular expression needs to match only
    // part of the message.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("no effect of type 6"));
    QCOMPARE(KeystraEffectFactory::Instance()->getEffectForType(KeystraEffectType(6), nullptr), nullptr);
    // Both calls must return the same pointer, so there is one factory.
    QCOMPARE(KeystraEffectFactory::Instance(), KeystraEffectFactory::Instance());
}

void tst_KeystraEffects::typeNames()
{
    const QStringList expected{"Fixed Color",  "Variable Color", "Color Wash",
                               "Rainbow Wash", "Custom Wash",    "Random Color"};
    // The list is indexed by the enum value. A new type needs its text at that position and a
    // higher loop bound.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(EffectTypeToString(KeystraEffectType(i)), expected.at(i));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("reached default case in switch. passed value is  7$"));
    QCOMPARE(EffectTypeToString(KeystraEffectType(7)), QStringLiteral("undefined"));
}

void tst_KeystraEffects::defaults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("json");
    // QJsonObject keeps its keys sorted, so the expected texts list them alphabetically. A new key
    // has to be put in its sorted place, or the row fails.
    QTest::newRow("fixed") << 0
                           << R"({"effect_name":"fixed-color","hue":0,"intensity":255,"saturation":255,"x":0,"y":0})";
    QTest::newRow("variable")
        << 1 << R"({"effect_name":"variable-color","hue":0,"intensity":255,"saturation":255,"x":0,"y":0})";
    // No width is written here, although washReading() shows that this type reads and stores one.
    QTest::newRow("wash")
        << 2 << R"({"direction":"forward","duration":10,"effect_name":"color-wash","intensity":255,"saturation":255})";
    QTest::newRow("rainbow") << 3
                             << R"({"direction":"forward","duration":10,"effect_name":"chasing-rainbow",)"
                                R"("intensity":255,"saturation":255,"width":1})";
    // A custom wash starts with two colours, hue 0 and hue 512, which is 120 degrees. Each array
    // holds hue, saturation, intensity, x and y, so there is no saturation or intensity for the
    // effect as a whole.
    QTest::newRow("custom") << 4
                            << R"({"custom-color-0":[0,255,255,0,0],"custom-color-1":[512,255,255,0,0],)"
                               R"("direction":"forward","duration":10,"effect_name":"custom-wash",)"
                               R"("num-custom-colors":2,"width":1})";
    QTest::newRow("random") << 5 << R"({"duration":10,"effect_name":"random-color","intensity":255,"saturation":255})";
}

void tst_KeystraEffects::defaults()
{
    QFETCH(int, type);
    QFETCH(QString, json);
    auto effect = make(KeystraEffectType(type));
    // Comparing the whole text also catches a key too many, which checks on single values would
    // miss.
    QCOMPARE(QString::fromUtf8(QJsonDocument(effect->getDataToJson()).toJson(QJsonDocument::Compact)), json);
}

void tst_KeystraEffects::hueUnits_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("degrees");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("768") << 768 << 180;
    // 1535 * 360 / 1536 is 359.77 and becomes 359: the result is cut, not rounded, so 360 cannot
    // come out.
    QTest::newRow("1535") << 1535 << 359;
    QTest::newRow("1536 full circle") << 1536 << 0;
    // Values beyond the circle become 0 and are not wrapped: 5000 modulo 1536 is 392, which would
    // have given 91 degrees.
    QTest::newRow("above") << 5000 << 0;
    QTest::newRow("negative") << -3 << 0;
}

void tst_KeystraEffects::hueUnits()
{
    QFETCH(int, units);
    QFETCH(int, degrees);
    QCOMPARE(KeypadJson::hueUnitsToDegrees(units), degrees);
    QCOMPARE(KeypadJson::degreesToHueUnits(120), 512);
    // 359 * 1536 / 360 is 1531.73, cut to 1531. A hue of 1535 that goes to degrees and back
    // therefore loses four units.
    QCOMPARE(KeypadJson::degreesToHueUnits(359), 1531);
    QCOMPARE(KeypadJson::degreesToHueUnits(-1), 0);

    // Read through a fixed colour: the stored colour has that hue.
    KeystraFixedColorEffect effect(nullptr, FixedColor);
    // With x and y both 0 the colour comes from the hue. Saturation and intensity are full because
    // a grey or black has no hue to compare.
    QJsonObject json{{"x", 0}, {"y", 0}, {"hue", units}, {"saturation", 255}, {"intensity", 255}};
    effect.setDataFromJson(json);
    QCOMPARE(ZQColor(effect.color()).hue8(), degrees);
}

void tst_KeystraEffects::washReading_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("value");
    // The key "duration" ends up in the property "speed", which is held between 1 and 86399.
    QTest::newRow("duration 0") << R"({"duration":0})"
                                << "speed" << 1;
    QTest::newRow("duration 100000") << R"({"duration":100000})"
                                     << "speed" << 86399;
    // Unlike the configuration reply, a value of the wrong type is not skipped here: it counts as
    // 0 and is raised to 1. Neither 20 nor the default 10 results.
    QTest::newRow("duration text") << R"({"duration":"20"})"
                                   << "speed" << 1;
    // A fraction is not cut to 2; it is treated like a wrong type and ends at 1.
    QTest::newRow("duration fraction") << R"({"duration":2.5})"
                                       << "speed" << 1;
    // The reply has no duration at all, and only then does the stored 10 stay.
    QTest::newRow("duration absent") << R"({"width":3})"
                                     << "speed" << 10;
    QTest::newRow("width 0") << R"({"width":0})"
                             << "width" << 1;
    QTest::newRow("width 600") << R"({"width":600})"
                               << "width" << 512;
    QTest::newRow("saturation -5") << R"({"saturation":-5})"
                                   << "saturation" << 0;
    QTest::newRow("saturation 300") << R"({"saturation":300})"
                                    << "saturation" << 255;
    // 4000000000 does not fit an int, so it reads as 0 and not as the upper limit. Compare the 300
    // above, which fits and is lowered to 255.
    QTest::newRow("intensity 4e9") << R"({"intensity":4000000000})"
                                   << "intensity" << 0;
    QTest::newRow("forward") << R"({"direction":"forward"})"
                             << "direction" << 0;
    // Only the exact lower-case word gives 0. Other case, empty text and a number all give 1.
    QTest::newRow("Forward") << R"({"direction":"Forward"})"
                             << "direction" << 1;
    QTest::newRow("empty direction") << R"({"direction":""})"
                                     << "direction" << 1;
    QTest::newRow("number direction") << R"({"direction":0})"
                                      << "direction" << 1;
}

void tst_KeystraEffects::washReading()
{
    QFETCH(QString, json);
    QFETCH(QString, property);
    QFETCH(int, value);
    // The three washes must read these keys alike, even those they do not write back, such as the
    // saturation of a custom wash.
    for (int type : {ColorWash, RainbowWash, CustomWash}) {
        auto effect = make(KeystraEffectType(type));
        QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        effect->setDataFromJson(o);
        // The names in the rows must be those of the Qt properties, because property() gives an
        // invalid value for an unknown name and toInt() turns that into 0.
        QCOMPARE(effect->property(property.toLatin1()).toInt(), value);
    }
}

void tst_KeystraEffects::randomFade_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("fade");
    QTest::newRow("enabled") << R"({"fade":"enabled"})" << true;
    // Only the exact text "enabled" switches the fade on; the JSON value true does not.
    QTest::newRow("true") << R"({"fade":true})" << false;
    QTest::newRow("Enabled") << R"({"fade":"Enabled"})" << false;
}

void tst_KeystraEffects::randomFade()
{
    QFETCH(QString, json);
    QFETCH(bool, fade);
    KeystraRandomColorEffect effect(nullptr, RandomColor);
    QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    effect.setDataFromJson(o);
    QCOMPARE(effect.fade(), fade);
    // The fade is read but not written back, whichever value it has.
    QVERIFY(!effect.getDataToJson().contains("fade"));
}

void tst_KeystraEffects::fixedColorReading_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected"); // text form, "keep" for unchanged
    QTest::newRow("green by hue") << R"({"x":0,"y":0,"hue":512,"saturation":255,"intensity":255})"
                                  << ZQColor::fromHsv8(120, 255, 255).aName();
    // Without x the whole colour is left alone, even though hue, saturation and intensity are all
    // there.
    QTest::newRow("x missing") << R"({"y":0,"hue":512,"saturation":255,"intensity":255})"
                               << "keep";
    // One zero is enough to fall back to the hue: with x at 0 the given y is not used, and hue 768
    // gives 180 degrees.
    QTest::newRow("x 0 y set") << R"({"x":0,"y":3000,"hue":768,"saturation":100,"intensity":200})"
                               << ZQColor::fromHsv8(180, 100, 200).aName();
    // x and y are sent in steps of 0.0001, so 12000 means 1.2. That is no valid chromaticity, and
    // the colour becomes empty text instead of keeping its old value.
    QTest::newRow("x above 1") << R"({"x":12000,"y":3000,"hue":0,"saturation":255,"intensity":255})"
                               << "";
    QTest::newRow("clamped sat") << R"({"x":0,"y":0,"hue":0,"saturation":999,"intensity":-1})"
                                 << ZQColor::fromHsv8(0, 255, 0).aName();
}

void tst_KeystraEffects::fixedColorReading()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    KeystraFixedColorEffect effect(nullptr, FixedColor);
    // No row produces this colour, so finding it afterwards proves that nothing was applied.
    effect.setColor(QStringLiteral("#123456"));
    QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    // Announced only for the row that causes it, since an expected message that does not come
    // fails the test.
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "ZQColor::fromxyY: xyY parameters out of range");
    effect.setDataFromJson(o);
    QCOMPARE(effect.color(), expected == "keep" ? QStringLiteral("#123456") : expected);
}

void tst_KeystraEffects::fixedColorYxyRoundTrip()
{
    SystemConfiguration::Instance()->setFixtureClass(ColorUtils::ProfileGenericRGB, false);
    KeystraFixedColorEffect effect(nullptr, FixedColor);
    QJsonObject in{{"x", 3127}, {"y", 3290}, {"hue", 0}, {"saturation", 0}, {"intensity", 255}};
    effect.setDataFromJson(in);
    const ZQColor color(effect.color());
    // With x and y both set, the colour is stored by its chromaticity and not by the hue in the
    // same reply.
    QCOMPARE(color.spec(), ZQColor::Yxy);
    QCOMPARE(qRound(color.getx() * 10000), 3127);
    const QJsonObject out = effect.getDataToJson();
    QVERIFY(qAbs(out.value("x").toInt() - 3127) <= 1);
    QVERIFY(qAbs(out.value("y").toInt() - 3290) <= 1);
    QVERIFY(out.value("intensity").toInt() > 0);
    for (const char *key : {"hue", "saturation", "intensity"}) {
        // The default -1 makes a missing key or a fraction fail the lower bound. The upper bound
        // is that of the hue, the widest of the three.
        const int v = out.value(key).toInt(-1);
        QVERIFY2(v >= 0 && v <= 1536, key);
    }
}

void tst_KeystraEffects::unchangedColorsWrittenAsRead_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("json");
    // Hue 1000 is 234.375 degrees and is stored as 234, which converts back to 998. Getting 1000
    // back means the units that were read are kept beside the colour.
    QTest::newRow("fixed, hue 1000") << int(FixedColor)
                                     << R"({"effect_name":"fixed-color","x":0,"y":0,"hue":1000,)"
                                        R"("saturation":200,"intensity":100})";
    QTest::newRow("fixed, hue 1535") << int(FixedColor)
                                     << R"({"effect_name":"fixed-color","x":0,"y":0,"hue":1535,)"
                                        R"("saturation":255,"intensity":255})";
    // Hue, saturation and intensity do not describe the same colour as x and y here. They still
    // have to come back as read and not be worked out from x and y.
    QTest::newRow("fixed, x and y") << int(FixedColor)
                                    << R"({"effect_name":"fixed-color","x":3127,"y":3290,"hue":1000,)"
                                       R"("saturation":17,"intensity":201})";
    // 1000 and 1001 both become 234 degrees and so the same colour. The units must be kept for
    // each position; a lookup by colour alone would mix them up.
    QTest::newRow("custom wash, neighbouring hues")
        << int(CustomWash)
        << R"({"effect_name":"custom-wash","duration":10,"direction":"reverse","width":3,"num-custom-colors":3,)"
           R"("custom-color-0":[1000,255,255,0,0],"custom-color-1":[1001,255,255,0,0],)"
           R"("custom-color-2":[77,30,40,3127,3290]})";
}

// Open -> save -> open ... : what the user did not touch goes back unchanged.
void tst_KeystraEffects::unchangedColorsWrittenAsRead()
{
    QFETCH(int, type);
    QFETCH(QString, json);
    SystemConfiguration::Instance()->setFixtureClass(ColorUtils::ProfileGenericRGB, false);
    const QJsonObject first = QJsonDocument::fromJson(json.toUtf8()).object();
    // A malformed row would give an empty object, and the key loop below would then pass without
    // checking anything.
    QVERIFY(!first.isEmpty());
    QJsonObject current = first;
    // Each cycle reads what the last one wrote, so small losses would add up: 1000 would become
    // 998, then 994.
    for (int cycle = 0; cycle < 10; ++cycle) {
        auto effect = make(KeystraEffectType(type));
        effect->setDataFromJson(current);
        current = effect->getDataToJson();
        // Only the keys of the first reply are compared; the effect may write others as well.
        for (const QString &key : first.keys())
            QCOMPARE(current.value(key), first.value(key));
    }
}

void tst_KeystraEffects::editedColorWrittenFromItsHue()
{
    KeystraFixedColorEffect effect(nullptr, FixedColor);
    QJsonObject in{{"x", 0}, {"y", 0}, {"hue", 1000}, {"saturation", 255}, {"intensity", 255}};
    effect.setDataFromJson(in);
    effect.setColor(ZQColor::fromHsv8(120, 255, 255).aName());
    // 120 degrees is 512 units. After an edit, the 1000 that was read must no longer be used.
    QCOMPARE(effect.getDataToJson().value("hue").toInt(), 512);
    // Back to the colour that was read: its own units again.
    effect.setDataFromJson(in);
    const QString read = effect.color();
    effect.setColor(ZQColor::fromHsv8(120, 255, 255).aName());
    // The units are matched by colour and not dropped at the first edit. Otherwise this would
    // write 998, worked out from 234 degrees.
    effect.setColor(read);
    QCOMPARE(effect.getDataToJson().value("hue").toInt(), 1000);
}

void tst_KeystraEffects::customWashReading_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("colors");
    const QString red = ZQColor::fromHsv8(0, 255, 255).aName();
    const QString cyan = ZQColor::fromHsv8(180, 255, 255).aName();
    // Without a count no colour is read, although one is present, and the two default colours are
    // gone as well.
    QTest::newRow("no count") << R"({"custom-color-0":[0,255,255,0,0]})" << QStringList();
    // The absent index 1 leaves no gap: the list has two entries. The last array has just three
    // elements, which is enough when x and y are not given.
    QTest::newRow("three of five and index 1 absent")
        << R"({"num-custom-colors":3,"custom-color-0":[0,255,255,0,0],"custom-color-2":[768,255,255]})"
        << QStringList{red, cyan};
    // A count above six is lowered to six. The seventh colour is cyan, so it would stand out if it
    // were read.
    QTest::newRow("count 9 reads six")
        << R"({"num-custom-colors":9,"custom-color-0":[0,255,255],"custom-color-1":[0,255,255],)"
           R"("custom-color-2":[0,255,255],"custom-color-3":[0,255,255],"custom-color-4":[0,255,255],)"
           R"("custom-color-5":[0,255,255],"custom-color-6":[768,255,255]})"
        << QStringList{red, red, red, red, red, red};
    // Three or five elements make a colour, four do not. Such an entry keeps its place as empty
    // text, whereas an absent one is dropped.
    QTest::newRow("four elements") << R"({"num-custom-colors":1,"custom-color-0":[0,255,255,0]})"
                                   << QStringList{QString()};
    QTest::newRow("not an array") << R"({"num-custom-colors":1,"custom-color-0":"red"})" << QStringList{QString()};
}

void tst_KeystraEffects::customWashReading()
{
    QFETCH(QString, json);
    QFETCH(QStringList, colors);
    CustomWashEffect effect(nullptr, CustomWash);
    QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    effect.setDataFromJson(o);
    QCOMPARE(effect.colorList(), colors);
}

void tst_KeystraEffects::settersSignalOnce()
{
    RainbowWashEffect wash(nullptr, RainbowWash);
    QSignalSpy params(&wash, &KeystraEffect::effectParamsChanged);
    QSignalSpy width(&wash, &ColorWashEffect::widthChanged);
    wash.setWidth(7);
    // Setting the same value again must be silent, so each spy still counts one signal after two
    // calls.
    wash.setWidth(7);
    QCOMPARE(width.count(), 1);
    // The first argument of the first signal, which carries the new width.
    QCOMPARE(width.first().first().toInt(), 7);
    QCOMPARE(params.count(), 1);
    // 10 is the default duration, so nothing changes and the count stays at 1.
    wash.setSpeed(10); // already stored
    QCOMPARE(params.count(), 1);

    CustomWashEffect custom(nullptr, CustomWash);
    QSignalSpy list(&custom, &CustomWashEffect::colorListChanged);
    // These are the two default colours, hue 0 and 120 degrees, so this list is no change.
    custom.setColorList({"#ff0000", "#00ff00"});
    QCOMPARE(list.count(), 0);
    custom.setColorList({"#ff0000"});
    QCOMPARE(list.count(), 1);

    KeystraFixedColorEffect fixed(nullptr, FixedColor);
    QSignalSpy fixedParams(&fixed, &KeystraEffect::effectParamsChanged);
    // A new fixed colour already holds this text; setting it must not look like an edit.
    fixed.setColor(KeystraFixedColorEffect::getDefaultColorString());
    QCOMPARE(fixedParams.count(), 0);
    fixed.setColor(QStringLiteral("#0000ff"));
    QCOMPARE(fixedParams.count(), 1);
}

void tst_KeystraEffects::readingEmitsNothing()
{
    // Covers the types 0 to 5. Listeners take effectParamsChanged as a change to the effect, so
    // filling one from a reply must not send it.
    for (int type = 0; type < 6; ++type) {
        auto effect = make(KeystraEffectType(type));
        QSignalSpy params(effect.get(), &KeystraEffect::effectParamsChanged);
        // One reply serves all the types, each taking the keys it knows. The values differ from
        // the defaults, so the silence does not come from setting what was already stored.
        QJsonObject o = object(R"({"x":0,"y":0,"hue":100,"saturation":3,"intensity":4,"duration":5,)"
                               R"("width":6,"direction":"reverse","num-custom-colors":1,"custom-color-0":[1,2,3]})");
        effect->setDataFromJson(o);
        QCOMPARE(params.count(), 0);
    }
}

QTEST_GUILESS_MAIN(tst_KeystraEffects)
#include "tst_keystraeffects.moc"
