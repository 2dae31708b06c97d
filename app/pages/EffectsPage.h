#pragma once

#include "ZQColor.h"

#include "network/VexaLightDataInterface.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <set>
#include <utility>

class CustomRainbowEffect;
class Effect;
class EffectEngine;
class FixedColorEffect;
class Group;
class Light;
class MapModel;
class MetaEffect;
class NetworkActivity;
class NotificationBanner;
class OutputPausedNotice;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class StandardEffectsPage;
class StreakEffect;
class SweepEffect;

// The Effects page: runs one of the four standard live effects on the lights
// of the device-tree selection and forwards the map model's frames to the
// task layer while the selection is ready for output. The page owns the
// effect engine, its root container, the standard effects and the selection
// group in the map model.
class EffectsPage : public QWidget
{
    Q_OBJECT

public:
    // The selection group every standard effect draws on.
    static constexpr quint64 SelectionGroupUid = 21317;
    static const QString SelectionGroupName;
    static const QString IncompleteScanMessage;
    static const QString NoOutputChannelsMessage;
    static const QString ReadAllPropertiesText;

    // One output port: supply uid and zero-based port index.
    using Port = std::pair<quint64, int>;

    explicit EffectsPage(QWidget *parent = nullptr);
    ~EffectsPage() override;

    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;
    void setFrameRate(quint8 framesPerSecond);
    quint8 frameRate() const;
    void setActive(bool active);
    bool isActive() const;
    void setPaused(bool paused);
    Effect *getSelectedEffect() const;
    void setNotificationBanner(const QString &text, const QString &second);
    void deleteNotificationBanner();
    void checkForPropertiesOfDesiredCategories();

    // State, for the main window's tests and the light simulation.
    EffectEngine *effectEngine() const { return m_effectEngine; }
    MetaEffect *rootEffect() const { return m_rootEffect; }
    Effect *currentEffect() const { return m_currentEffect; }
    FixedColorEffect *fixedColorEffect() const { return m_fixedColorEffect; }
    CustomRainbowEffect *customRainbowEffect() const { return m_customRainbowEffect; }
    SweepEffect *sweepEffect() const { return m_sweepEffect; }
    StreakEffect *streakEffect() const { return m_streakEffect; }
    Group *selectionGroup() const;
    std::set<Port> selectedPorts() const { return m_selectedPorts; }
    std::set<Port> deselectedPorts() const { return m_deselectedPorts; }
    bool propertiesReady() const { return m_propertiesReady; }
    bool hasOutputChannels() const { return m_hasOutputChannels; }
    bool keypadSelected() const { return m_keypadSelected; }
    bool discoveryOnSelectedActive() const { return m_discoveryOnSelectedActive; }
    NotificationBanner *notificationBanner() const { return m_notificationBanner; }
    // The light output is paused: the page says so.
    void setLightOutputPaused(bool paused);
    OutputPausedNotice *outputPausedNotice() const { return m_outputPausedNotice; }
    // The effect editors, built on first use.
    StandardEffectsPage *standardEffectsPage();
    // The keypad effects page, built on first use.
    QWidget *keypadEffectsPage();
    QStackedWidget *effectsPageStack() const { return m_effectsPageStack; }

public slots:
    void onStatusClicked();
    void refreshCurrentPage(const QString &ipAddress = QString());
    void handleSelectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                      const QList<QString> &networks);
    void handleDiscoveryOnSelectedEnd(bool active);

signals:
    void signalCustomWashColorChanged(const QString &color);
    void signalPropertiesCompiled();
    void signalPauseDeviceControl(const QList<QString> &addresses);
    void signalResumeDeviceControl(const QList<QString> &addresses = QList<QString>());
    void signalPauseLightControl(const QList<QString> &addresses);
    void signalResumeLightControl(const QList<QString> &addresses = QList<QString>());
    void signalAddressablePortChanged(quint64 supplyUid, const QList<quint8> &ports);
    void signalClearAddressableState();

private slots:
    void handleStandardEffectIndexChanged(int index);
    void handleFixedColorChanged(ZQColor color);
    void handleCustomRainbowChanged(QString palette, int speed, int width);
    void handleSweepChanged(ZQColor foreground, ZQColor background, int duration, bool reverse);
    void handleStreakChanged(ZQColor background, ZQColor pulse, int duration, int pulseWidth, int forwardTailWidth,
                             int reverseTailWidth, bool reverse, bool wrap);
    void handleSendDmxFrame(QString ip, quint16 startCode, quint16 timerVal, QByteArray dmxData);
    void handleSendPortOut(QString ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                           QByteArray dmxData);
    // Hands the port-out frames gathered since the last call over as one batch.
    void flushPortOut();
    void handleClearedMap();
    void handleSendBufferByUSBPortIndex(quint64 serialNumber, int portIndex, QByteArray buffer);
    void handleDeletedLight(quint64 uid);
    void reinitializeAfterDeletion();

protected:
    void showEvent(QShowEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;

private:
    // The lights (each once, in walk order) and ports of a selection.
    struct Collected
    {
        QList<Light *> lights;
        std::set<Port> ports;
    };

    void setupForm();
    void initalizeEffectEngine();
    void addSelectionGroup();
    void setTiming(Effect *effect);
    void initStandardEffects();
    // The lights in chase order: by supply address, port, DMX address, serial.
    static QList<Light *> sortedLights(QList<Light *> lights);
    void applySelection(const QList<Light *> &lights);
    Collected collect(const QList<quint64> &lights, const QList<std::pair<quint64, int>> &controllers,
                      const QStringList &networks, bool checkKeypad);
    bool mayForward() const;
    // Lets go of the light output held back for a selection that was not
    // ready, once it is: as the selection handler does for a ready one.
    void releaseHeldLightOutput();
    QStringList addressesOf(const std::set<Port> &ports) const;
    // Supply address to the 1-based numbers of its selected ports, made
    // afresh at every tick and whenever the selection or a supply changes.
    const QHash<QString, QSet<int>> &portOutTargets();
    void invalidatePortOutTargets() { m_portOutTargetsValid = false; }

    MapModel *m_mapModel = nullptr;
    QStringList m_desiredCategories;
    std::set<Port> m_selectedPorts;
    std::set<Port> m_deselectedPorts;
    EffectEngine *m_effectEngine = nullptr;
    MetaEffect *m_rootEffect = nullptr;
    FixedColorEffect *m_fixedColorEffect = nullptr;
    SweepEffect *m_sweepEffect = nullptr;
    StreakEffect *m_streakEffect = nullptr;
    Effect *m_currentEffect = nullptr;
    CustomRainbowEffect *m_customRainbowEffect = nullptr;
    Group *m_selectionGroup = nullptr;
    quint8 m_frameRate = 40;
    NetworkActivity *m_networkActivity = nullptr;
    NotificationBanner *m_notificationBanner = nullptr;
    OutputPausedNotice *m_outputPausedNotice = nullptr;
    bool m_active = false;
    QList<quint64> m_selectedLights;
    QList<std::pair<quint64, int>> m_selectedControllers;
    QStringList m_selectedNetworks;
    bool m_propertiesReady = false;
    bool m_hasOutputChannels = false;
    bool m_discoveryOnSelectedActive = false;
    bool m_keypadSelected = false;
    // The addresses whose light output the selection handler paused.
    QStringList m_heldLightAddresses;

    QVBoxLayout *m_verticalLayout4 = nullptr;
    QHBoxLayout *m_bannerLayout = nullptr;
    QStackedWidget *m_effectsPageStack = nullptr;
    StandardEffectsPage *m_standardEffects = nullptr;
    QWidget *m_standardPlaceholder = nullptr;
    QWidget *m_keypadEffects = nullptr;
    bool m_keypadBuilt = false;
    QHash<QString, QSet<int>> m_portOutTargets;
    bool m_portOutTargetsValid = false;
    QList<VexaLightDataInterface::PortOutFrame> m_pendingPortOut;
    // A selected light is being deleted: the engine waits until the effects
    // have let go of the group's old light arrays.
    bool m_reinitPending = false;
    bool m_resumeAfterReinit = false;
};
