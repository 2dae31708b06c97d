#pragma once

// Shared by the Settings page's test, render and benchmark: a small property
// catalogue of every value kind and access value (loaded over the delivered
// one), model builders and a recorder of the page's write requests.

#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"
#include "SettingsPage.h"
#include "dictionary/PropertyMapper.h"

#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace SettingsPageTestKit {

// Display names of the delivered catalogue, given kinds and access values
// the tests pin: List, Range (one listed maximum first), Flag and None, with
// writable (666) and read-only (444, 664) access.
inline const char *catalogueJson()
{
    return R"({"PropertyMap": [
 {"tokenName": "T_POWER_TIME", "stringName": "Power Time", "description": "Switch-off delay.",
  "category": ["settings"], "access": 666,
  "values": [{"name": "10 seconds", "value": 0}, {"name": "01 minute", "value": 1},
             {"name": "05 minutes", "value": 2}, {"name": "10 minutes", "value": 3}, {"name": "1 hour", "value": 4}]},
 {"tokenName": "T_FAN_SPEED", "stringName": "Fan Speed", "description": "Fan speed.",
  "category": ["settings"], "access": 666, "values": [{"max": 255}, {"min": 1}]},
 {"tokenName": "T_SOUND", "stringName": "Sound on Keypress", "description": "Click.",
  "category": ["settings"], "access": 666, "flag": true, "values": []},
 {"tokenName": "T_SUBNET", "stringName": "Subnet Mask", "description": "Mask.",
  "category": ["address"], "access": 444, "values": []},
 {"tokenName": "T_GATEWAY", "stringName": "Default Gateway", "description": "Gateway.",
  "category": ["address"], "access": 666, "values": []},
 {"tokenName": "T_DMX_MODE", "stringName": "DMX Mode", "description": "Bits per channel.",
  "category": ["settings"], "access": 666, "values": [{"name": "8 bit", "value": 0}, {"name": "16 bit", "value": 1}]},
 {"tokenName": "T_DIMMING", "stringName": "Dimming Curve", "description": "Curve.",
  "category": ["settings"], "access": 666,
  "values": [{"name": "Linear", "value": 0}, {"name": "Square", "value": 1}, {"name": "Theatrical", "value": 2}]},
 {"tokenName": "T_TINTLOCK", "stringName": "Tintlock", "description": "Tintlock.",
  "category": ["settings"], "access": 444, "values": [{"name": "Disabled", "value": 0}, {"name": "Enabled", "value": 1}]},
 {"tokenName": "T_LED_SPEED", "stringName": "LED Speed", "description": "Speed.",
  "category": ["settings"], "access": 664, "values": [{"min": 0}, {"max": 100}]},
 {"tokenName": "T_SCALE", "stringName": "Scale Factor", "description": "Scale.",
  "category": ["settings"], "access": 666, "values": [{"min": 0}, {"max": 255}]},
 {"tokenName": "T_DISPLAY_INVERT", "stringName": "Display Invert", "description": "Invert.",
  "category": ["settings"], "access": 666, "flag": true, "values": []},
 {"tokenName": "T_PIXEL_CELLS", "stringName": "Pixel Cell Count", "description": "Cells.",
  "category": ["settings"], "access": 444, "values": [{"min": 1}, {"max": 64}]}
]})";
}

inline bool loadCatalogue()
{
    static const bool loaded = [] {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SettingsTestPropertyMap.json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(catalogueJson()) < 0)
            return false;
        file.close();
        return PropertyMapper::getInstance()->loadJsonData(path, PropertyEntryTypes::VEXA_TOKEN);
    }();
    return loaded;
}

// Builders over one model. Serial numbers outside every described model
// keep the lights "complete" for the scan notice unless a test picks one.
class Installation
{
public:
    MapModel model;

    DataSupply *supply(quint64 uid, const QString &ip, const QString &name,
                       const QHash<QString, QString> &properties = {}, int type = 2)
    {
        auto *s = new DataSupply(DataSupplyTypeEnum(type), nullptr);
        s->setUID(uid);
        s->setSerialNumber(uid);
        if (type != 8)
            s->setIPAddress(QHostAddress(ip));
        s->setName(name);
        s->setPortCount(1);
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            s->setProperty(it.key(), it.value());
        model.addDataSupply(s);
        return s;
    }

    Light *light(quint64 uid, DataSupply *supply, const QHash<QString, QString> &properties, int channel = 0,
                 quint64 serial = 0)
    {
        auto *l = new Light(nullptr);
        l->setUID(uid);
        l->setSerialNumber(serial ? serial : 0xA0000000ull + uid);
        l->setName(QStringLiteral("Fixture"));
        if (supply) {
            l->setDataSupplyUID(supply->uid());
            supply->addLight(uid);
        }
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            l->setProperty(it.key(), it.value());
        l->setChannel(channel);
        model.addLight(l);
        return l;
    }
};

// The page's write requests in the order they left it.
struct Request
{
    QString kind; // "properties", "names", "universes", "addresses"
    QHash<QString, QList<QString>> targets;
    QHash<QString, QString> values;
    int deviceType = -1;
};

class RequestRecorder : public QObject
{
public:
    QList<Request> requests;

    explicit RequestRecorder(SettingsPage *page)
    {
        connect(page, &SettingsPage::signalPropertiesChanged, this,
                [this](const QHash<QString, QList<QString>> &targets, const QHash<QString, QString> &values,
                       DeviceControlTask::DeviceType type) {
                    requests.append({QStringLiteral("properties"), targets, values, int(type)});
                });
        connect(page, &SettingsPage::signalDataSupplyNamesChanged, this,
                [this](const QHash<QString, QString> &t) { requests.append({QStringLiteral("names"), {}, t}); });
        connect(page, &SettingsPage::signalDataSupplyUniversesChanged, this,
                [this](const QHash<QString, QString> &t) { requests.append({QStringLiteral("universes"), {}, t}); });
        connect(page, &SettingsPage::signalDataSupplyIPAddressesChanged, this,
                [this](const QHash<QString, QString> &t) { requests.append({QStringLiteral("addresses"), {}, t}); });
    }

    QStringList kinds() const
    {
        QStringList out;
        for (const Request &r : requests)
            out << r.kind;
        return out;
    }
};

} // namespace SettingsPageTestKit
