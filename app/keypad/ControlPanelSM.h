#pragma once

#include <QObject>
#include <QRecursiveMutex>

class QThread;
class QTimer;

// Logic behind the on-screen keypad. Turns presses and releases of the six
// buttons into scene selections, check-mark corrections and brightness steps
// for the keypad's button mode (1 six shows on/off, 2 four shows with discrete
// dimming, 3 six shows with hold to dim). Lives in a thread of its own and
// touches no widget: every decision leaves as a signal.
class ControlPanelSM : public QObject
{
    Q_OBJECT

public:
    // Hold and repeat intervals of the dimming timer, scaled by TimeScale.
    static constexpr int HoldMs = 500;
    static constexpr int RepeatMs = 125;
    static constexpr int StepSize = 5;
    static constexpr int MinLevel = 5;
    static constexpr int MaxLevel = 255;

    // Created with its thread on the first call; GUI thread only.
    static ControlPanelSM *getInstance();
    // Deletes the instance in its thread and ends that thread (nothing when
    // none exists); GUI thread only, at the program's end.
    static void requestDelete();

    explicit ControlPanelSM(QThread *thread, QObject *parent = nullptr);
    ~ControlPanelSM() override;

    // The level one step up or down from level, kept within 5..255.
    static int steppedLevel(int level, bool up);

    // One brightness step. The read, change and write of the stored level run
    // in the configuration's thread, so a step never works on a stale level.
    void dimUp();
    void dimDown();

public slots:
    void handleScenePressed(int scene);
    void handleSceneReleased(int scene);
    void handleSceneRestored(int scene);
    void handleButtonModeChanged(int mode);
    void sixShowsDim();
    void fourShowsDim();
    void initialize();

signals:
    void finished();
    void activateScene(int scene);
    void buttonModeChanged(int mode);
    void forceButtonChecked(int scene);

private:
    void sixShowsOnOffPressed(int scene);
    void sixShowsOnOffReleased(int scene);
    void sixShowsOnOffInit();
    void fourShowsDimmablePressed(int scene);
    void fourShowsDimmableReleased(int scene);
    void fourShowsDimmableInit();
    void sixShowsDimmablePressed(int scene);
    void sixShowsDimmableReleased(int scene);
    void sixShowsDimmableInit();
    void resetStateMachine();
    void step();

    static int holdInterval();
    static int repeatInterval();

    bool m_initialized = false;
    int m_buttonMode = -1;
    int m_currentScene = -1;
    bool m_isDimming = false;
    bool m_dimUp = false;
    bool m_newSceneSelected = true;
    QTimer *m_timer = nullptr;
    QThread *m_thread = nullptr;
    QRecursiveMutex m_mutex;

    static ControlPanelSM *s_instance;
};
