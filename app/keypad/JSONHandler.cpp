/*
 * Carries the keypad's settings and scenes between JSON and the program's model. A single reply is
 * routed by its path to the parser of its section. A saved file goes through the same parsers
 * section by section, and each section is sent to the keypad after it was parsed, rebuilt rather
 * than copied as it stands. Saving runs the other way and writes the model as one object. Besides
 * their return value the parsers record accepted keys in m_taken.
 */
#include "JSONHandler.h"

#include "Comm.h"
#include "KeypadJson.h"
#include "KeypadWait.h"
#include "KeystraEffect.h"
#include "KeystraEffectFactory.h"
#include "NoticeBox.h"
#include "Scene.h"
#include "SceneModel.h"
#include "SystemConfiguration.h"

#include "dictionary/CheckedSave.h"
#include "dictionary/GuardedFileRead.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <memory>

const QString JSONHandler::IfconfigPath = QStringLiteral("/api/v1/ifconfig.js");
const QString JSONHandler::StatusPath = QStringLiteral("/api/v1/status.js");
const QString JSONHandler::AmbientPath = QStringLiteral("/api/v1/ambient.js");
const QString JSONHandler::SupportPath = QStringLiteral("/api/v1/support.js");

namespace {

// Used twice for each pushed scene: after the request and after the post.
constexpr int PushWaitMs = 300;

// Limits what a file can send: parseConfig also reads ip and firmware_version, but pushed drops
// them because they are not listed.
const QStringList kConfigKeys{"id_string", "universe",         "vexa_version", "num_ports",   "num_lights",
                              "ui_mode",   "tintlock_profile", "lock_out",     "dmx_unicast", "dmx_unicast_ip"};
const QStringList kStatusKeys{"active_button", "light_intensity"};
const QStringList kAmbientKeys{"nightlight_enabled", "ambient_nightlight", "ambient_low", "ambient_high"};
const QStringList kSupportKeys{"buzzer_enabled", "prox_enabled", "startup_button"};

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A file value read the way the model reads it, in the type of the model's own.
QJsonValue asRead(const QJsonValue &fromFile, const QJsonValue &model)
{
    // The model's type picks the reader, so both sides compare as the same JSON type; anything but
    // a bool or a string is read with toInt.
    if (model.isBool())
        return KeypadJson::toBool(fromFile);
    if (model.isString())
        return KeypadJson::toText(fromFile);
    return KeypadJson::toInt(fromFile);
}

// A section as the file writer writes it: only its own keys, and only the
// values the model took from the file.
QJsonObject pushed(const QJsonObject &model, const QJsonObject &fromFile, const QStringList &keys)
{
    QJsonObject out;
    for (const QString &key : keys) {
        if (!fromFile.contains(key) || !model.contains(key))
            continue;
        const QJsonValue value = model.value(key);
        // If the file says 300 and the setter left the model at 255, 300 == 255 fails and the key
        // is dropped: the keypad gets neither the refused value nor one the file did not contain.
        if (asRead(fromFile.value(key), value) == value)
            out.insert(key, value);
    }
    return out;
}

QJsonObject statusObject()
{
    // Scenes count from 0 here and buttons from 1 in JSON: index 2 is written as 3.
    return QJsonObject{{"active_button", SceneModel::Instance()->activeSceneIndex() + 1},
                       {"light_intensity", SystemConfiguration::Instance()->brightness()}};
}

// Low is taken from the on threshold and high from the off threshold. parseAmbient uses the same
// pairing, and the keys must match for pushed to compare them.
QJsonObject ambientObject()
{
    const SystemConfiguration *c = SystemConfiguration::Instance();
    return QJsonObject{{"nightlight_enabled", c->nightlightEnabled()},
                       {"ambient_nightlight", c->nightlightBrightness()},
                       {"ambient_low", c->nightlightOnThreshold()},
                       {"ambient_high", c->nightlightOffThreshold()}};
}

QJsonObject supportObject()
{
    const SystemConfiguration *c = SystemConfiguration::Instance();
    return QJsonObject{{"buzzer_enabled", c->buzzerState()},
                       {"prox_enabled", c->proximitySensorState()},
                       {"startup_button", c->startupButton()}};
}

} // namespace

QString JSONHandler::buttonPath(int button)
{
    return QStringLiteral("/api/v1/button%1.js").arg(button);
}

// A null configuration means the shared instance.
JSONHandler::JSONHandler(bool requestScenesBack, SystemConfiguration *configuration)
    : m_config(configuration ? configuration : SystemConfiguration::Instance())
    , m_pushScenesToKeypad(requestScenesBack)
{
}

void JSONHandler::taken(const QString &key)
{
    // Keeps one entry per key in the order of first acceptance, however many replies repeat it.
    if (!m_taken.contains(key))
        m_taken.append(key);
}

bool JSONHandler::parse(const QJsonDocument &document, const QString &path)
{
    const QJsonObject object = document.object();
    // A document holding an array has an empty object() and fails here too, before the path is
    // looked at.
    if (document.isEmpty() || object.isEmpty())
        return false;
    if (path == IfconfigPath)
        return parseConfig(object);
    if (path == StatusPath)
        return parseStatus(object);
    if (path == AmbientPath)
        return parseAmbient(object);
    if (path == SupportPath)
        return parseSupport(object);
    if (!path.startsWith(QLatin1String("/api/v1/button"))) {
        qDebug() << "parseMessage was passed an invalid path";
        return false;
    }
    // For /api/v1/button3.js the last segment is button3.js and its character at index 6 is 3.
    // With no digit there the button is -1.
    const QString segment = path.section(QLatin1Char('/'), -1);
    const int button = (segment.size() >= 7 && segment.at(6).isDigit()) ? segment.at(6).digitValue() : -1;
    return parseButton(object, button);
}

// A reply counts as read only by a value the configuration took: one of the
// type its key is read as and within the setter's range. A reply of wrong
// types (id_string 7, universe "three", num_lights -5) is applied as the
// readers convert it but leaves the configuration unread, so that a save
// still says it holds the program's defaults.
bool JSONHandler::parseConfig(const QJsonObject &o)
{
    SystemConfiguration *c = m_config;
    bool found = false;
    // Keys the configuration file saves whose value was of the right type
    // and kept by its setter: only a reply that gives all of them is a read.
    QSet<QString> taken;
    // Notes the key as found even if its value is then skipped for its type, so the return value
    // tells that the reply was recognised, not that it was applied.
    auto has = [&](const char *key) {
        const bool present = o.contains(QLatin1String(key));
        found = found || present;
        return present;
    };
    // 3 passes; 3.5 fails because an int cannot equal it, and the text "3" fails because it is not
    // a double.
    auto wholeNumber = [&](const char *key) {
        const QJsonValue value = o.value(QLatin1String(key));
        return value.isDouble() && double(KeypadJson::toInt(value)) == value.toDouble();
    };
    // A value of the wrong type is skipped, never applied as 0 or false.
    auto wrongType = [&](const char *key, bool rightType) {
        if (!rightType)
            qWarning() << "Keypad reply: ignored" << key << "of the wrong type:" << o.value(QLatin1String(key));
        return !rightType;
    };
    auto number = [&](const char *key, void (SystemConfiguration::*set)(int, bool),
                      int (SystemConfiguration::*get)() const) {
        if (!has(key) || wrongType(key, wholeNumber(key)))
            return;
        const int value = KeypadJson::toInt(o.value(QLatin1String(key)));
        (c->*set)(value, true);
        // The getter is asked afterwards because a setter may refuse or limit the value; only one
        // kept unchanged counts as taken.
        if ((c->*get)() == value)
            taken.insert(QLatin1String(key));
    };
    // A bool has no range to fall outside of, so the right type is enough and nothing is read
    // back.
    auto flag = [&](const char *key, void (SystemConfiguration::*set)(bool, bool)) {
        if (!has(key) || wrongType(key, o.value(QLatin1String(key)).isBool()))
            return;
        (c->*set)(o.value(QLatin1String(key)).toBool(), true);
        taken.insert(QLatin1String(key));
    };
    if (has("ip") && !wrongType("ip", wholeNumber("ip")))
        c->setIpAddress(SystemConfiguration::unicastAddressFromInt(KeypadJson::toInt(o.value("ip"))), true);
    // Called for their effect on found alone: these two keys mark the reply as recognised and
    // their values are not used.
    has("gateway");
    has("netmask");
    if (has("id_string") && !wrongType("id_string", o.value("id_string").isString())) {
        c->setName(o.value("id_string").toString(), true);
        taken.insert(QStringLiteral("id_string"));
    }
    if (has("firmware_version") && !wrongType("firmware_version", wholeNumber("firmware_version")))
        c->setVersion(QString::number(KeypadJson::toInt(o.value("firmware_version"))), true);
    number("universe", &SystemConfiguration::setUniverse, &SystemConfiguration::universe);
    number("vexa_version", &SystemConfiguration::setVexaMode, &SystemConfiguration::VexaMode);
    number("num_ports", &SystemConfiguration::setNumberOfPorts, &SystemConfiguration::numberOfPorts);
    number("num_lights", &SystemConfiguration::setLightsPerPort, &SystemConfiguration::lightsPerPort);
    number("ui_mode", &SystemConfiguration::setButtonMode, &SystemConfiguration::buttonMode);
    flag("lock_out", &SystemConfiguration::setLockOutCheckBoxState);
    // The setter takes an enum, so the number helper does not fit; the same read-back is done here
    // by casting to int.
    if (has("tintlock_profile") && !wrongType("tintlock_profile", wholeNumber("tintlock_profile"))) {
        const int profile = KeypadJson::toInt(o.value("tintlock_profile"));
        c->setFixtureClass(ColorUtils::TintlockProfileID(profile), true);
        if (int(c->fixtureClass()) == profile)
            taken.insert(QStringLiteral("tintlock_profile"));
    }
    flag("dmx_unicast", &SystemConfiguration::setDMXUnicast);
    if (has("dmx_unicast_ip") && !wrongType("dmx_unicast_ip", wholeNumber("dmx_unicast_ip"))) {
        c->setDMXUnicastIpAddress(
            SystemConfiguration::unicastAddressFromInt(KeypadJson::toInt(o.value("dmx_unicast_ip"))), true);
        taken.insert(QStringLiteral("dmx_unicast_ip"));
    }
    // The this-> is needed because the local set hides the method of the same name. qAsConst keeps
    // the loop from detaching the set.
    for (const QString &key : qAsConst(taken))
        this->taken(key);
    // The required keys come from what a save would write, so a setting added to JsonData must
    // also be taken above, or this parser no longer marks the configuration as read.
    const QStringList saved = c->JsonData(false).keys();
    if (std::all_of(saved.cbegin(), saved.cend(), [&](const QString &key) { return taken.contains(key); }))
        c->setConfigurationRead();
    return found;
}

bool JSONHandler::parseStatus(const QJsonObject &o)
{
    bool found = false;
    if (o.contains(QLatin1String("active_button"))) {
        found = true;
        // Only remembered here; no scene is activated by parsing a status.
        m_activeButton = KeypadJson::toInt(o.value("active_button"));
    }
    if (o.contains(QLatin1String("light_intensity"))) {
        found = true;
        m_config->setBrightness(KeypadJson::toInt(o.value("light_intensity")), false, true);
    }
    // Readings with nothing to store: their presence only makes the reply count as recognised.
    for (const char *key : {"on-time", "up-time", "ambient_light", "temperature"})
        found = found || o.contains(QLatin1String(key));
    return found;
}

bool JSONHandler::parseAmbient(const QJsonObject &o)
{
    SystemConfiguration *c = m_config;
    bool found = false;
    if (o.contains(QLatin1String("nightlight_enabled"))) {
        found = true;
        c->setNightLightEnabled(KeypadJson::toBool(o.value("nightlight_enabled")), true);
        taken(QStringLiteral("nightlight_enabled"));
    }
    if (o.contains(QLatin1String("ambient_nightlight"))) {
        found = true;
        c->setNightLightBrightness(KeypadJson::toInt(o.value("ambient_nightlight")), true);
    }
    if (o.contains(QLatin1String("ambient_low"))) {
        found = true;
        c->setNightLightOnThreshold(KeypadJson::toInt(o.value("ambient_low")), true);
    }
    if (o.contains(QLatin1String("ambient_high"))) {
        found = true;
        c->setNightLightOffThreshold(KeypadJson::toInt(o.value("ambient_high")), true);
    }
    return found;
}

bool JSONHandler::parseSupport(const QJsonObject &o)
{
    SystemConfiguration *c = m_config;
    bool found = false;
    if (o.contains(QLatin1String("buzzer_enabled"))) {
        found = true;
        c->setBuzzerState(KeypadJson::toBool(o.value("buzzer_enabled")), true);
        taken(QStringLiteral("buzzer_enabled"));
    }
    if (o.contains(QLatin1String("prox_enabled"))) {
        found = true;
        c->setProximitySensorState(KeypadJson::toBool(o.value("prox_enabled")), true);
        taken(QStringLiteral("prox_enabled"));
    }
    if (o.contains(QLatin1String("startup_button"))) {
        found = true;
        const int button = KeypadJson::toInt(o.value("startup_button"));
        c->setStartupButton(button, true);
        // Recorded only if the setter kept the number, as for the numbers in parseConfig.
        if (c->startupButton() == button)
            taken(QStringLiteral("startup_button"));
    }
    return found;
}

bool JSONHandler::parseButton(const QJsonObject &object, int button)
{
    if (object.contains(QLatin1String("button_enabled"))) {
        // Applied before the effect is looked at, so the enabled flag holds even when the effect
        // name is unknown and the method returns false.
        m_config->setButtonEnabledState(button, KeypadJson::toBool(object.value("button_enabled")), true);
        if (button >= 1 && button <= 6)
            taken(QStringLiteral("button%1").arg(button));
    }
    // Success, not failure: a reply with just the flag, or the empty object of a button missing in
    // a file, is complete without an effect.
    if (!object.contains(QLatin1String("effect_name")) || !m_scenes)
        return true;
    const QString name = KeypadJson::toText(object.value("effect_name"));
    const int type = effectTypeForName(name);
    if (type < 0) {
        qDebug() << "Invalid Effect Name: " << name;
        return false;
    }
    // Held by unique_ptr so that the early return below frees it, as does the branch that updates
    // the existing effect and does not need it.
    std::unique_ptr<KeystraEffect> effect(
        KeystraEffectFactory::Instance()->getEffectForType(KeystraEffectType(type), nullptr));
    Scene *scene = SceneModel::Instance()->getScene(button - 1);
    if (!scene || !effect)
        return false;
    QJsonObject json = object;
    // An effect of the same type is updated in place, so the scene keeps its object and pointers
    // to it stay valid. Otherwise the new effect is filled first and then given up to the scene
    // with release().
    if (scene->effect() && scene->effect()->type() == effect->type()) {
        scene->effect()->setDataFromJson(json);
    } else {
        effect->setDataFromJson(json);
        scene->setEffect(effect.release(), true);
    }
    scene->setUrl(buttonPath(button));
    if (m_pushScenesToKeypad) {
        // Body and URL are fixed before the request and the wait, so the post carries the scene as
        // just parsed even if something handled meanwhile changes it.
        const QString body = scene->data(true);
        const QString url = scene->url();
        Comm::Instance()->getScene(button - 1, true);
        KeypadWait::processEventsFor(PushWaitMs);
        Comm::Instance()->sendData(url, body, false, true, KEYSTRA_JSON_MESSAGES::POST_DATA);
        KeypadWait::processEventsFor(PushWaitMs);
    }
    return true;
}

QJsonObject JSONHandler::fileObject()
{
    QJsonObject buttons;
    // All six keys are written; a row without a scene gives an empty object, which parseButton
    // accepts on loading.
    for (int row = 0; row < 6; ++row) {
        const Scene *scene = SceneModel::Instance()->getScene(row);
        buttons.insert(QString::number(row + 1), scene ? scene->JsonData(false) : QJsonObject());
    }
    return QJsonObject{{"config", SystemConfiguration::Instance()->JsonData(false)},
                       {"status", statusObject()},
                       {"buttons", buttons},
                       {"ambient", ambientObject()},
                       {"support", supportObject()}};
}

bool JSONHandler::saveDeviceConfigToFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray text = QJsonDocument(fileObject()).toJson(QJsonDocument::Indented);
    QString error;
    if (!CheckedSave::write(path, text, &error)) {
        NoticeBox::show(NoticeBox::Warning, QCoreApplication::translate("JSONHandler", "Save Error"),
                        QCoreApplication::translate("JSONHandler", "Cannot open file %1:\n%2.").arg(path, error));
        return false;
    }
    // The file is already written, so this only warns; the save still returns true.
    if (!SystemConfiguration::Instance()->configurationRead())
        NoticeBox::show(NoticeBox::Warning, QCoreApplication::translate("JSONHandler", "Save Configuration File"),
                        QCoreApplication::translate("JSONHandler",
                                                    "The keypad's configuration has not been read: %1 holds the "
                                                    "program's default values, not the keypad's.")
                            .arg(path));
    return true;
}

bool JSONHandler::loadSavedFileToDevice(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString loadError = QCoreApplication::translate("JSONHandler", "Load Error");
    QByteArray bytes;
    QString reason;
    // A refusal here or at the check below returns before the model or the keypad is touched.
    if (!GuardedFileRead::read(path, MaxFileBytes, &bytes, &reason)) {
        NoticeBox::show(NoticeBox::Warning, loadError,
                        QCoreApplication::translate("JSONHandler", "The configuration file cannot be loaded: %1.\n%2")
                            .arg(reason, path));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject top = document.object();
    qDebug() << document;
    // One known section is enough: a file with only buttons loads, and the sections it lacks are
    // neither parsed nor sent.
    const bool known = error.error == QJsonParseError::NoError && document.isObject()
        && (top.contains("config") || top.contains("buttons") || top.contains("status") || top.contains("ambient")
            || top.contains("support"));
    if (!known) {
        NoticeBox::show(NoticeBox::Warning, loadError,
                        QCoreApplication::translate("JSONHandler", "%1 is not a keypad configuration file.").arg(path));
        return false;
    }

    using KEYSTRA_JSON_MESSAGES::POST_DATA;
    Comm *comm = Comm::Instance();
    SystemConfiguration *c = m_config;
    bool result = true;
    if (top.contains("config")) {
        const QJsonObject config = top.value("config").toObject();
        result = parseConfig(config);
        // Must follow parseConfig: pushed compares the file with the model as the setters left it.
        // The section is sent even when result is false, with just the keys that held.
        const QJsonObject sent = pushed(c->JsonData(false), config, kConfigKeys);
        comm->sendData(IfconfigPath, compact(sent), false, true, POST_DATA);
    }
    if (top.contains("buttons")) {
        const QJsonObject buttons = top.value("buttons").toObject();
        for (int button = 1; button <= 6; ++button) {
            const QJsonObject object = buttons.value(QString::number(button)).toObject();
            // The call stands before && result so that a failed button does not keep the later
            // ones from being parsed.
            result = parseButton(object, button) && result;
            const Scene *scene = SceneModel::Instance()->getScene(button - 1);
            // The scene as the model now holds it; a button the file left
            // empty or whose effect was not taken goes out empty.
            const bool applied = scene && scene->effect()
                && effectTypeForName(KeypadJson::toText(object.value("effect_name"))) == int(scene->effect()->type());
            comm->sendData(buttonPath(button), applied ? scene->data(true) : compact(QJsonObject()), false, true,
                           POST_DATA);
        }
    }
    if (top.contains("status")) {
        const QJsonObject status = top.value("status").toObject();
        result = parseStatus(status) && result;
        QJsonObject sent =
            pushed(QJsonObject{{"light_intensity", c->brightness()}}, status, {QStringLiteral("light_intensity")});
        // Parsing only remembered this number, so there is no model value to compare; its range is
        // checked instead: 0 to 6 are sent, 7 is left out.
        const int active = KeypadJson::toInt(status.value("active_button"));
        if (status.contains("active_button") && active >= 0 && active <= 6)
            sent.insert("active_button", active);
        comm->sendData(StatusPath, compact(sent), false, true, POST_DATA);
    }
    if (top.contains("ambient")) {
        const QJsonObject ambient = top.value("ambient").toObject();
        result = parseAmbient(ambient) && result;
        // ambientObject is evaluated after parsing, so it shows what the setters accepted.
        comm->sendData(AmbientPath, compact(pushed(ambientObject(), ambient, kAmbientKeys)), false, true, POST_DATA);
    }
    if (top.contains("support")) {
        const QJsonObject support = top.value("support").toObject();
        result = parseSupport(support) && result;
        comm->sendData(SupportPath, compact(pushed(supportObject(), support, kSupportKeys)), false, true, POST_DATA);
    }
    return result;
}

// Gives back the constructor's flag; when it is set, parseButton also posts each scene it applied.
bool JSONHandler::requestsScenesBack() const
{
    return m_pushScenesToKeypad;
}
