#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class SystemConfiguration;

// Turns the keypad's JSON into the keypad model and back: parses the
// replies of the keypad's REST paths into SystemConfiguration and the scene
// model, writes the keypad configuration file, and loads one into the model
// and pushes it to the keypad.
class JSONHandler
{
public:
    static const QString IfconfigPath;
    static const QString StatusPath;
    static const QString AmbientPath;
    static const QString SupportPath;
    static QString buttonPath(int button);

    // With requestScenesBack, each button scene applied from a file is sent
    // to the keypad and asked back from it. Values go into `configuration`,
    // by default the one the program works with.
    explicit JSONHandler(bool requestScenesBack, SystemConfiguration *configuration = nullptr);

    // One keypad reply, chosen by the path it belongs to.
    bool parse(const QJsonDocument &document, const QString &path);
    bool parseConfig(const QJsonObject &object);
    bool parseStatus(const QJsonObject &object);
    bool parseAmbient(const QJsonObject &object);
    bool parseSupport(const QJsonObject &object);
    bool parseButton(const QJsonObject &object, int button);

    // The "active_button" of the last status parsed (1 to 6, 0 none), -1 before.
    int activeButton() const { return m_activeButton; }
    // Whether button replies reach the scene model (the scenes are the
    // keypad's the program works with); true unless told.
    void setScenes(bool scenes) { m_scenes = scenes; }
    // The keys whose values the configuration took from what was parsed
    // (SystemConfiguration::holds names them the same way).
    QStringList takenKeys() const { return m_taken; }

    // The configuration file as an object, from the model as it is now.
    static QJsonObject fileObject();

    bool loadSavedFileToDevice(const QString &path);
    bool saveDeviceConfigToFile(const QString &path);

    bool requestsScenesBack() const;

    // Bound of a configuration file read: six scenes and four sections take
    // a few kilobytes.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

private:
    void taken(const QString &key);

    SystemConfiguration *m_config;
    QStringList m_taken;
    int m_activeButton = -1;
    bool m_scenes = true;
    bool m_pushScenesToKeypad;
};
