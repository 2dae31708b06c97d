/*
 * Checks that effects survive being written as XML and read back, and that odd texts read as
 * agreed defaults. For the round trip, makeKind and setCommon fill an effect with telling values
 * and give the texts expected for them; the effect is saved in a root container, read by an
 * outside Python script and then by EffectFactory, and compareKind matches the fields. The second
 * test goes the other way: it loads handwritten XML and uses ownTexts to write the result out
 * again. Both lean on a fixed key order, with 21 common keys ahead of the kind's own, so a change
 * to the written keys must be followed in the expected lists here.
 */
#include "ChasingRainbowEffect.h"
#include "CrossFadeEffect.h"
#include "CustomRainbowEffect.h"
#include "EffectFactory.h"
#include "EffectTestModel.h"
#include "FixedColorEffect.h"
#include "FixedWhiteEffect.h"
#include "FlashEffect.h"
#include "ImageEffect.h"
#include "MetaEffect.h"
#include "RandomColorEffect.h"
#include "SelectionEffect.h"
#include "SparkleEffect.h"
#include "SparkleGroupEffect.h"
#include "StreakEffect.h"
#include "SweepEffect.h"
#include "WhiteCrossFadeEffect.h"
#include "XYBurstEffect.h"
#include "XYSpiralEffect.h"
#include "XYTextEffect.h"

#include <QDir>
#include <QImage>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtTest>

namespace {

using Keys = QList<QPair<QString, QString>>;

// Alpha defaults to 255; the calls that pass a fourth value use a different alpha to see that it
// is kept too.
ZQColor rgb(int r, int g, int b, int a = 255)
{
    return ZQColor::fromRgb8(r, g, b, a);
}

// Every common key away from its default.
void setCommon(Effect *e)
{
    // The ampersand and angle brackets only come back intact if the writer escapes them.
    e->setName("Name & <more>");
    e->setEid(42);
    // Replaces the group id of 1 that makeKind passed to the constructor. The value does not fit
    // in 32 bits, so a narrowing on the way would show.
    e->setGid(123456789012345ull);
    e->setTransparency(0.125);
    e->setPriority(3);
    e->setBegin(11);
    // roundTrip gives a container's child the same end of 22; change both together.
    e->setEnd(22);
    e->setFadeIn(33);
    e->setFadeOut(44);
    e->setStartType(Effect::START_LINKED);
    e->setStartFixedTime(55);
    e->setStartLinkEid(6);
    e->setStartLinkStart(false);
    e->setStartLinkOffset(-2.5);
    e->setEndType(Effect::END_LINKED);
    e->setEndFixedTime(66);
    e->setEndLinkEid(7);
    e->setEndLinkStart(false);
    // One third has no short decimal form, so it shows how far the written text is rounded.
    e->setEndLinkOffset(1.0 / 3);
    e->setEndCycleCount(4);
}

// The texts expected for the values in setCommon, in the order they are written. They are compared
// as a list, so a swapped key fails just as a wrong text does. Flags appear as 0 or 1 and the
// linked start and end types as 1. The list has 21 entries, a number that roundTrip and ownTexts
// repeat as a literal.
Keys commonTexts(const QString &type)
{
    return {{"type", type},
            {"name", "Name & <more>"},
            {"eid", "42"},
            {"gid", "123456789012345"},
            {"transparency", "0.125"},
            {"priority", "3"},
            {"begin", "11"},
            {"end", "22"},
            {"fadein", "33"},
            {"fadeout", "44"},
            {"starttype", "1"},
            {"startfixedtime", "55"},
            {"startlinkeid", "6"},
            {"startlinkstart", "0"},
            {"startlinkoffset", "-2.5"},
            {"endtype", "1"},
            {"endfixedtime", "66"},
            {"endlinkeid", "7"},
            {"endlinkstart", "0"},
            {"endlinkoffset", "0.333333"},
            {"endcyclecount", "4"}};
}

// Compares the fields set by setCommon through their getters. A failing QCOMPARE records the
// failure and returns from this function only, so compareKind still goes on to the kind's own
// fields.
void compareCommon(Effect *read, Effect *written)
{
    QCOMPARE(read->getType(), written->getType());
    QCOMPARE(read->getName(), written->getName());
    QCOMPARE(read->getEid(), written->getEid());
    QCOMPARE(read->getGid(), written->getGid());
    QCOMPARE(read->getTransparency(), written->getTransparency());
    QCOMPARE(read->getPriority(), written->getPriority());
    QCOMPARE(read->getBegin(), written->getBegin());
    QCOMPARE(read->getEnd(), written->getEnd());
    QCOMPARE(read->getFadeIn(), written->getFadeIn());
    QCOMPARE(read->getFadeOut(), written->getFadeOut());
    QCOMPARE(read->getStartType(), written->getStartType());
    QCOMPARE(read->getStartFixedTime(), written->getStartFixedTime());
    QCOMPARE(read->getStartLinkEid(), written->getStartLinkEid());
    QCOMPARE(read->getStartLinkStart(), written->getStartLinkStart());
    QCOMPARE(read->getStartLinkOffset(), written->getStartLinkOffset());
    QCOMPARE(read->getEndType(), written->getEndType());
    QCOMPARE(read->getEndFixedTime(), written->getEndFixedTime());
    QCOMPARE(read->getEndLinkEid(), written->getEndLinkEid());
    QCOMPARE(read->getEndLinkStart(), written->getEndLinkStart());
    // Written as 0.333333, the offset comes back about 0.00000033 short of one third, which is
    // within the tolerance but not always equal under QCOMPARE.
    QVERIFY(qAbs(read->getEndLinkOffset() - written->getEndLinkOffset()) < 1e-6);
    QCOMPARE(read->getEndCycleCount(), written->getEndCycleCount());
}

// A folder with one frame and an image file, made once for the image kinds.
struct ImageFiles
{
    // The frames folder has to exist before the first save, since QImage::save does not create
    // folders. The members are built before this body runs, so dir is ready here even though it is
    // declared last.
    ImageFiles()
    {
        QImage frame(4, 3, QImage::Format_RGB32);
        frame.fill(QColor(10, 20, 30));
        QDir().mkpath(dir.filePath("frames"));
        frame.save(dir.filePath("frames/frame1.png"));
        frame.save(dir.filePath("still.png"));
    }
    QString folder() const { return dir.filePath("frames"); }
    QString still() const { return dir.filePath("still.png"); }
    // QTemporaryDir removes the folder with its contents when destroyed, so both paths are good
    // only as long as this object lives.
    QTemporaryDir dir;
};

// Made on the first call and kept until the program ends, so the files are still there when the
// factory reads an effect back and loads its picture. Both image kinds share the one folder.
const ImageFiles &imageFiles()
{
    static const ImageFiles files;
    return files;
}

// The kind with non-default values in its own keys, and their texts in order.
Effect *makeKind(int id, MapModel *model, Keys &keys)
{
    // The ids are the effects' own type ids, which roundTrip checks against getTypeId. The caller
    // owns the returned object. Each branch has two halves to keep in step: the setters, and the
    // list of texts in the order the effect writes them.
    switch (id) {
    case 5: {
        auto *e = new FlashEffect(model, 1, nullptr);
        // A real folder with one frame in it, so that the effect has something to load both here
        // and when it is read back.
        e->setAnimationDir(imageFiles().folder());
        e->setPreload(true);
        e->setFps(30);
        e->setXOffset(1.5);
        e->setYOffset(-2.25);
        e->setScale(0.5);
        e->setTransparentColor(rgb(1, 2, 3));
        e->setTransparencyEnabled(true);
        e->setSmooth(false);
        // Numbers are expected in their shortest form, such as 1.5 or 30 without trailing zeros,
        // and flags as 0 or 1. Colour texts come from the same aName call on an equal colour, so
        // this list does not fix the colour format itself.
        keys = {{"animationdir", imageFiles().folder()},
                {"preload", "1"},
                {"fps", "30"},
                {"xoffset", "1.5"},
                {"yoffset", "-2.25"},
                {"scale", "0.5"},
                {"transcolor", rgb(1, 2, 3).aName()},
                {"transenabled", "1"},
                {"smooth", "0"}};
        return e;
    }
    case 6: {
        auto *e = new ImageEffect(model, 1, nullptr);
        e->setImageFile(imageFiles().still());
        e->setCycleTime(2.5);
        e->setStartX(1.25);
        // A whole number in a floating point field is written without a decimal part: -3, not
        // -3.0.
        e->setStartY(-3);
        e->setEndX(100);
        e->setEndY(7.5);
        e->setStartScale(2);
        e->setEndScale(0.25);
        e->setSmooth(false);
        e->setTransparentColor(rgb(4, 5, 6));
        e->setTransparencyEnabled(true);
        // Alpha 100 makes this background colour partly transparent, unlike the transparent colour
        // set above.
        e->setBackgroundColor(rgb(7, 8, 9, 100));
        keys = {{"imagefile", imageFiles().still()},
                {"cycletime", "2.5"},
                {"startx", "1.25"},
                {"starty", "-3"},
                {"endx", "100"},
                {"endy", "7.5"},
                {"startscale", "2"},
                {"endscale", "0.25"},
                {"smooth", "0"},
                {"transcolor", rgb(4, 5, 6).aName()},
                {"transenabled", "1"},
                {"bgcolor", rgb(7, 8, 9, 100).aName()}};
        return e;
    }
    case 9: {
        auto *e = new SparkleEffect(model, 1, nullptr);
        e->setDecayRate(25);
        e->setDensity(3);
        // The time constant is what ends up under the key cycletime; there is no key of its own
        // for it in the list below.
        e->setTimeConstant(4);
        e->setSparkleColor(rgb(200, 150, 100));
        e->setBgColor(rgb(1, 2, 3, 50));
        e->setSparkleTransparency(true);
        e->setBgTransparency(true);
        keys = {{"decay", "25"},
                {"density", "3"},
                {"cycletime", "4"},
                {"sparklecolor", rgb(200, 150, 100).aName()},
                {"bgcolor", rgb(1, 2, 3, 50).aName()},
                {"sparkletrans", "1"},
                {"bgtrans", "1"}};
        return e;
    }
    case 10: {
        auto *e = new SparkleGroupEffect(model, 1, nullptr);
        e->setDecayRate(7);
        e->setDensity(2000);
        e->setCycleTime(2.5);
        // Plain QColor here, not ZQColor as in the sparkle kind, and the expected texts are
        // six-digit names: 10, 20, 30 are 0a, 14, 1e in hex, giving #0a141e.
        e->setSparkleColor(QColor(10, 20, 30));
        e->setBgColor(QColor(250, 251, 252));
        e->setSparkleTransparency(true);
        e->setBgTransparency(true);
        keys = {{"decay", "7"},
                {"density", "2000"},
                {"cycletime", "2.5"},
                {"sparklecolor", "#0a141e"},
                {"bgcolor", "#fafbfc"},
                {"sparkletrans", "1"},
                {"bgtrans", "1"}};
        return e;
    }
    case 14: {
        // Both direction flags are set to true and the centre gets a negative coordinate, so
        // neither a dropped flag nor a lost sign can pass.
        auto *e = new XYBurstEffect(model, 1, nullptr);
        e->setCycleTime(7.5);
        e->setWidth(50);
        e->setCenterX(1.5);
        e->setCenterY(-2);
        e->setCycleDir(true);
        e->setRainbowDir(true);
        keys = {{"cycletime", "7.5"}, {"width", "50"},   {"centerx", "1.5"},
                {"centery", "-2"},    {"cycledir", "1"}, {"rainbowdir", "1"}};
        return e;
    }
    case 15: {
        auto *e = new XYSpiralEffect(model, 1, nullptr);
        e->setCycleTime(3);
        e->setTwist(12.5);
        e->setNumber(3);
        // The flag is tested in its false state, expected as the text 0.
        e->setClockwise(false);
        e->setCenterX(0.5);
        e->setCenterY(2.25);
        keys = {{"cycletime", "3"},  {"twist", "12.5"},  {"number", "3"},
                {"clockwise", "0"}, {"centerx", "0.5"}, {"centery", "2.25"}};
        return e;
    }
    case 16: {
        auto *e = new XYTextEffect(model, 1, nullptr);
        // Like the common name, this text needs escaping, here in one of the kind's own keys.
        e->setText("Hi & <you>");
        e->setFontName("Liberation Sans");
        e->setFontSize(48);
        e->setFontBold(true);
        e->setFontItalic(true);
        e->setSmooth(true);
        // Another kind with QColor: 10, 11, 12 becomes #0a0b0c, and 254, 253, 252 below becomes
        // #fefdfc.
        e->setFgColor(QColor(10, 11, 12));
        e->setFgTransparency(true);
        e->setBgColor(QColor(254, 253, 252));
        e->setBgTransparency(true);
        e->setCycleTime(2.5);
        keys = {{"text", "Hi & <you>"},
                {"font", "Liberation Sans"},
                {"fontsize", "48"},
                {"bold", "1"},
                {"italic", "1"},
                {"smooth", "1"},
                {"fgcolor", "#0a0b0c"},
                {"fgtrans", "1"},
                {"bgcolor", "#fefdfc"},
                {"bgtrans", "1"},
                {"cycletime", "2.5"}};
        return e;
    }
    case 17: {
        auto *e = new SelectionEffect(model, 1, nullptr);
        e->setFgColor(rgb(0, 128, 255));
        // All four parts are 9, so this colour is nearly transparent; the foreground is opaque.
        e->setBgColor(rgb(9, 9, 9, 9));
        keys = {{"fgcolor", rgb(0, 128, 255).aName()}, {"bgcolor", rgb(9, 9, 9, 9).aName()}};
        return e;
    }
    case 0: {
        auto *e = new FixedColorEffect(model, 1, nullptr);
        e->setColor(rgb(10, 20, 30, 200));
        // The expected text is taken from the getter, so this checks the writing of whatever
        // colour the effect holds after the setter.
        keys = {{"color", e->getColor().aName()}};
        return e;
    }
    case 1: {
        auto *e = new ChasingRainbowEffect(model, 1, nullptr);
        e->setStartColor(rgb(200, 100, 50));
        e->setReverseColor(true);
        e->setReverseDir(true);
        // 12.75 and the cycle time of 2.5 are exact in binary, so they can be compared for
        // equality after reading.
        e->setGroupOffset(12.75);
        e->setCycleTime(2.5);
        keys = {{"startcolor", e->getStartColor().aName()},
                {"reversecolor", "1"},
                {"reversedir", "1"},
                {"groupoffset", "12.75"},
                {"cycletime", "2.5"}};
        return e;
    }
    case 2: {
        auto *e = new CrossFadeEffect(model, 1, nullptr);
        e->setStartColor(rgb(1, 2, 3));
        e->setEndColor(rgb(4, 5, 6, 7));
        e->setStartTrans(true);
        e->setEndTrans(true);
        // Eight significant digits on purpose. The text keeps six, so 1234.5678 is expected as
        // 1234.57, and compareKind has to allow for that loss.
        e->setTime(1234.5678);
        keys = {{"startcolor", e->getStartColor().aName()},
                {"endcolor", e->getEndColor().aName()},
                {"starttrans", "1"},
                {"endtrans", "1"},
                {"time", "1234.57"}};
        return e;
    }
    case 3: {
        auto *e = new CustomRainbowEffect(model, 1, nullptr);
        e->setGroupOffset(0.3);
        keys = {{"groupoffset", "0.3"}};
        // Two palette entries with values that depend on n, so mixed up entries would be noticed:
        // entry 0 has colour (0, 60, 90), duration 2.25 and white 17; entry 1 has (30, 60, 90),
        // 3.25 and 18.
        for (int n = 0; n < 2; ++n) {
            auto *entry = new colorEntry;
            entry->color = rgb(30 * n, 60, 90);
            entry->duration = 2.25 + n;
            entry->fade = 0.75;
            entry->white = 17 + n;
            entry->transparency = 0.0625;
            // The entry is handed to the effect here and is not deleted in this function.
            e->addColorEntryItem(entry);
            const QString i = QString::number(n);
            // The five keys of one entry stand together with the entry's number as suffix, so the
            // order is color_0, duration_0, fade_0, white_0, trans_0 and then the same for 1.
            keys += Keys{{"color_" + i, entry->color.aName()},
                         {"duration_" + i, QString::number(2.25 + n)},
                         {"fade_" + i, "0.75"},
                         {"white_" + i, QString::number(17 + n)},
                         {"trans_" + i, "0.0625"}};
        }
        return e;
    }
    case 4: {
        auto *e = new FixedWhiteEffect(model, 1, nullptr);
        e->setTemperature(100);
        e->setIntensity(90);
        e->setInputType(1);
        e->setWarm(30);
        e->setCool(20);
        // XML names are case-sensitive: inputType has a capital letter, unlike most keys here, and
        // has to be spelt this way.
        keys = {{"temperature", "100"}, {"intensity", "90"}, {"inputType", "1"}, {"warm", "30"}, {"cool", "20"}};
        return e;
    }
    case 8: {
        auto *e = new RandomColorEffect(model, 1, nullptr);
        e->setStartColor(rgb(250, 10, 10, 128));
        e->setTime(2.5);
        e->setFadeTime(0.125);
        e->setCycleCount(12);
        // A negative offset, to see that the sign is kept.
        e->setOffset(-0.75);
        keys = {{"startcolor", e->getStartColor().aName()},
                {"time", "2.5"},
                {"fadetime", "0.125"},
                {"cyclecount", "12"},
                {"offset", "-0.75"}};
        return e;
    }
    case 13: {
        auto *e = new WhiteCrossFadeEffect(model, 1, nullptr);
        // The ten numbers from 1 to 10 are all different, so a start value written under an end
        // key, or two neighbours swapped, cannot go unnoticed.
        e->setTemperatureStart(1);
        e->setIntensityStart(2);
        e->setInputTypeStart(3);
        e->setWarmStart(4);
        e->setCoolStart(5);
        e->setTemperatureEnd(6);
        e->setIntensityEnd(7);
        e->setInputTypeEnd(8);
        e->setWarmEnd(9);
        e->setCoolEnd(10);
        e->setStartTransparency(true);
        e->setEndTransparency(true);
        e->setTime(0.25);
        // Two spellings meet in this list: the white settings end in a capitalised Start or End,
        // while starttrans and endtrans are all lower case.
        keys = {{"temperatureStart", "1"}, {"intensityStart", "2"}, {"inputTypeStart", "3"}, {"warmStart", "4"},
                {"coolStart", "5"},        {"temperatureEnd", "6"}, {"intensityEnd", "7"},   {"inputTypeEnd", "8"},
                {"warmEnd", "9"},          {"coolEnd", "10"},       {"starttrans", "1"},     {"endtrans", "1"},
                {"time", "0.25"}};
        return e;
    }
    case 7: {
        auto *e = new MetaEffect(model, 1, nullptr);
        e->setBrightness(0.5);
        e->setLoop(false);
        // The version has no setter call above; the container writes it by itself, so this text
        // has to change together with what it writes. Nested effects are not listed, as roundTrip
        // adds and checks the child.
        keys = {{"brightness", "0.5"}, {"loop", "0"}, {"version", "2.3.1"}};
        return e;
    }
    case 11: {
        auto *e = new StreakEffect(model, 1, nullptr);
        e->setFgColor(rgb(9, 8, 7));
        e->setBgColor(rgb(6, 5, 4));
        // Width and the two tails get different numbers, 6, 2 and 3, so that a mix-up between them
        // shows.
        e->setWidth(6);
        e->setFwdTail(2);
        e->setRevTail(3);
        e->setReverse(true);
        e->setCycleTime(7.125);
        e->setFgTransparency(true);
        e->setBgTransparency(true);
        e->setWrap(true);
        keys = {{"fgcolor", e->getFgColor().aName()},
                {"bgcolor", e->getBgColor().aName()},
                {"width", "6"},
                {"fwdtail", "2"},
                {"revtail", "3"},
                {"reverse", "1"},
                {"cycletime", "7.125"},
                {"fgtrans", "1"},
                {"bgtrans", "1"},
                {"wrap", "1"}};
        return e;
    }
    case 12: {
        auto *e = new SweepEffect(model, 1, nullptr);
        e->setFgColor(rgb(1, 200, 3));
        e->setBgColor(rgb(4, 5, 250));
        // Leading zeros are not significant digits, so all six digits of 123456 survive. Unlike
        // the cross fade's time, this value is therefore compared with the written effect
        // directly.
        e->setCycleTime(0.000123456);
        e->setReverse(true);
        e->setFgTransparency(true);
        e->setBgTransparency(true);
        keys = {{"fgcolor", e->getFgColor().aName()},
                {"bgcolor", e->getBgColor().aName()},
                {"cycletime", "0.000123456"},
                {"reverse", "1"},
                {"fgtrans", "1"},
                {"bgtrans", "1"}};
        return e;
    }
    }
    // Reached for an id without a case, with keys left untouched; the QVERIFY on the pointer in
    // roundTrip turns this into a failure.
    return nullptr;
}

// Compares a read effect with the one it was written from. The type ids are checked first because
// the static_casts below rely on them for both objects: a mismatch returns here before a cast can
// be made to the wrong class. A kind added to makeKind needs a case here too, since an id without
// one passes with only its common fields compared.
void compareKind(Effect *read, Effect *written)
{
    QCOMPARE(read->getTypeId(), written->getTypeId());
    compareCommon(read, written);
    switch (written->getTypeId()) {
    case 5: {
        auto *r = static_cast<FlashEffect *>(read);
        auto *w = static_cast<FlashEffect *>(written);
        QCOMPARE(r->getAnimationDir(), w->getAnimationDir());
        QCOMPARE(r->getPreload(), w->getPreload());
        QCOMPARE(r->getFps(), w->getFps());
        QCOMPARE(r->getXOffset(), w->getXOffset());
        QCOMPARE(r->getYOffset(), w->getYOffset());
        QCOMPARE(r->getScale(), w->getScale());
        QCOMPARE(r->getTransparentColor(), w->getTransparentColor());
        QCOMPARE(r->getTransparencyEnabled(), w->getTransparencyEnabled());
        QCOMPARE(r->getSmooth(), w->getSmooth());
        break;
    }
    case 6: {
        auto *r = static_cast<ImageEffect *>(read);
        auto *w = static_cast<ImageEffect *>(written);
        QCOMPARE(r->getImageFile(), w->getImageFile());
        // The path alone is not enough: the read effect must also have loaded the picture, which
        // needs the file from imageFiles to be there still.
        QVERIFY(r->getImageLoaded());
        QCOMPARE(r->getCycleTime(), w->getCycleTime());
        QCOMPARE(r->getStartX(), w->getStartX());
        QCOMPARE(r->getStartY(), w->getStartY());
        QCOMPARE(r->getEndX(), w->getEndX());
        QCOMPARE(r->getEndY(), w->getEndY());
        QCOMPARE(r->getStartScale(), w->getStartScale());
        QCOMPARE(r->getEndScale(), w->getEndScale());
        QCOMPARE(r->getSmooth(), w->getSmooth());
        QCOMPARE(r->getTransparentColor(), w->getTransparentColor());
        QCOMPARE(r->getTransparencyEnabled(), w->getTransparencyEnabled());
        QCOMPARE(r->getBackgroundColor(), w->getBackgroundColor());
        break;
    }
    case 9: {
        auto *r = static_cast<SparkleEffect *>(read);
        auto *w = static_cast<SparkleEffect *>(written);
        QCOMPARE(r->getDecayRate(), w->getDecayRate());
        QCOMPARE(r->getDensity(), w->getDensity());
        // Only the time constant was set in makeKind, and only one key was written for it, yet
        // both getters must agree with the written effect.
        QCOMPARE(r->getCycleTime(), w->getCycleTime());
        QCOMPARE(r->getTimeConstant(), w->getTimeConstant());
        QCOMPARE(r->getSparkleColor(), w->getSparkleColor());
        QCOMPARE(r->getBgColor(), w->getBgColor());
        QCOMPARE(r->getSparkleTransparency(), w->getSparkleTransparency());
        QCOMPARE(r->getBgTransparency(), w->getBgTransparency());
        break;
    }
    case 10: {
        auto *r = static_cast<SparkleGroupEffect *>(read);
        auto *w = static_cast<SparkleGroupEffect *>(written);
        QCOMPARE(r->getDecayRate(), w->getDecayRate());
        QCOMPARE(r->getDensity(), w->getDensity());
        QCOMPARE(r->getCycleTime(), w->getCycleTime());
        // These getters belong to the kind that takes QColor, so the toString below for ZQColor
        // plays no part in a failure message here.
        QCOMPARE(r->getSparkleColor(), w->getSparkleColor());
        QCOMPARE(r->getBgColor(), w->getBgColor());
        QCOMPARE(r->getSparkleTransparency(), w->getSparkleTransparency());
        QCOMPARE(r->getBgTransparency(), w->getBgTransparency());
        break;
    }
    case 14: {
        auto *r = static_cast<XYBurstEffect *>(read);
        auto *w = static_cast<XYBurstEffect *>(written);
        QCOMPARE(r->getCycleTime(), w->getCycleTime());
        QCOMPARE(r->getWidth(), w->getWidth());
        QCOMPARE(r->getCenterX(), w->getCenterX());
        QCOMPARE(r->getCenterY(), w->getCenterY());
        QCOMPARE(r->getCycleDir(), w->getCycleDir());
        QCOMPARE(r->getRainbowDir(), w->getRainbowDir());
        break;
    }
    case 15: {
        auto *r = static_cast<XYSpiralEffect *>(read);
        auto *w = static_cast<XYSpiralEffect *>(written);
        QCOMPARE(r->getCycleTime(), w->getCycleTime());
        QCOMPARE(r->getTwist(), w->getTwist());
        QCOMPARE(r->getNumber(), w->getNumber());
        QCOMPARE(r->getClockwise(), w->getClockwise());
        QCOMPARE(r->getCenterX(), w->getCenterX());
        QCOMPARE(r->getCenterY(), w->getCenterY());
        break;
    }
    case 16: {
        auto *r = static_cast<XYTextEffect *>(read);
        auto *w = static_cast<XYTextEffect *>(written);
        // Covers the unescaped text: the reader must give back the ampersand and brackets as
        // characters.
        QCOMPARE(r->getText(), w->getText());
        QCOMPARE(r->getFontName(), w->getFontName());
        QCOMPARE(r->getFontSize(), w->getFontSize());
        QCOMPARE(r->getFontBold(), w->getFontBold());
        QCOMPARE(r->getFontItalic(), w->getFontItalic());
        QCOMPARE(r->getSmooth(), w->getSmooth());
        QCOMPARE(r->getFgColor(), w->getFgColor());
        QCOMPARE(r->getFgTransparency(), w->getFgTransparency());
        QCOMPARE(r->getBgColor(), w->getBgColor());
        QCOMPARE(r->getBgTransparency(), w->getBgTransparency());
        QCOMPARE(r->getCycleTime(), w->getCycleTime());
        break;
    }
    case 17: {
        auto *r = static_cast<SelectionEffect *>(read);
        auto *w = static_cast<SelectionEffect *>(written);
        QCOMPARE(r->getFgColor(), w->getFgColor());
        QCOMPARE(r->getBgColor(), w->getBgColor());
        break;
    }
    case 0:
        QCOMPARE(static_cast<FixedColorEffect *>(read)->getColor(),
                 static_cast<FixedColorEffect *>(written)->getColor());
        break;
    case 1: {
        auto *r = static_cast<ChasingRainbowEffect *>(read);
        auto *w = static_cast<ChasingRainbowEffect *>(written);
        QCOMPARE(r->getStartColor(), w->getStartColor());
        QCOMPARE(r->getReverseColor(), w->getReverseColor());
        QCOMPARE(r->getReverseDir(), w->getReverseDir());
        QCOMPARE(r->getGroupOffset(), w->getGroupOffset());
        QCOMPARE(r->getCycleTime(), w->getCycleTime());
        break;
    }
    case 2: {
        auto *r = static_cast<CrossFadeEffect *>(read);
        auto *w = static_cast<CrossFadeEffect *>(written);
        QCOMPARE(r->getStartColor(), w->getStartColor());
        QCOMPARE(r->getEndColor(), w->getEndColor());
        QCOMPARE(r->getStartTrans(), w->getStartTrans());
        QCOMPARE(r->getEndTrans(), w->getEndTrans());
        // The written effect still holds 1234.5678, so comparing the two objects would fail; the
        // literal is the value of the written text.
        QCOMPARE(r->getTime(), 1234.57); // six significant digits
        break;
    }
    case 3: {
        auto *r = static_cast<CustomRainbowEffect *>(read);
        auto *w = static_cast<CustomRainbowEffect *>(written);
        QCOMPARE(r->getGroupOffset(), w->getGroupOffset());
        // The sizes are compared first, and a mismatch returns, so the loop never asks the read
        // effect for an entry it does not have.
        QCOMPARE(r->getColorEntryList().size(), w->getColorEntryList().size());
        for (int n = 0; n < w->getColorEntryList().size(); ++n) {
            QCOMPARE(r->getColorEntryItemColor(n), w->getColorEntryItemColor(n));
            QCOMPARE(r->getColorEntryItemDuration(n), w->getColorEntryItemDuration(n));
            QCOMPARE(r->getColorEntryItemFade(n), w->getColorEntryItemFade(n));
            QCOMPARE(r->getColorEntryItemWhite(n), w->getColorEntryItemWhite(n));
            QCOMPARE(r->getColorEntryItemTransparency(n), w->getColorEntryItemTransparency(n));
        }
        // makeKind never sets a cycle time for this kind; the two effects must arrive at the same
        // one from equal contents.
        QCOMPARE(r->getCycleTimeMS(), w->getCycleTimeMS());
        break;
    }
    case 4: {
        auto *r = static_cast<FixedWhiteEffect *>(read);
        auto *w = static_cast<FixedWhiteEffect *>(written);
        QCOMPARE(r->getTemperature(), w->getTemperature());
        QCOMPARE(r->getIntensity(), w->getIntensity());
        QCOMPARE(r->getInputType(), w->getInputType());
        QCOMPARE(r->getWarm(), w->getWarm());
        QCOMPARE(r->getCool(), w->getCool());
        break;
    }
    case 8: {
        auto *r = static_cast<RandomColorEffect *>(read);
        auto *w = static_cast<RandomColorEffect *>(written);
        QCOMPARE(r->getStartColor(), w->getStartColor());
        QCOMPARE(r->getTime(), w->getTime());
        QCOMPARE(r->getFadeTime(), w->getFadeTime());
        QCOMPARE(r->getCycleCount(), w->getCycleCount());
        QCOMPARE(r->getOffset(), w->getOffset());
        break;
    }
    case 13: {
        auto *r = static_cast<WhiteCrossFadeEffect *>(read);
        auto *w = static_cast<WhiteCrossFadeEffect *>(written);
        // Start and end fields have separate getters throughout, so together with the distinct
        // numbers from makeKind a crossed pair fails at its own line.
        QCOMPARE(r->getTemperatureStart(), w->getTemperatureStart());
        QCOMPARE(r->getIntensityStart(), w->getIntensityStart());
        QCOMPARE(r->getInputTypeStart(), w->getInputTypeStart());
        QCOMPARE(r->getWarmStart(), w->getWarmStart());
        QCOMPARE(r->getCoolStart(), w->getCoolStart());
        QCOMPARE(r->getTemperatureEnd(), w->getTemperatureEnd());
        QCOMPARE(r->getIntensityEnd(), w->getIntensityEnd());
        QCOMPARE(r->getInputTypeEnd(), w->getInputTypeEnd());
        QCOMPARE(r->getWarmEnd(), w->getWarmEnd());
        QCOMPARE(r->getCoolEnd(), w->getCoolEnd());
        QCOMPARE(r->getStartTransparency(), w->getStartTransparency());
        QCOMPARE(r->getEndTransparency(), w->getEndTransparency());
        QCOMPARE(r->getTime(), w->getTime());
        break;
    }
    case 7: {
        auto *r = static_cast<MetaEffect *>(read);
        auto *w = static_cast<MetaEffect *>(written);
        // Only the container's own fields are compared. The number of nested effects is checked in
        // roundTrip, and the version is checked there as text only.
        QCOMPARE(r->getBrightness(), w->getBrightness());
        QCOMPARE(r->getLoop(), w->getLoop());
        break;
    }
    case 11: {
        auto *r = static_cast<StreakEffect *>(read);
        auto *w = static_cast<StreakEffect *>(written);
        QCOMPARE(r->getFgColor(), w->getFgColor());
        QCOMPARE(r->getBgColor(), w->getBgColor());
        QCOMPARE(r->getWidth(), w->getWidth());
        QCOMPARE(r->getFwdTail(), w->getFwdTail());
        QCOMPARE(r->getRevTail(), w->getRevTail());
        QCOMPARE(r->getReverse(), w->getReverse());
        QCOMPARE(r->getCycleTime(), w->getCycleTime());
        QCOMPARE(r->getFgTransparency(), w->getFgTransparency());
        QCOMPARE(r->getBgTransparency(), w->getBgTransparency());
        QCOMPARE(r->getWrap(), w->getWrap());
        break;
    }
    case 12: {
        auto *r = static_cast<SweepEffect *>(read);
        auto *w = static_cast<SweepEffect *>(written);
        QCOMPARE(r->getFgColor(), w->getFgColor());
        QCOMPARE(r->getBgColor(), w->getBgColor());
        // Equal although tiny, since its six digits were all written.
        QCOMPARE(r->getCycleTime(), w->getCycleTime());
        QCOMPARE(r->getReverse(), w->getReverse());
        QCOMPARE(r->getFgTransparency(), w->getFgTransparency());
        QCOMPARE(r->getBgTransparency(), w->getBgTransparency());
        break;
    }
    }
}

// Turns the script's JSON for one effect into a list of key and text. The script gives each key as
// a two-element array, which keeps the order of the file and repeated keys, as a JSON object would
// not. Without a "keys" array the result is empty, which then fails the comparison in roundTrip.
Keys keysOf(const QJsonObject &effect)
{
    Keys keys;
    for (const QJsonValue &pair : effect.value("keys").toArray())
        keys.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    return keys;
}

// The keys an effect writes after the common ones, as "key=text"; a nested
// effect as "effect=" and its type.
QStringList ownTexts(Effect *effect)
{
    // The effect is asked for its element directly, so no file or root container is involved.
    QDomDocument doc;
    const QDomElement element = effect->getDomElement(doc);
    QStringList texts;
    int n = 0;
    // n counts every child element, including the skipped ones; firstChildElement and
    // nextSiblingElement pass over comments and other nodes that are not elements.
    for (QDomElement key = element.firstChildElement(); !key.isNull(); key = key.nextSiblingElement(), ++n) {
        // 21 is the number of entries in commonTexts. A new common key means changing this number
        // and the two mid calls in roundTrip, or the last common key would appear among the kind's
        // own.
        if (n < 21)
            continue;
        // text() on a nested effect would run together the texts of everything inside it, so only
        // its type is taken.
        if (key.tagName() == QLatin1String("effect"))
            texts << "effect=" + key.firstChildElement("type").text();
        else
            texts << key.tagName() + "=" + key.text();
    }
    return texts;
}

} // namespace

namespace QTest {
// Lets QCOMPARE print a colour by name when two differ. QTest frees the returned string with
// delete[], which is why it is a qstrdup copy and not a pointer into the temporary made by
// qPrintable.
template <>
char *toString(const ZQColor &color)
{
    return qstrdup(qPrintable(color.aName()));
}
} // namespace QTest

// The two tests cover different ground: roundTrip takes values that the setters accept and needs
// the outside reader, while ownKeysFromText feeds in texts that an effect would not write itself.
class tst_EffectXml : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("id");
        // The ids 0 to 17 each have a case in makeKind, though not in numerical order there. A new
        // kind needs this limit raised.
        for (int id = 0; id < 18; ++id)
            QTest::addRow("type %d", id) << id;
    }

    // Written inside a root container, read by Python's xml.etree and by
    // the factory; every field comes back.
    void roundTrip()
    {
        QFETCH(int, id);
        MapModel model;
        Keys own;
        // Owns the effect for the whole test, also while it is inserted in the root container
        // below.
        QScopedPointer<Effect> written(makeKind(id, &model, own));
        QVERIFY(written);
        QCOMPARE(written->getTypeId(), id);
        // The written name must lead back to the same id, as the factory has only the type text to
        // go by when it reads a file.
        QCOMPARE(EffectFactory::getEffectType(written->getType()), id);
        // A container's end follows its latest child: the child ends at 22 too.
        auto *nested = qobject_cast<MetaEffect *>(written.data());
        // The child goes in before setCommon. An empty container would leave the nesting in the
        // XML untested. The child belongs to the container until deleteAllChildren near the end.
        if (nested) {
            auto *child = new FixedColorEffect(&model, 5, nullptr);
            child->setEnd(22);
            nested->addChild(child);
        }
        // Called last of the setters, so the common values win over those from the constructors
        // and from adding the child.
        setCommon(written.data());

        MetaEffect root(&model, 9, nullptr);
        // The container is only borrowed for the save: removeEffect below takes the effect out
        // again, so that written stays its one owner.
        root.insertEffect(written.data());
        QTemporaryDir dir;
        const QString path = dir.filePath("effect.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        {
            // The inner block matters: the stream's destructor flushes its buffer into the file,
            // which must happen before the file is closed and another process reads it.
            QTextStream stream(&file);
            root.save(stream);
        }
        file.close();
        // From here on the effect serves only as the reference for the comparisons.
        root.removeEffect(written.data());

        const QString script = QFINDTESTDATA("effect_xml_reader.py");
        QProcess python;
        // The path is passed as an argument of its own, without a shell, so it needs no quoting.
        python.start("/usr/bin/python3", {script, path});
        // Gives the script up to 30 seconds; a script that cannot be started or does not finish in
        // time fails here, before its output is parsed.
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonObject doc = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        const QJsonArray children = doc.value("children").toArray();
        // One child, the effect under test; the root's own keys are not looked at.
        QCOMPARE(children.size(), 1);
        const QJsonObject effect = children.at(0).toObject();
        const Keys keys = keysOf(effect);
        // The first 21 keys are the common ones and the rest must equal the kind's own list
        // exactly, so a surplus or missing key at the end fails in the next line.
        QCOMPARE(keys.mid(0, 21), commonTexts(written->getType()));
        QCOMPARE(keys.mid(21), own);
        if (nested) {
            QCOMPARE(effect.value("children").toArray().size(), 1);
            // The first key of an effect is its type, as in commonTexts, so its text names the
            // nested child.
            QCOMPARE(keysOf(effect.value("children").toArray().at(0).toObject()).at(0).second,
                     QStringLiteral("Fixed Color"));
        }

        const QString xmllint = QStandardPaths::findExecutable("xmllint");
        // An optional second opinion: without xmllint on the path this step is skipped, not
        // failed. With --noout it prints no document, and a file that is not well-formed gives a
        // non-zero exit code.
        if (!xmllint.isEmpty()) {
            QProcess lint;
            lint.start(xmllint, {"--noout", path});
            QVERIFY(lint.waitForFinished());
            QCOMPARE(lint.exitCode(), 0);
        }

        // Reads the very file the script has read, so both readers judge the same text. A null
        // result ends the test at the next line.
        QScopedPointer<MetaEffect> read(EffectFactory::loadShowFile(path, &model));
        QVERIFY(read);
        QCOMPARE(read->getEffects().size(), 1);
        compareKind(read->getEffects().first(), written.data());
        if (nested) {
            // The type was compared just before, and a container is expected on both sides.
            auto *readNested = qobject_cast<MetaEffect *>(read->getEffects().first());
            QCOMPARE(readNested->getEffects().size(), 1);
            // Deletes the FixedColorEffect added above, while its container is still alive.
            nested->deleteAllChildren();
        }
        // Comes last because the comparisons above still use the read children.
        read->deleteAllChildren();
    }

    // Texts read by each kind's own reader: fallbacks, repeated keys (the
    // later wins), unknown keys, non-element nodes, the rainbow's numbered
    // palette keys and a container's nested effects.
    void ownKeysFromText_data()
    {
        // body is raw XML placed after the type element; texts is everything ownTexts should
        // return, in written order, so keys missing from body show their defaults.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("texts");
        const QString green = rgb(0, 255, 0).aName();
        const QString red = rgb(255, 0, 0).aName();
        const QString black = rgb(0, 0, 0).aName();
        // Unreadable numbers give the default: "wide" gives 0.5. For cycletime the later "x" wins
        // over 3 and gives 5, so a bad repeat does not keep the earlier value. A flag of 2 counts
        // as set, a bad start colour gives green, and the unknown key leaves no trace.
        QTest::newRow("chasing rainbow")
            << "Chasing Rainbow"
            << "<groupoffset>wide</groupoffset><reversedir>2</reversedir><reversecolor>0</reversecolor>"
               "<startcolor>nope</startcolor><cycletime>3</cycletime><cycletime>x</cycletime><bogus>1</bogus>"
            << QStringList{"startcolor=" + green, "reversecolor=0", "reversedir=1", "groupoffset=0.5",
                           "cycletime=5"};
        // Colours differ from numbers in this kind: the junk after a valid blue leaves the blue in
        // place.
        QTest::newRow("chasing rainbow start colour")
            << "Chasing Rainbow" << "<startcolor>#ff0000ff</startcolor><startcolor>junk</startcolor>"
            << QStringList{"startcolor=" + rgb(0, 0, 255).aName(), "reversecolor=0", "reversedir=0", "groupoffset=0.5",
                           "cycletime=5"};
        // The number after the last underscore picks the entry: trans_a_1 sets entry 1, and
        // fade_x, with no number, counts as entry 0. trans_3 has no colour to go with it and is
        // dropped, as is color without a suffix. The unreadable color_1 still makes an entry, in
        // red, and the white of 300 ends as 0. Fields not named take defaults, such as duration_0
        // at 1 and fade_1 at 0.5.
        QTest::newRow("custom rainbow palette")
            << "Custom Rainbow"
            << "<color_0>#ff00ff00</color_0><duration_1>2</duration_1><color_1>bad</color_1>"
               "<white_0>300</white_0><white_1>7</white_1><fade_x>0.25</fade_x><trans_3>0.5</trans_3>"
               "<trans_a_1>0.75</trans_a_1><groupoffset>z</groupoffset><color>#ff0000ff</color>"
            << QStringList{"groupoffset=1",  "color_0=" + green, "duration_0=1", "fade_0=0.25",
                           "white_0=0",      "trans_0=0",         "color_1=" + red, "duration_1=2",
                           "fade_1=0.5",     "white_1=7",         "trans_1=0.75"};
        // With no color_0 the palette stays empty even though color_1 is valid, so only the group
        // offset is written.
        QTest::newRow("custom rainbow gap")
            << "Custom Rainbow" << "<color_1>#ff00ff00</color_1><groupoffset>2.5</groupoffset>"
            << QStringList{"groupoffset=2.5"};
        // The junk colour leaves the first one standing, and the processing instruction named
        // color is not an element, so its value is ignored.
        QTest::newRow("fixed colour")
            << "Fixed Color" << "<color>#ff112233</color><color>junk</color><?color #ff445566?>"
            << QStringList{"color=" + rgb(0x11, 0x22, 0x33).aName()};
        // Here an unreadable smooth gives 1, fps falls back to 40 and scale to 1. The junk
        // transparent colour keeps the valid one before it, and any non-zero transenabled is
        // written as 1.
        QTest::newRow("animation")
            << "Animation"
            << "<fps>fast</fps><smooth>maybe</smooth><transcolor>#ff010203</transcolor>"
               "<transcolor>junk</transcolor><transenabled>3</transenabled><scale>big</scale>"
               "<xoffset>1.5</xoffset><preload>0</preload>"
            << QStringList{"animationdir=",      "preload=0",      "fps=40",   "xoffset=1.5", "yoffset=0",
                           "scale=1", "transcolor=" + rgb(1, 2, 3).aName(), "transenabled=1", "smooth=1"};
        // The opposite of the animation's colour rule: junk after a valid background colour resets
        // it to black. The unreadable smooth again gives 1, and endx shows that a good value among
        // bad ones is still taken.
        QTest::newRow("image scroll")
            << "Image Scroll"
            << "<transcolor>junk</transcolor><bgcolor>#ff010203</bgcolor><bgcolor>junk</bgcolor>"
               "<smooth>no</smooth><cycletime>x</cycletime><startscale>q</startscale><endx>4</endx>"
            << QStringList{"imagefile=",       "cycletime=5",         "startx=0",       "starty=0",
                           "endx=4",           "endy=0",              "startscale=1",   "endscale=1",
                           "smooth=1",         "transcolor=" + black, "transenabled=0", "bgcolor=" + black};
        // An unknown type and an effect without a type are both dropped, while the comment and the
        // processing instructions change nothing. The unreadable loop gives 1 although 0 came
        // before. The Sweep inside the inner container is not listed, since ownTexts shows direct
        // children only.
        QTest::newRow("container")
            << "Meta Effect"
            << "<brightness>0.25</brightness><?brightness 0.5?><loop>0</loop><?loop 0?><loop>x</loop>"
               "<effect><type>Fixed Color</type></effect><!--effect--><effect><type>Laser</type></effect>"
               "<effect><name>no type</name></effect>"
               "<effect><type>Meta Effect</type><effect><type>Sweep</type></effect></effect>"
            << QStringList{"brightness=0.25", "loop=1", "version=2.3.1", "effect=Fixed Color",
                           "effect=Meta Effect"};
        // The bad or negative values come first and the good ones later, so a failed read must not
        // block the repeat: the count ends at 3 and the time at 2. The others show defaults.
        QTest::newRow("random colour")
            << "Random Color"
            << "<startcolor>junk</startcolor><cyclecount>-4</cyclecount><time>t</time><fadetime>f</fadetime>"
               "<offset>o</offset><cyclecount>3</cyclecount><time>2</time>"
            << QStringList{"startcolor=" + green, "time=2", "fadetime=0.5", "cyclecount=3", "offset=0"};
        // Another kind where junk replaces a valid colour: the foreground goes from blue to red,
        // not back to blue. The background's fallback is black.
        QTest::newRow("selection")
            << "Selection" << "<fgcolor>#ff0000ff</fgcolor><fgcolor>junk</fgcolor><bgcolor>junk</bgcolor>"
            << QStringList{"fgcolor=" + red, "bgcolor=" + black};
        // An unreadable smooth gives 0 here, unlike in the image kinds. A colour name is accepted,
        // and blue is written as #0000ff; junk gives #000000. For flags, 2 becomes 1 and x becomes
        // 0.
        QTest::newRow("text")
            << "Text"
            << "<text>Hi</text><text>Ho</text><font>Sans</font><fontsize>12</fontsize><smooth>maybe</smooth>"
               "<fgcolor>blue</fgcolor><bgcolor>junk</bgcolor><bold>2</bold><italic>x</italic>"
               "<fgtrans>1</fgtrans><cycletime>c</cycletime>"
            << QStringList{"text=Ho",         "font=Sans", "fontsize=12", "bold=1",
                           "italic=0",        "smooth=0",             "fgcolor=#0000ff", "fgtrans=1",
                           "bgcolor=#000000", "bgtrans=0",            "cycletime=5"};
    }
    void ownKeysFromText()
    {
        QFETCH(QString, type);
        QFETCH(QString, body);
        QFETCH(QStringList, texts);
        MapModel model;
        // The row's effect is wrapped in a root container because loadShowString returns a
        // MetaEffect. Type and body are inserted without escaping, so a row has to supply
        // well-formed XML.
        QScopedPointer<MetaEffect> root(EffectFactory::loadShowString(
            "<effect><type>Meta Effect</type><effect><type>" + type + "</type>" + body + "</effect></effect>",
            &model));
        QVERIFY(root);
        QCOMPARE(root->getEffects().size(), 1);
        Effect *read = root->getEffects().first();
        // Makes sure the reader chose the wanted kind before its keys are judged.
        QCOMPARE(read->getType(), type);
        QCOMPARE(ownTexts(read), texts);
        // Only the container row gets in here; its nested effects are deleted before the container
        // itself goes with the root's children.
        if (auto *nested = qobject_cast<MetaEffect *>(read))
            nested->deleteAllChildren();
        root->deleteAllChildren();
    }
};

QTEST_MAIN(tst_EffectXml)
#include "tst_EffectXml.moc"
