// Review renders of the on-screen keypad in its three button modes and of the
// keypad effects page with each of its six editors.
//   keypad_render <output dir>
#include "ControlPanelSM.h"
#include "ControlPanelWidget.h"
#include "KeystraEffectFactory.h"
#include "KeystraEffectsPage.h"
#include "Scene.h"
#include "SceneModel.h"
#include "SystemConfiguration.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>
#include <QThread>

int main(int argc, char **argv)
{
    // In test mode QStandardPaths points to test locations, so paths looked up through it do not
    // lead to the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    QTextStream log(stdout);

    SystemConfiguration::Instance()->setBrightness(160, false, false);
    auto *page = new KeystraEffectsPage;
    page->resize(1000, 980);
    page->show();
    if (!QTest::qWaitForWindowExposed(page))
        return 1;
    ControlPanelWidget *keypad = page->keypadWidget();
    keypad->handleBrightnessChanged(160);

    for (int mode = 1; mode <= 3; ++mode) {
        keypad->handleButtonModeSet(mode);
        keypad->handleActivateScene(0);
        keypad->handleButtonStateChanged(false, 3);
        auto *held = keypad->findChild<QPushButton *>(QStringLiteral("pushButton_2"));
        // setDown() shows the button pressed without emitting clicked; the wait lets the repaint
        // happen before grab().
        held->setDown(true);
        QTest::qWait(100);
        const QString file = out + QStringLiteral("/keypad-mode-%1.png").arg(mode);
        keypad->grab().save(file);
        log << file << Qt::endl;
        // Both changes are undone so that the next mode starts from released buttons.
        held->setDown(false);
        keypad->handleButtonStateChanged(true, 3);
    }

    SceneModel *scenes = SceneModel::Instance();
    // Relies on the kinds being numbered from 0 without gaps up to RandomColor.
    for (int kind = 0; kind <= RandomColor; ++kind) {
        scenes->getScene(0)->setEffect(
            KeystraEffectFactory::Instance()->getEffectForType(static_cast<KeystraEffectType>(kind), nullptr), false);
        scenes->setActiveSceneIndex(-1);
        // The page's handler is called directly for scene 0, and the wait gives the page time to
        // redraw before the picture.
        page->handleControlPanelChangedActiveSceneIndex(0);
        QTest::qWait(150);
        const QString file = out + QStringLiteral("/effects-page-kind-%1.png").arg(kind);
        page->grab().save(file);
        log << file << Qt::endl;
    }
    delete page;
    ControlPanelSM *sm = ControlPanelSM::getInstance();
    // The thread is fetched first because sm may be gone once deleteLater has been queued. The
    // deletion runs in that thread's event loop, and main waits at most 3 s for the thread to end.
    QThread *thread = sm->thread();
    QMetaObject::invokeMethod(sm, "deleteLater", Qt::QueuedConnection);
    thread->wait(3000);
    return 0;
}
