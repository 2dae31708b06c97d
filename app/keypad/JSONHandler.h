#pragma once

#include <QString>
#include <QStringList>

// Reads and writes the wall keypad's configuration file.
//
// For now nothing is read or written: each call with a path is recorded
// ("load <path>", "save <path>") and answered false.
class JSONHandler
{
public:
    // With requestScenesBack, each button scene applied from a file is asked
    // back from the keypad after it was sent.
    explicit JSONHandler(bool requestScenesBack);

    bool loadSavedFileToDevice(const QString &path);
    bool saveDeviceConfigToFile(const QString &path);

    bool requestsScenesBack() const;
    QStringList recordedCalls() const;

private:
    bool m_requestScenesBack;
    QStringList m_calls;
};
