#pragma once

#include "ColorUtils.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>

// The configuration of the one wall keypad the program works with
// (Instance()), and each keypad's own, read from that keypad or typed for it
// (ofKeypad()). A value counts as held once a setter took it; until then it
// is the program's default, not the keypad's.
//
// Each setter takes a trailing emitSignal flag (default true) that governs its
// change signals and configurationChanged(). Brightness is written from the
// on-screen keypad's thread as well, so it is held atomically; every other
// value belongs to the GUI thread.
class SystemConfiguration : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString ipAddress READ ipAddress WRITE setIpAddress)
    Q_PROPERTY(int VexaMode READ VexaMode WRITE setVexaMode)
    Q_PROPERTY(int lightsPerPort READ lightsPerPort WRITE setLightsPerPort)
    Q_PROPERTY(int numberOfPorts READ numberOfPorts WRITE setNumberOfPorts)
    Q_PROPERTY(QString version READ version WRITE setVersion)
    Q_PROPERTY(bool lockOutCheckBoxState READ lockOutCheckBoxState WRITE setLockOutCheckBoxState)
    Q_PROPERTY(bool scene1CheckBoxState READ scene1CheckBoxState WRITE setScene1CheckBoxState)
    Q_PROPERTY(bool scene2CheckBoxState READ scene2CheckBoxState WRITE setScene2CheckBoxState)
    Q_PROPERTY(bool scene3CheckBoxState READ scene3CheckBoxState WRITE setScene3CheckBoxState)
    Q_PROPERTY(bool scene4CheckBoxState READ scene4CheckBoxState WRITE setScene4CheckBoxState)
    Q_PROPERTY(bool scene5CheckBoxState READ scene5CheckBoxState WRITE setScene5CheckBoxState)
    Q_PROPERTY(bool scene6CheckBoxState READ scene6CheckBoxState WRITE setScene6CheckBoxState)
    Q_PROPERTY(int buttonMode READ buttonMode WRITE setButtonMode)
    Q_PROPERTY(bool buzzerState READ buzzerState WRITE setBuzzerState)
    Q_PROPERTY(bool proximitySensorState READ proximitySensorState WRITE setProximitySensorState)
    Q_PROPERTY(bool nightlightEnabled READ nightlightEnabled WRITE setNightLightEnabled)
    Q_PROPERTY(int nightlightBrightness READ nightlightBrightness WRITE setNightLightBrightness)
    Q_PROPERTY(int nightlightOnThreshold READ nightlightOnThreshold WRITE setNightLightOnThreshold)
    Q_PROPERTY(int nightlightOffThreshold READ nightlightOffThreshold WRITE setNightLightOffThreshold)

public:
    // Startup button held until the keypad, a file or the supply record gives one.
    static constexpr int DefaultStartupButton = 1;

    static SystemConfiguration *Instance();

    explicit SystemConfiguration(QObject *parent = nullptr);

    // The configuration of the keypad at this address: only what its replies
    // gave or was set for it. Made on first use; GUI thread only.
    static SystemConfiguration *ofKeypad(const QString &address);
    // Takes the values another configuration holds, and holds just those;
    // announces no configuration change (the on-screen keypad's signals go).
    void follow(const SystemConfiguration &keypad);
    // Whether a setter took the value of this key of the keypad's JSON
    // ("universe", "num_lights", "startup_button", ..., "button1" to "button6").
    bool holds(const QString &key) const;
    // JsonData(false) with only the values held.
    QJsonObject heldJson() const;

    QString name() const { return m_name; }
    QString ipAddress() const { return m_ipAddress; }
    QString version() const { return m_version; }
    int universe() const { return m_universe; }
    int VexaMode() const { return m_vexaMode; }
    int lightsPerPort() const { return m_lightsPerPort; }
    int numberOfPorts() const { return m_numberOfPorts; }
    int brightness() const { return m_brightness.load(); }
    int buttonMode() const { return m_buttonMode; }
    bool scene1CheckBoxState() const { return m_sceneEnabled[0]; }
    bool scene2CheckBoxState() const { return m_sceneEnabled[1]; }
    bool scene3CheckBoxState() const { return m_sceneEnabled[2]; }
    bool scene4CheckBoxState() const { return m_sceneEnabled[3]; }
    bool scene5CheckBoxState() const { return m_sceneEnabled[4]; }
    bool scene6CheckBoxState() const { return m_sceneEnabled[5]; }
    bool lockOutCheckBoxState() const { return m_lockOut; }
    bool buzzerState() const { return m_buzzer; }
    bool proximitySensorState() const { return m_proximity; }
    int startupButton() const { return m_startupButton; }
    bool nightlightEnabled() const { return m_nightLightEnabled; }
    int nightlightBrightness() const { return m_nightLightBrightness; }
    int nightlightOnThreshold() const { return m_nightLightOnThreshold; }
    int nightlightOffThreshold() const { return m_nightLightOffThreshold; }
    bool DMXUnicast() const { return m_dmxUnicast; }
    QString DMXUnicastIpAddress() const { return m_dmxUnicastIpAddress; }
    ColorUtils::TintlockProfileID fixtureClass() const { return m_fixtureClass; }

    // Show button with index 0 to 5.
    bool isSceneEnabled(int index) const;

    // Whether the configuration came from the keypad (or a configuration
    // file) at least once; until then the values are the program's defaults.
    bool configurationRead() const { return m_configurationRead; }
    void setConfigurationRead() { m_configurationRead = true; }

    // The keypad's "config" object; withAddress adds "ip".
    QJsonObject JsonData(bool withAddress) const;
    // One element: the compact JSON text of JsonData(withAddress).
    QStringList data(bool withAddress, bool unused = false) const;

    // Dotted IPv4 text <-> the signed little-endian integer the keypad stores
    // ("192.168.1.20" <-> 335653056). Text that is no address gives 0.
    static qint32 unicastAddressToInt(const QString &address);
    static QString unicastAddressFromInt(qint32 value);

public slots:
    void setName(const QString &name, bool emitSignal = true);
    void setIpAddress(const QString &address, bool emitSignal = true);
    void setVersion(const QString &value, bool emitSignal = true);
    void setDMXUnicastIpAddress(const QString &address, bool emitSignal = true);
    void setUniverse(int value, bool emitSignal = true);
    void setVexaMode(int value, bool emitSignal = true);
    void setLightsPerPort(int value, bool emitSignal = true);
    void setNumberOfPorts(int value, bool emitSignal = true);
    void setButtonMode(int value, bool emitSignal = true);
    void setStartupButton(int value, bool emitSignal = true);
    void setNightLightBrightness(int value, bool emitSignal = true);
    void setNightLightOnThreshold(int value, bool emitSignal = true);
    void setNightLightOffThreshold(int value, bool emitSignal = true);
    void setBrightness(int value, bool emitExternal = true, bool emitInternal = true);
    void setDMXUnicast(bool value, bool emitSignal = true);
    void setBuzzerState(bool value, bool emitSignal = true);
    void setProximitySensorState(bool value, bool emitSignal = true);
    void setNightLightEnabled(bool value, bool emitSignal = true);
    void setLockOutCheckBoxState(bool value, bool emitSignal = true);
    void setScene1CheckBoxState(bool value, bool emitSignal = true);
    void setScene2CheckBoxState(bool value, bool emitSignal = true);
    void setScene3CheckBoxState(bool value, bool emitSignal = true);
    void setScene4CheckBoxState(bool value, bool emitSignal = true);
    void setScene5CheckBoxState(bool value, bool emitSignal = true);
    void setScene6CheckBoxState(bool value, bool emitSignal = true);
    void setButtonEnabledState(int buttonIndex, bool value, bool emitSignal = true);
    void setFixtureClass(ColorUtils::TintlockProfileID fixtureClass, bool emitSignal = true);

signals:
    void nameChanged(const QString &name);
    void ipAddressChanged(const QString &address);
    void universeChanged(int universe);
    void VexaModeChanged(int mode);
    void lightsPerPortChanged(int count);
    void numberOfPortsChanged(int count);
    void brightnessChangedExternal(int level);
    void brightnessChangedInternal(int level);
    void configurationChanged();
    void DMXUnicastIpAddressChanged(const QString &address);
    void lockOutCheckBoxStateChanged(bool state);
    void sceneCheckBoxStateChanged(bool state, int index);
    void buttonModeChanged(int mode);

private:
    // Stores value when it differs and lies in [low, high]; false otherwise.
    bool storeInt(int &slot, int value, int low, int high, const char *badText, const char *key);
    void hold(const char *key);
    void setSceneState(int index, bool value, bool emitSignal);

    bool m_configurationRead = false;
    QSet<QString> m_held;
    QString m_name;
    QString m_ipAddress;
    QString m_version;
    int m_universe = 0;
    int m_vexaMode = 1;
    int m_lightsPerPort = 1;
    int m_numberOfPorts = 1;
    std::atomic<int> m_brightness{0};
    int m_buttonMode = -1;
    std::array<bool, 6> m_sceneEnabled{{true, true, true, true, true, true}};
    bool m_lockOut = false;
    bool m_buzzer = false;
    bool m_proximity = false;
    int m_startupButton = DefaultStartupButton;
    bool m_nightLightEnabled = true;
    int m_nightLightBrightness = 15;
    int m_nightLightOnThreshold = 9;
    int m_nightLightOffThreshold = 15;
    bool m_dmxUnicast = false;
    QString m_dmxUnicastIpAddress;
    ColorUtils::TintlockProfileID m_fixtureClass = ColorUtils::ProfileGenericRGB;
};
