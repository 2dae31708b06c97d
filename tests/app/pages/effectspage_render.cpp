// Renders the Effects page to PNG files in the folder given, with the
// program's fonts and style sheet: each of the four standard effect editors
// on a ready selection, and the banner of a selection whose properties have
// not been read.
//   effectspage_render <output folder>
#include "EffectsPageFixture.h"

#include "StandardEffectsPage.h"
#include "StartupResources.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>

#include <cstdio>

namespace {
bool save(QWidget &page, const QString &folder, const QString &name)
{
    QTest::qWait(150);
    const QString path = QDir(folder).filePath(name);
    if (!page.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: effectspage_render <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    StartupResources::loadFonts();
    StartupResources::applyStyleSheet(app);

    FakeKeypad keypad;
    PagesRig rig;
    DataSupply *supply = rig.addSupply(0x5001, QStringLiteral("10.0.0.3"), 2);
    for (int i = 0; i < 6; ++i)
        rig.addLight(101 + quint64(i), supply, quint8(i / 3), 1 + 3 * (i % 3));

    EffectsPage page;
    page.setMapModel(&rig.model);
    page.resize(1280, 900);
    page.show();
    page.setActive(true);
    page.handleSelectedDevicesChanged({}, {{0x5001, -1}}, {});

    bool ok = true;
    QComboBox *chooser = page.standardEffectsPage()->form()->m_standardEffectsComboBox;
    const QStringList names{"effectspage-fixedcolor.png", "effectspage-customrainbow.png", "effectspage-sweep.png",
                            "effectspage-streak.png"};
    for (int i = 0; i < names.size(); ++i) {
        chooser->setCurrentIndex(i);
        ok = save(page, folder, names.at(i)) && ok;
    }
    chooser->setCurrentIndex(0);

    rig.addLight(120, supply, 1, 20, false);
    page.handleSelectedDevicesChanged({}, {{0x5001, -1}}, {});
    ok = save(page, folder, QStringLiteral("effectspage-unread.png")) && ok;
    page.setPaused(true);
    return ok ? 0 : 1;
}
