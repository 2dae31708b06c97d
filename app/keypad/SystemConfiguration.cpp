/*
 * Keeps the settings of a wall keypad and records in m_held, by JSON key, which of them a setter
 * has accepted. Most setters check the value, mark its key, and store and announce it only if it
 * differs. ofKeypad() hands out one object per address, follow() copies the held values of one
 * object into another, and JsonData() builds the object that heldJson() cuts down to held keys and
 * data() turns into text. Brightness and the keypad's address have no key, so they are never
 * counted as held.
 */
#include "SystemConfiguration.h"

#include <QDebug>
#include <QHash>
#include <QJsonDocument>

SystemConfiguration *SystemConfiguration::Instance()
{
    // A function-local static is created once even when the first calls race.
    static SystemConfiguration *instance = new SystemConfiguration(nullptr);
    return instance;
}

SystemConfiguration::SystemConfiguration(QObject *parent)
    : QObject(parent)
    , m_version(QStringLiteral("Not Available"))
{
}

// The result is true only when the slot changed, so callers announce on true alone. With
// m_universe at 0 and limits 0 to 255, passing 0 marks the key but returns false, 7 is stored,
// marked and returns true, and 256 is logged and returns false with slot and mark untouched.
bool SystemConfiguration::storeInt(int &slot, int value, int low, int high, const char *badText, const char *key)
{
    if (value == slot) {
        // A slot can start outside its own limits, as m_buttonMode does at -1 with limits 1 to 3.
        // Passing -1 again must not mark the key, or the starting value would count as held.
        if (value >= low && value <= high)
            hold(key);
        return false;
    }
    if (value < low || value > high) {
        if (badText)
            qDebug() << badText << value;
        return false;
    }
    slot = value;
    hold(key);
    return true;
}

void SystemConfiguration::hold(const char *key)
{
    // Marks are only added here; follow() is the one place that can drop them, by replacing the
    // whole set.
    if (key)
        m_held.insert(QLatin1String(key));
}

bool SystemConfiguration::holds(const QString &key) const
{
    return m_held.contains(key);
}

SystemConfiguration *SystemConfiguration::ofKeypad(const QString &address)
{
    // GUI thread only; the configurations live as long as the program.
    static QHash<QString, SystemConfiguration *> *keypads = new QHash<QString, SystemConfiguration *>;
    // A new entry starts as a null pointer. The reference points into the hash itself, so
    // assigning through it below also fills the entry; it must not be used after another
    // insertion, which may move the entries.
    SystemConfiguration *&configuration = (*keypads)[address];
    if (!configuration) {
        configuration = new SystemConfiguration(nullptr);
        // Written straight to the member, so a new configuration announces nothing.
        configuration->m_ipAddress = address;
    }
    return configuration;
}

// If the keypad holds universe 7 but not num_ports, m_universe becomes 7 while m_numberOfPorts
// keeps its earlier number and holds("num_ports") turns false. A new setting with a key needs its
// own line here, or it would be marked held without its value being copied.
void SystemConfiguration::follow(const SystemConfiguration &keypad)
{
    if (&keypad == this)
        return;
    // What the keypad holds replaces this one's; the rest stays as it was
    // but no longer counts as held. The on-screen keypad hears what it
    // shows; the configuration's change is announced to nobody.
    auto held = [&keypad](const char *key) { return keypad.m_held.contains(QLatin1String(key)); };
    // Copied as it stands, so the flag can fall back to false when the other configuration has not
    // been read yet.
    m_configurationRead = keypad.m_configurationRead;
    m_held = keypad.m_held;
    m_ipAddress = keypad.m_ipAddress;
    if (held("id_string"))
        m_name = keypad.m_name;
    if (held("firmware_version"))
        m_version = keypad.m_version;
    if (held("universe"))
        m_universe = keypad.m_universe;
    if (held("vexa_version"))
        m_vexaMode = keypad.m_vexaMode;
    if (held("num_lights"))
        m_lightsPerPort = keypad.m_lightsPerPort;
    if (held("num_ports"))
        m_numberOfPorts = keypad.m_numberOfPorts;
    if (held("buzzer_enabled"))
        m_buzzer = keypad.m_buzzer;
    if (held("prox_enabled"))
        m_proximity = keypad.m_proximity;
    if (held("startup_button"))
        m_startupButton = keypad.m_startupButton;
    if (held("nightlight_enabled"))
        m_nightLightEnabled = keypad.m_nightLightEnabled;
    if (held("ambient_nightlight"))
        m_nightLightBrightness = keypad.m_nightLightBrightness;
    if (held("ambient_low"))
        m_nightLightOnThreshold = keypad.m_nightLightOnThreshold;
    if (held("ambient_high"))
        m_nightLightOffThreshold = keypad.m_nightLightOffThreshold;
    if (held("dmx_unicast"))
        m_dmxUnicast = keypad.m_dmxUnicast;
    if (held("dmx_unicast_ip"))
        m_dmxUnicastIpAddress = keypad.m_dmxUnicastIpAddress;
    if (held("tintlock_profile"))
        m_fixtureClass = keypad.m_fixtureClass;
    static const char *const buttons[6] = {"button1", "button2", "button3", "button4", "button5", "button6"};
    for (int index = 0; index < 6; ++index) {
        if (held(buttons[index]) && m_sceneEnabled[index] != keypad.m_sceneEnabled[index]) {
            // Stored before the signal, so a directly connected slot reads the new state from the
            // getters. Buttons with a higher index, the button mode and the lock-out may still be
            // the old ones at that moment.
            m_sceneEnabled[index] = keypad.m_sceneEnabled[index];
            emit sceneCheckBoxStateChanged(m_sceneEnabled[index], index);
        }
    }
    if (held("ui_mode") && m_buttonMode != keypad.m_buttonMode) {
        m_buttonMode = keypad.m_buttonMode;
        emit buttonModeChanged(m_buttonMode);
    }
    if (held("lock_out") && m_lockOut != keypad.m_lockOut) {
        m_lockOut = keypad.m_lockOut;
        emit lockOutCheckBoxStateChanged(m_lockOut);
    }
    // Brightness has no key to ask for, so its range decides: the initial 0 means no level was set
    // and is passed over, leaving the present level alone. Only the internal signal goes out.
    const int level = keypad.brightness();
    if (level >= 5 && level <= 255)
        setBrightness(level, false, true);
}

// Held keys that JsonData() does not write, such as "buzzer_enabled" or "startup_button", do not
// appear. With only the universe held, at 7, the result is {"universe":7}.
QJsonObject SystemConfiguration::heldJson() const
{
    QJsonObject config = JsonData(false);
    // keys() returns a separate list, so removing entries inside the loop does not disturb it.
    for (const QString &key : config.keys()) {
        if (!m_held.contains(key))
            config.remove(key);
    }
    // The address goes out only together with its switch, even if the address itself is held.
    if (!m_held.contains(QStringLiteral("dmx_unicast")))
        config.remove(QStringLiteral("dmx_unicast_ip"));
    return config;
}

void SystemConfiguration::setName(const QString &name, bool emitSignal)
{
    // Marked before the comparison: a keypad that reports the very value already stored has still
    // given it, and it must count as held.
    hold("id_string");
    if (name == m_name)
        return;
    m_name = name;
    if (emitSignal) {
        emit nameChanged(m_name);
        emit configurationChanged();
    }
}

void SystemConfiguration::setIpAddress(const QString &address, bool emitSignal)
{
    // No key is marked here, unlike in the neighbouring setters; the address appears in JSON only
    // when JsonData() is asked for it.
    if (address == m_ipAddress)
        return;
    m_ipAddress = address;
    if (emitSignal) {
        emit ipAddressChanged(m_ipAddress);
        emit configurationChanged();
    }
}

void SystemConfiguration::setVersion(const QString &value, bool emitSignal)
{
    hold("firmware_version");
    if (value == m_version)
        return;
    m_version = value;
    if (emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setDMXUnicastIpAddress(const QString &address, bool emitSignal)
{
    hold("dmx_unicast_ip");
    if (address == m_dmxUnicastIpAddress)
        return;
    m_dmxUnicastIpAddress = address;
    if (emitSignal) {
        emit DMXUnicastIpAddressChanged(m_dmxUnicastIpAddress);
        emit configurationChanged();
    }
}

void SystemConfiguration::setUniverse(int value, bool emitSignal)
{
    if (!storeInt(m_universe, value, 0, 255, "setUniverse passed bad value: ", "universe"))
        return;
    if (emitSignal) {
        emit universeChanged(value);
        emit configurationChanged();
    }
}

void SystemConfiguration::setVexaMode(int value, bool emitSignal)
{
    // Refused before hold(), so a bad mode neither changes the value nor marks it as held.
    if (value != 1 && value != 2) {
        qDebug() << "in setVexaMode: received " << value << ", should get 1 or 2 only";
        return;
    }
    hold("vexa_version");
    if (value == m_vexaMode)
        return;
    m_vexaMode = value;
    if (emitSignal) {
        emit VexaModeChanged(value);
        emit configurationChanged();
    }
}

void SystemConfiguration::setLightsPerPort(int value, bool emitSignal)
{
    if (!storeInt(m_lightsPerPort, value, 1, 170, "in setLightsPerPort(): bad value: ", "num_lights"))
        return;
    if (emitSignal) {
        emit lightsPerPortChanged(value);
        emit configurationChanged();
    }
}

void SystemConfiguration::setNumberOfPorts(int value, bool emitSignal)
{
    if (!storeInt(m_numberOfPorts, value, 1, 16, "in setNumberOfPorts(): passed bad value ", "num_ports"))
        return;
    if (emitSignal) {
        emit numberOfPortsChanged(value);
        emit configurationChanged();
    }
}

void SystemConfiguration::setButtonMode(int value, bool emitSignal)
{
    if (!storeInt(m_buttonMode, value, 1, 3, "in setButtonMode: received bad value from caller.", "ui_mode"))
        return;
    // Sent whatever emitSignal says, so whoever shows the mode follows silent loads too; the flag
    // governs only configurationChanged().
    emit buttonModeChanged(value);
    if (emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setStartupButton(int value, bool emitSignal)
{
    // The null text makes a refusal silent: 0 or 8 leaves the button as it was without a log line.
    if (!storeInt(m_startupButton, value, 1, 7, nullptr, "startup_button"))
        return;
    if (emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setNightLightBrightness(int value, bool emitSignal)
{
    // storeInt() has to stand first in the condition; with emitSignal in front, a silent call
    // would skip the store as well.
    if (storeInt(m_nightLightBrightness, value, 0, 255,
                 "setNightLightBrightness received bad value:", "ambient_nightlight")
        && emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setNightLightOnThreshold(int value, bool emitSignal)
{
    if (storeInt(m_nightLightOnThreshold, value, 0, 255, "setNightLightOnThreshold received bad value:", "ambient_low")
        && emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setNightLightOffThreshold(int value, bool emitSignal)
{
    if (storeInt(m_nightLightOffThreshold, value, 0, 255,
                 "setNightLightOffThreshold received bad value:", "ambient_high")
        && emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setBrightness(int value, bool emitExternal, bool emitInternal)
{
    // Loads and exchanges instead of plain reads because two threads may write. If both pass 100
    // at once, one exchange returns the old level and signals, the other returns 100 and stops, so
    // the change is announced once. The initial 0 lies outside 5 to 255 and cannot be set again
    // after a real level.
    int current = m_brightness.load();
    if (value == current)
        return;
    if (value < 5 || value > 255) {
        qDebug() << "in setBrightness(): passed bad value: " << value;
        return;
    }
    // Another thread may have stored the same level meanwhile.
    if (m_brightness.exchange(value) == value)
        return;
    if (emitExternal)
        emit brightnessChangedExternal(value);
    if (emitInternal)
        emit brightnessChangedInternal(value);
}

void SystemConfiguration::setDMXUnicast(bool value, bool emitSignal)
{
    hold("dmx_unicast");
    if (value == m_dmxUnicast)
        return;
    m_dmxUnicast = value;
    if (emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setBuzzerState(bool value, bool emitSignal)
{
    hold("buzzer_enabled");
    if (value == m_buzzer)
        return;
    m_buzzer = value;
    if (emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setProximitySensorState(bool value, bool emitSignal)
{
    hold("prox_enabled");
    if (value == m_proximity)
        return;
    m_proximity = value;
    if (emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setNightLightEnabled(bool value, bool emitSignal)
{
    hold("nightlight_enabled");
    if (value == m_nightLightEnabled)
        return;
    m_nightLightEnabled = value;
    if (emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setLockOutCheckBoxState(bool value, bool emitSignal)
{
    hold("lock_out");
    if (value == m_lockOut)
        return;
    m_lockOut = value;
    // Goes out on each change, even with emitSignal false, as buttonModeChanged() does.
    emit lockOutCheckBoxStateChanged(value);
    if (emitSignal)
        emit configurationChanged();
}

// The index is not checked here, so callers must pass 0 to 5; the setters for single scenes use
// constants and setButtonEnabledState() checks first. The scene signal needs a real change, while
// configurationChanged() depends on emitSignal alone.
void SystemConfiguration::setSceneState(int index, bool value, bool emitSignal)
{
    static const char *const keys[6] = {"button1", "button2", "button3", "button4", "button5", "button6"};
    hold(keys[index]);
    if (m_sceneEnabled[index] != value) {
        m_sceneEnabled[index] = value;
        emit sceneCheckBoxStateChanged(value, index);
    }
    if (emitSignal)
        emit configurationChanged();
}

void SystemConfiguration::setScene1CheckBoxState(bool value, bool emitSignal)
{
    setSceneState(0, value, emitSignal);
}

void SystemConfiguration::setScene2CheckBoxState(bool value, bool emitSignal)
{
    setSceneState(1, value, emitSignal);
}

void SystemConfiguration::setScene3CheckBoxState(bool value, bool emitSignal)
{
    setSceneState(2, value, emitSignal);
}

void SystemConfiguration::setScene4CheckBoxState(bool value, bool emitSignal)
{
    setSceneState(3, value, emitSignal);
}

void SystemConfiguration::setScene5CheckBoxState(bool value, bool emitSignal)
{
    setSceneState(4, value, emitSignal);
}

void SystemConfiguration::setScene6CheckBoxState(bool value, bool emitSignal)
{
    setSceneState(5, value, emitSignal);
}

void SystemConfiguration::setButtonEnabledState(int buttonIndex, bool value, bool emitSignal)
{
    if (buttonIndex < 1 || buttonIndex > 6) {
        qDebug() << "in setButtonEnabledState: received bad buttonIndex from caller." << buttonIndex;
        return;
    }
    // Buttons count from 1 and the array from 0: button 6 becomes index 5, whose key is "button6".
    setSceneState(buttonIndex - 1, value, emitSignal);
}

void SystemConfiguration::setFixtureClass(ColorUtils::TintlockProfileID fixtureClass, bool emitSignal)
{
    const qint32 raw = static_cast<qint32>(fixtureClass);
    // A number outside the known profiles is replaced, not refused: -1 or ProfileCount becomes
    // ProfileGenericRGB, and the key still counts as held.
    const auto value = (raw < 0 || raw >= ColorUtils::ProfileCount) ? ColorUtils::ProfileGenericRGB : fixtureClass;
    hold("tintlock_profile");
    if (value == m_fixtureClass)
        return;
    m_fixtureClass = value;
    if (emitSignal)
        emit configurationChanged();
}

// An index outside 0 to 5 gives false; the log shows index + 1, the button number.
bool SystemConfiguration::isSceneEnabled(int index) const
{
    if (index < 0 || index > 5) {
        qDebug() << "warning: system config asked if scene " << index + 1 << " is enabled.";
        return false;
    }
    return m_sceneEnabled[index];
}

qint32 SystemConfiguration::unicastAddressToInt(const QString &address)
{
    const QStringList parts = address.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const QString &part = parts.at(i);
        const uint octet = part.toUInt(&ok, 10);
        // toUInt() alone would accept a sign, as in "+1", hence the test of the first character.
        // Base 10 is fixed, so "010" is ten, not octal eight.
        if (!ok || part.isEmpty() || part.size() > 3 || octet > 255 || !part.at(0).isDigit())
            return 0;
        value |= octet << (8 * i); // first octet in the least significant byte
    }
    return static_cast<qint32>(value);
}

QString SystemConfiguration::unicastAddressFromInt(qint32 value)
{
    // The unsigned copy keeps the bit pattern of a negative value, so -939524086 comes apart into
    // 10, 0, 0 and 200 again.
    const quint32 bits = static_cast<quint32>(value);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(bits & 0xff)
        .arg((bits >> 8) & 0xff)
        .arg((bits >> 16) & 0xff)
        .arg((bits >> 24) & 0xff);
}

// Writes defaults and held values alike; callers that want only what was given use heldJson(). The
// scene buttons, sensor, buzzer, night light, startup button and version are left out.
QJsonObject SystemConfiguration::JsonData(bool withAddress) const
{
    QJsonObject config;
    if (withAddress)
        config.insert(QStringLiteral("ip"), m_ipAddress);
    config.insert(QStringLiteral("id_string"), m_name);
    config.insert(QStringLiteral("universe"), m_universe);
    config.insert(QStringLiteral("vexa_version"), m_vexaMode);
    config.insert(QStringLiteral("num_ports"), m_numberOfPorts);
    config.insert(QStringLiteral("num_lights"), m_lightsPerPort);
    config.insert(QStringLiteral("ui_mode"), m_buttonMode);
    config.insert(QStringLiteral("tintlock_profile"), static_cast<int>(m_fixtureClass));
    config.insert(QStringLiteral("lock_out"), m_lockOut);
    config.insert(QStringLiteral("dmx_unicast"), m_dmxUnicast);
    if (m_dmxUnicast) {
        // Stored as text and converted only here, so text that is no address is written as 0.
        const qint32 unicast = unicastAddressToInt(m_dmxUnicastIpAddress);
        config.insert(QStringLiteral("dmx_unicast_ip"), unicast);
        qDebug() << "Saving Unicast address as: " << unicast;
    }
    return config;
}

QStringList SystemConfiguration::data(bool withAddress, bool) const
{
    return {QString::fromUtf8(QJsonDocument(JsonData(withAddress)).toJson(QJsonDocument::Compact))};
}
