#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The record kept per light discovered behind a supply.
struct Pathway2DeviceInfo
{
    quint8 port = 0;
    quint16 deviceModelID = 0;
    quint32 softwareVersionID = 0;
};

// The checks of the lights behind one supply before a Pathway2 update. Each
// gives the status lines of what it found wrong; no line means it passed.
class Pathway2ConfigurationCheck
{
public:
    // Models 0x0061 and 0x0062 must be alone on their supply port.
    static bool mustBeAloneOnPort(quint16 deviceModelID);
    // Per port that carries more than one light, one of which must be alone:
    // the port's line, then one line per light on it (the highest serial first).
    static QStringList crowdedPortLines(const QMap<QString, Pathway2DeviceInfo> &lights);
    // One line per target whose model differs from the first target's.
    static QStringList modelMismatchLines(const QStringList &targets, const QMap<QString, Pathway2DeviceInfo> &lights);
};
