// Lights and groups the model deletes under a running effect: the kinds that
// hold light pointers of their own draw on the lights that are left and
// never on a freed one (the sanitizer build sees any read of freed memory).
#include "EffectTestModel.h"
#include "FlashEffect.h"
#include "ImageEffect.h"
#include "SparkleEffect.h"
#include "XYBurstEffect.h"
#include "XYSpiralEffect.h"
#include "XYTextEffect.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Each row runs the same scenario: draw a frame, delete a light, delete its group, then clear the
// whole model, with a further frame after each step while the same effect object lives on.
class tst_EffectLightLifetime : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Builds an effect of the given kind on the fixture's selection group. The image kinds first
    // write their pictures into m_dir, a member, so the files stay as long as the test object. A
    // kind that matches no branch, such as "text", ends in the XYTextEffect at the bottom.
    std::unique_ptr<Effect> make(const QString &kind, MapModel *model)
    {
        const quint64 gid = EffectTestModel::SelectionUid;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(200, 10, 20));
        if (kind == QLatin1String("image")) {
            const QString file = m_dir.filePath(QStringLiteral("still.png"));
            image.save(file);
            auto e = std::make_unique<ImageEffect>(model, gid, nullptr);
            e->setImageFile(file);
            e->setCycleTime(10);
            return e;
        }
        if (kind == QLatin1String("animation")) {
            const QString folder = m_dir.filePath(QStringLiteral("frames"));
            QDir().mkpath(folder);
            image.save(folder + QStringLiteral("/f1.png"));
            image.save(folder + QStringLiteral("/f2.png"));
            auto e = std::make_unique<FlashEffect>(model, gid, nullptr);
            e->setAnimationDir(folder);
            return e;
        }
        if (kind == QLatin1String("sparkle"))
            return std::make_unique<SparkleEffect>(model, gid, nullptr);
        if (kind == QLatin1String("xy burst")) {
            auto e = std::make_unique<XYBurstEffect>(model, gid, nullptr);
            e->setWidth(100);
            return e;
        }
        if (kind == QLatin1String("xy spiral")) {
            auto e = std::make_unique<XYSpiralEffect>(model, gid, nullptr);
            e->setEnd(100000);
            return e;
        }
        auto e = std::make_unique<XYTextEffect>(model, gid, nullptr);
        e->setText(QStringLiteral("A"));
        return e;
    }

private slots:
    void deletionsUnderARunningEffect_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"image", "animation", "sparkle", "xy burst", "xy spiral", "text"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void deletionsUnderARunningEffect()
    {
        QFETCH(QString, kind);
        EffectTestModel fixture(6);
        // Spreads the lights over three columns and two rows, 12 apart: light 5 gets x = 12 * (5 %
        // 3) = 24 and y = 12 * (5 / 3) = 12.
        for (int i = 0; i < fixture.lights.size(); ++i) {
            Geometry g;
            g.x = 12 * (i % 3);
            g.y = 12 * (i / 3);
            fixture.lights.at(i)->setGeometry(g);
        }
        // Declared after the fixture, so it is destroyed before the model it was given.
        std::unique_ptr<Effect> effect = make(kind, &fixture.model);
        Recorder recorder;
        effect->init();
        effect->setRunning(true);
        effect->setStartDateTime(testTime(0));
        recorder.attach(effect.get());
        frameAt(effect.get(), 40);
        // All six lights must be drawn on first, or the later absence of one would prove nothing.
        QCOMPARE(recorder.seen.size(), 6);

        // A light in the middle of the group's order.
        Light *gone = fixture.lights.at(2);
        // The uid is read before the deletion; afterwards gone is only compared as an address and
        // never dereferenced.
        fixture.model.deleteLight(gone->uid());
        // Without this, light 2 would still be listed from the frame at 40.
        recorder.clear();
        frameAt(effect.get(), 80);
        QVERIFY(!recorder.seen.contains(gone));
        QCOMPARE(recorder.seen.size(), 5);
        // The last light, behind the gap, must still be reached.
        QVERIFY(recorder.seen.contains(fixture.lights.at(5)));

        // The group goes: nothing left to draw on.
        fixture.model.deleteGroup(EffectTestModel::SelectionUid);
        recorder.clear();
        frameAt(effect.get(), 120);
        QVERIFY(recorder.seen.isEmpty());

        fixture.model.clear();
        // The list was just found empty and is not cleared again, so anything drawn in this frame
        // would show.
        frameAt(effect.get(), 160);
        QVERIFY(recorder.seen.isEmpty());
    }
};

QTEST_MAIN(tst_EffectLightLifetime)
#include "tst_EffectLightLifetime.moc"
