#pragma once

// Shared pieces of the addressing tests: the fixed font, a small model with
// one supply port of lights, the drag payload, and answers for the modal
// boxes and dialogs.
#include "DataSupply.h"
#include "DialogAnswers.h"
#include "Light.h"
#include "MapModel.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFontDatabase>
#include <QHostAddress>
#include <QList>
#include <QMessageBox>
#include <QString>

namespace AddressingTestKit {

// The bundled Liberation Sans at 10 points for every widget of the test.
inline void useFixedFont()
{
    for (const QString &name : QDir(QStringLiteral(":/fonts/Resources/")).entryList(QDir::Files))
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Resources/") + name);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
}

struct Payload
{
    qint64 serial;
    qint64 uid;
    qint32 channels;
};

inline QByteArray payload(const QList<Payload> &records)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    for (const Payload &r : records)
        out << r.serial << r.uid << r.channels;
    return data;
}

// A unicast supply at 10.0.0.6 with one light per entry of channelCounts on
// port 1 (index 0), each at DMX channel starts[i] (or 0 when absent).
struct Installation
{
    MapModel model;
    DataSupply *supply = nullptr;
    QList<Light *> lights;

    explicit Installation(int supplyType = 2)
    {
        supply = new DataSupply(DataSupplyTypeEnum(supplyType), nullptr);
        supply->setUID(0x5000);
        supply->setSerialNumber(0xA0B0C0D0E0ULL);
        supply->setIPAddress(QHostAddress(QStringLiteral("10.0.0.6")));
        supply->setPortCount(2);
        model.addDataSupply(supply);
    }

    Light *addLight(int channels, int start, int port = 0, quint64 serial = 0, const QString &name = QString())
    {
        auto *light = new Light(nullptr);
        const quint64 uid = 0x1000 + quint64(lights.size());
        light->setUID(uid);
        light->setSerialNumber(serial ? serial : uid);
        light->setName(name.isEmpty() ? QStringLiteral("Light %1").arg(lights.size() + 1) : name);
        light->setDataSupplyUID(supply->uid());
        light->setPortNumber(quint8(port));
        light->setChannel(start);
        light->setLocationIndex(lights.size());
        forceChannelCount(light, channels);
        model.addLight(light);
        supply->addLight(uid);
        lights.append(light);
        return light;
    }

    // A light taking the given number of cells: 1 to 5 channels by LED
    // chemistry, more as a one-channel head of that many pixel cells.
    static void forceChannelCount(Light *light, int channels)
    {
        static const int chemistry[] = {0, 7, 5, 0, 1, 3};
        if (channels >= 1 && channels <= 5) {
            light->setLedChemistry(unsigned(chemistry[channels]));
            return;
        }
        light->setLedChemistry(7);
        light->setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("1"));
        light->setProperty(QStringLiteral("Physical Pixel Count"), QString::number(channels));
    }
};

// Records every message box and answers it.
struct MessageLog : DialogAnswers
{
    MessageLog() : DialogAnswers(DialogAnswers::Messages) {}
};

} // namespace AddressingTestKit
