#pragma once

#include "EmulatedFTDIBackend.h"
#include "EnttecDevice.h"
#include "FTDIEngine.h"
#include "FakeLine.h"

#include <QTest>

#include <memory>

// A widget double on a pty, reached through the emulated FTDI backend.
struct WidgetFixture
{
    FakeLine line;
    std::unique_ptr<EnttecDevice> device;

    bool start(const QStringList &arguments = {}, const QString &description = QStringLiteral("DMX USB PRO"))
    {
        if (!line.start(QStringLiteral("fake_widget.py"), arguments))
            return false;
        auto backend =
            std::make_unique<EmulatedFTDIBackend>(QList<EmulatedFTDIBackend::Device>{{line.path(), description, {}}});
        // The double answers through socat and Python: allow it a little
        // longer than a widget's 20 ms per byte on a busy machine.
        backend->setMinimumReadTimeout(60);
        FTDIEngine::getInstance()->setBackend(std::move(backend));
        return true;
    }

    // Discovers and opens the widget; false when discovery did not take it.
    bool open()
    {
        const QList<FTDIEngine::Found> found = FTDIEngine::getInstance()->discoverDevices();
        if (found.size() != 1 || found.at(0).second != FTDIEngine::Widget)
            return false;
        device = std::make_unique<EnttecDevice>(found.at(0).first);
        return true;
    }

    // Waits until the double has logged a DMX frame (label 6) of `count`
    // slots: the double logs in the order it reads, so whatever the device
    // wrote before that frame is in the log too.
    bool waitForFrame(int count, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor(
            [&] {
                for (const QJsonObject &entry : entries(6)) {
                    if (entry.value(QStringLiteral("count")).toInt() == count)
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    QList<QJsonObject> entries(int label) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &entry : line.log()) {
            if (entry.value(QStringLiteral("label")).toVariant() == QVariant(label))
                out.append(entry);
        }
        return out;
    }
};
