#pragma once

// Shared by the Settings page's test, render and benchmark: a small property
// catalogue of every value kind and access value (loaded over the delivered
// one), model builders and a recorder of the page's write requests.

#include "DataSupply.h"
#include "Light.h"
#include "AddDevicesWindow.h"
#include "MapModel.h"
#include "NetworkInterfaceWidget.h"
#include "PropertyFirmware.h"
#include "SettingsPage.h"
#include "dictionary/PropertyMapper.h"

#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace SettingsPageTestKit {

// Display names of the delivered catalogue, given here the kinds and access
// values the tests pin: List, Range, Flag and None, writable (666) and
// read-only (444, 664). Each replaces the delivered entries of its name.
struct TestEntry
{
    const char *name;
    const char *kind;
    QHash<QString, QString> values;
    int access;
};

inline QList<TestEntry> testEntries()
{
    return {
        {"Power Time", "List",
         {{"10 seconds", "0"}, {"01 minute", "1"}, {"05 minutes", "2"}, {"10 minutes", "3"}, {"1 hour", "4"}}, 666},
        {"Fan Speed", "Range", {{"max", "255"}, {"min", "1"}}, 666},
        {"Sound on Keypress", "Flag", {}, 666},
        {"Subnet Mask", "None", {}, 666},
        {"Current Node Count", "None", {}, 444},
        {"Default Gateway", "None", {}, 666},
        {"DMX Mode", "List", {{"8 bit", "0"}, {"16 bit", "1"}}, 666},
        {"Dimming Curve", "List", {{"Linear", "0"}, {"Square", "1"}, {"Theatrical", "2"}}, 666},
        {"Tintlock", "List", {{"Disabled", "0"}, {"Enabled", "1"}}, 444},
        {"LED Speed", "Range", {{"min", "0"}, {"max", "100"}}, 664},
        {"Scale Factor", "Range", {{"min", "0"}, {"max", "255"}}, 666},
        {"Display Invert", "Flag", {}, 666},
        {"Pixel Cell Count", "Range", {{"min", "1"}, {"max", "64"}}, 444},
    };
}

inline bool loadCatalogue()
{
    static const bool loaded = [] {
        static QTemporaryDir dir;
        PropertyMapper *mapper = PropertyMapper::getInstance();
        mapper->setModificationFolder(dir.path());
        int n = 0;
        for (const TestEntry &entry : testEntries()) {
            const QString name = QString::fromLatin1(entry.name);
            const QList<QString> tokens = mapper->getTokenName(name);
            for (int i = 0; i < tokens.size() || i == 0; ++i) {
                // The first delivered entry becomes the test's; further
                // ones move out of the way under another name.
                const bool first = i == 0;
                if (!mapper->handleAddProperty(QStringLiteral("T_%1_%2").arg(++n).arg(i),
                                               first ? name : name + QStringLiteral(" (moved)"),
                                               {QStringLiteral("settings")}, QString::fromLatin1(entry.kind),
                                               name + QStringLiteral(" for the tests."), entry.values,
                                               PropertyEntryTypes::VEXA_TOKEN, tokens.value(i), entry.access))
                    return false;
            }
        }
        return true;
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
