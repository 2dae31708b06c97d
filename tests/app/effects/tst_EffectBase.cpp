#include "EffectFactory.h"
#include "EffectKind.h"
#include "EffectTestModel.h"
#include "FixedColorEffect.h"

#include <QDomDocument>
#include <QtTest>

#include <memory>

namespace {

// Counts its init calls.
class InitCounter : public FixedColorEffect
{
public:
    explicit InitCounter(MapModel *model)
        : FixedColorEffect(model, 7, nullptr)
    {
    }
    bool init() override
    {
        ++inits;
        return FixedColorEffect::init();
    }
    int inits = 0;
};

// A kind that sets nothing of its own: its type name must still be its row's.
class BareSparkle : public Effect
{
public:
    explicit BareSparkle(MapModel *model)
        : Effect(model, 7)
    {
    }
    QDomElement getDomElement(QDomDocument doc) override
    {
        QDomElement element = doc.createElement(QStringLiteral("effect"));
        baseClassGetDomElement(element);
        return element;
    }
    int getTypeId() const override { return typeId(EffectKind::Sparkle); }
    quint32 getCycleTimeMS() const override { return 1000; }
    bool init() override { return true; }
    void internalUpdateLights() override {}
    void load(QDomElement *) override {}
};

QDomElement elementOf(QDomDocument &doc, const QString &body)
{
    doc.setContent(QStringLiteral("<effect>%1</effect>").arg(body));
    return doc.documentElement();
}

} // namespace

class tst_EffectBase : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        EffectClock::resetSource();
        Effect::setScreenColorsShown(true);
    }

    // Switched off, a frame gives the lights their colour and leaves their
    // on-screen colour as it was.
    void screenColoursSwitch()
    {
        EffectTestModel fixture(2);
        FixedColorEffect e(&fixture.model, EffectTestModel::SelectionUid, nullptr);
        e.setColor(ZQColor(QColor(Qt::red)));
        e.init();
        e.setRunning(true);
        Light *light = fixture.lights.first();
        Effect::setScreenColorsShown(false);
        frameAt(&e, 10);
        QCOMPARE(light->getZQColor().red8(), 255);
        QCOMPARE(light->getScreenColor(), QColor(Qt::black));
        Effect::setScreenColorsShown(true);
        light->resetProperties();
        frameAt(&e, 20);
        QCOMPARE(light->getScreenColor(), QColor(Qt::red));
    }

    void keyTable()
    {
        QCOMPARE(Effect::s_parseMap.size(), 93);
        QCOMPARE(Effect::s_parseMap.value("effect"), 1);
        QCOMPARE(Effect::s_parseMap.value("type"), 2);
        QCOMPARE(Effect::s_parseMap.value("endcyclecount"), 22);
        QCOMPARE(Effect::s_parseMap.value("loop"), 24);
        QCOMPARE(Effect::s_parseMap.value("inputType"), 36);
        QCOMPARE(Effect::s_parseMap.value("twist"), 86);
        QCOMPARE(Effect::s_parseMap.value("italic"), 93);
        QVERIFY(!Effect::s_parseMap.contains("Italic"));
    }

    void defaults()
    {
        EffectClock::setSource([] { return testTime(42); });
        MapModel model;
        FixedColorEffect e(&model, 5, nullptr);
        QCOMPARE(e.getName(), QStringLiteral("Unnamed Effect"));
        QCOMPARE(e.getType(), QStringLiteral("Fixed Color"));
        QCOMPARE(e.getEid(), Effect::NoEid);
        QCOMPARE(e.getStartLinkEid(), Effect::NoEid);
        QCOMPARE(e.getEndLinkEid(), Effect::NoEid);
        QCOMPARE(e.getEndCycleCount(), 1u);
        QVERIFY(e.getStartLinkStart());
        QVERIFY(e.getEndLinkStart());
        QVERIFY(!e.getRunning());
        QCOMPARE(e.startDateTime(), testTime(42));
        QCOMPARE(e.groupList(), QList<quint64>{5});
    }

    // What each common key reads from a text, as (key, text, field read back).
    void commonKeyFallbacks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("startlinkstart 0") << "startlinkstart"
                                          << "0"
                                          << "startlinkstart"
                                          << "false";
        QTest::newRow("startlinkstart 2") << "startlinkstart"
                                          << "2"
                                          << "startlinkstart"
                                          << "true";
        QTest::newRow("startlinkstart -1") << "startlinkstart"
                                           << "-1"
                                           << "startlinkstart"
                                           << "true";
        QTest::newRow("startlinkstart word") << "startlinkstart"
                                             << "no"
                                             << "startlinkstart"
                                             << "true";
        QTest::newRow("startlinkstart empty") << "startlinkstart"
                                              << ""
                                              << "startlinkstart"
                                              << "true";
        QTest::newRow("endlinkstart 0") << "endlinkstart"
                                        << "0"
                                        << "endlinkstart"
                                        << "false";
        QTest::newRow("eid empty") << "eid"
                                   << ""
                                   << "eid"
                                   << "4294967295";
        QTest::newRow("eid word") << "eid"
                                  << "seven"
                                  << "eid"
                                  << "4294967295";
        QTest::newRow("eid above 32 bits") << "eid"
                                           << "4294967296"
                                           << "eid"
                                           << "4294967295";
        QTest::newRow("eid 7") << "eid"
                               << "7"
                               << "eid"
                               << "7";
        QTest::newRow("endcyclecount word") << "endcyclecount"
                                            << "x"
                                            << "endcyclecount"
                                            << "1";
        QTest::newRow("priority word") << "priority"
                                       << "x"
                                       << "priority"
                                       << "0";
        QTest::newRow("priority negative") << "priority"
                                           << "-3"
                                           << "priority"
                                           << "0";
        QTest::newRow("gid word") << "gid"
                                  << "abc"
                                  << "gid"
                                  << "4294967295";
        QTest::newRow("gid 64-bit") << "gid"
                                    << "18446744073709551615"
                                    << "gid"
                                    << "18446744073709551615";
        QTest::newRow("transparency word") << "transparency"
                                           << "x"
                                           << "transparency"
                                           << "0";
        QTest::newRow("starttype word") << "starttype"
                                        << "x"
                                        << "starttype"
                                        << "0";
        QTest::newRow("starttype -4") << "starttype"
                                      << "-4"
                                      << "starttype"
                                      << "-4";
        QTest::newRow("startlinkoffset") << "startlinkoffset"
                                         << "-12.5"
                                         << "startlinkoffset"
                                         << "-12.5";
        QTest::newRow("startlinkeid word") << "startlinkeid"
                                           << "x"
                                           << "startlinkeid"
                                           << "4294967295";
    }
    void commonKeyFallbacks()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, value);
        MapModel model;
        QDomDocument doc;
        QDomElement element = elementOf(doc, QStringLiteral("<%1>%2</%1>").arg(key, text));
        FixedColorEffect e(&model, 3, &element);
        const QHash<QString, QString> fields{
            {"startlinkstart", e.getStartLinkStart() ? "true" : "false"},
            {"endlinkstart", e.getEndLinkStart() ? "true" : "false"},
            {"eid", QString::number(e.getEid())},
            {"endcyclecount", QString::number(e.getEndCycleCount())},
            {"priority", QString::number(e.getPriority())},
            {"gid", QString::number(e.getGid())},
            {"transparency", QString::number(e.getTransparency())},
            {"starttype", QString::number(e.getStartType())},
            {"startlinkoffset", QString::number(e.getStartLinkOffset())},
            {"startlinkeid", QString::number(e.getStartLinkEid())},
        };
        QCOMPARE(fields.value(field), value);
    }

    void gidRunsInitAndLaterKeyWins()
    {
        MapModel model;
        InitCounter e(&model);
        QDomDocument doc;
        QDomElement element =
            elementOf(doc, "<gid>abc</gid><priority>4</priority><priority>6</priority><unknown>1</unknown>");
        e.baseClassLoad(&element);
        QCOMPARE(e.inits, 1);
        QCOMPARE(e.getGid(), Effect::NoGroup);
        QCOMPARE(e.getPriority(), 6u);
        e.baseClassLoad(nullptr);
        QCOMPARE(e.inits, 1);
    }

    void writerOrderAndForms()
    {
        MapModel model;
        FixedColorEffect e(&model, 18446744073709551615ull, nullptr);
        e.setStartLinkOffset(0.1234567);
        QDomDocument doc;
        const QDomElement element = e.getDomElement(doc);
        QStringList tags;
        for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            tags << c.tagName();
        QCOMPARE(tags.mid(0, 21), EFFECT_COMMON_KEYS);
        QCOMPARE(element.firstChildElement("eid").text(), QStringLiteral("4294967295"));
        QCOMPARE(element.firstChildElement("gid").text(), QStringLiteral("18446744073709551615"));
        QCOMPARE(element.firstChildElement("startlinkoffset").text(), QStringLiteral("0.123457"));
        QCOMPARE(element.firstChildElement("startlinkstart").text(), QStringLiteral("1"));
    }

    void saveWritesOneElement()
    {
        MapModel model;
        FixedColorEffect e(&model, 1, nullptr);
        QString text;
        QTextStream stream(&text);
        e.save(stream);
        stream.flush();
        QVERIFY(text.startsWith("<effect>"));
        QVERIFY(!text.contains("<?xml"));
    }

    // The saved type, the property and getType come from the kind table, so a
    // kind cannot save itself under a name the loader refuses.
    void typeNameFromKindTable()
    {
        MapModel model;
        BareSparkle e(&model);
        QCOMPARE(e.getType(), QStringLiteral("Sparkle"));
        QCOMPARE(e.property("m_type").toString(), QStringLiteral("Sparkle"));
        QDomDocument doc(QStringLiteral("effects"));
        QDomElement element = e.getDomElement(doc);
        QCOMPARE(element.firstChildElement("type").text(), QStringLiteral("Sparkle"));
        QDomNode node = element;
        std::unique_ptr<Effect> read(EffectFactory::getEffectFromDom(&node, &model));
        QVERIFY(read);
        QCOMPARE(read->getTypeId(), typeId(EffectKind::Sparkle));
    }

    void clockOfAFrame()
    {
        MapModel model;
        FixedColorEffect e(&model, 1, nullptr);
        e.setStartDateTime(testTime(1000));
        frameAt(&e, 500);
        QCOMPARE(e.getTotalElapsedTime(), 0); // origin after the frame
        QCOMPARE(e.getElapsedTime(), 0); // no previous frame
        frameAt(&e, 1600);
        QCOMPARE(e.getTotalElapsedTime(), 600);
        QCOMPARE(e.getElapsedTime(testTime(2000)), 400); // since the previous frame
        QCOMPARE(e.getTotalElapsedTime(testTime(2000)), 1000);
        QCOMPARE(e.msecsTo(testTime(5), testTime(1)), 0);
    }

    void restartOriginIsThePreviousFrame()
    {
        EffectClock::setSource([] { return testTime(77); });
        MapModel model;
        FixedColorEffect e(&model, 1, nullptr);
        e.setStartDateTime(); // no frame yet: the clock's now
        QCOMPARE(e.startDateTime(), testTime(77));
        frameAt(&e, 300);
        frameAt(&e, 340);
        e.setStartDateTime();
        QCOMPARE(e.startDateTime(), testTime(340));
        e.resetStartDateTime();
        QCOMPARE(e.startDateTime(), testTime(340));
    }

    void propertiesEmitSignals()
    {
        MapModel model;
        FixedColorEffect e(&model, 1, nullptr);
        QSignalSpy begin(&e, &Effect::beginChanged);
        QSignalSpy end(&e, &Effect::endChanged);
        QVERIFY(e.setProperty("m_begin", 100));
        QVERIFY(e.setProperty("m_end", 100));
        QVERIFY(e.setProperty("m_end", 100));
        QCOMPARE(begin.count(), 1);
        QCOMPARE(end.count(), 2);
        QCOMPARE(e.getEnd(), 100u);
        QCOMPARE(e.property("m_type").toString(), QStringLiteral("Fixed Color"));
    }
};

QTEST_MAIN(tst_EffectBase)
#include "tst_EffectBase.moc"
