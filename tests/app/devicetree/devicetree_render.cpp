// Renders the device dock to PNG: a discovered installation (three supplies
// on one network, their ports and fixtures, a USB interface), a search, a
// device-type filter and running activity rows, with the application style
// sheet and the bundled fonts.
//   devicetree_render <output.png> [style sheet]
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DeviceReply.h"
#include "DeviceTreeFixture.h"
#include "FilterWidget.h"
#include "NetworkActivity.h"
#include "SearchWidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

using namespace DeviceTreeFixture;

// Puts the dock into the wanted state step by step, lets the event loop run for half a second,
// then saves a picture of the widget. Exit code 0 means saved, 1 not saved, 2 no output path.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QApplication has already taken its own options, such as -platform, out of argc and argv, so
    // only the program's arguments are counted here.
    if (argc < 2) {
        std::fputs("usage: devicetree_render <output.png> [style sheet]\n", stderr);
        return 2;
    }
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtInfoMsg && type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    // A font file that is missing does not stop the program; the text is then drawn with a
    // substitute font.
    for (const char *font : {"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
                             "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
    // Without a second argument the path built in through VEXA_STYLE_SHEET is used. If the sheet
    // cannot be opened, the dock is drawn unstyled.
    const QString sheetPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VEXA_STYLE_SHEET);
    QFile sheet(sheetPath);
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    // Declared before the dock, so the map is destroyed after the dock whose model points to it.
    MapModel map;
    DeviceManagementWidget dock;
    dock.getModel()->setMapModel(&map);
    // The networks come first and the supplies below refer to them by name, "eth0" or "USB
    // Devices".
    dock.getModel()->addNetwork(QStringLiteral("Offline mapping"), QString(), QString());
    dock.getModel()->addNetwork(QStringLiteral("USB Devices"), QString(), QString());
    dock.getModel()->addNetwork(QStringLiteral("eth0"), QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0"));
    // Ports times fixtures per port gives 6, 4 and 4 fixtures, 14 in all.
    const struct
    {
        quint64 uid;
        const char *name;
        const char *ip;
        int ports;
        int perPort;
    } supplies[] = {{0xA1B2C3D4ull, "Lobby HXU", "10.77.0.21", 2, 3},
                    {0xA1B2C3E0ull, "Stage HXU", "10.77.0.9", 1, 4},
                    {0xA1B2C3F1ull, "Facade HXU", "10.77.0.130", 2, 2}};
    // Incremented before use, so the uids run from 0x10001: Lobby has 0x10001 to 0x10006, Stage
    // 0x10007 to 0x1000A, Facade 0x1000B to 0x1000E. The fixed uids further down depend on this
    // order.
    quint64 next = 0x10000;
    for (const auto &s : supplies) {
        addSupply(map, s.uid, QString::fromLatin1(s.name), QString::fromLatin1(s.ip), QStringLiteral("eth0"),
                  QStringLiteral("10.77.0.1"));
        for (int p = 0; p < s.ports; ++p)
            for (int f = 0; f < s.perPort; ++f) {
                const quint64 uid = ++next;
                // Fixtures of a port sit three channels apart (0, 3, 6). The serial joins supply
                // and fixture: 0xA1B2C3D4 shifted by 16 plus 0x10001 gives 0xA1B2C3D50001.
                Light *light = addLight(map, s.uid, uid, quint8(p), QStringLiteral("Cove %1").arg(f + 1), f * 3,
                                        (s.uid << 16) + uid);
                // Every second fixture of a port gets the older number, so the picture shows mixed
                // versions.
                light->setProperty(QStringLiteral("Firmware Version"),
                                   f % 2 ? QStringLiteral("2.4.1") : QStringLiteral("2.5.0"));
            }
    }
    addSupply(map, 0x00E1AB01ull, QStringLiteral("USB DMX Pro"), QString(), QStringLiteral("USB Devices"), QString(),
              DATASUPPLY_USB);
    addLight(map, 0x00E1AB01ull, ++next, 0, QStringLiteral("Spot 1"), 0);
    // An unanswered rename and address write: the device's values back, not confirmed.
    DataSupply *stage = map.getDataSupply(0xA1B2C3E0ull);
    // Stored before setName overwrites it; afterwards "Stage HXU" could no longer be read from the
    // supply.
    DeviceReply::storeName(stage, stage->name());
    stage->setName(QStringLiteral("Typed"));
    DeviceReply::restoreUnconfirmed(stage, ReportedValues::name());
    // The second Stage fixture, "Cove 2", so the name and the address case are seen under the same
    // supply.
    Light *cove = map.getLight(0x10008);
    DeviceReply::markAll(cove);
    cove->setProperty(PROPERTY_DMX_ADDRESS, QStringLiteral("40"));
    DeviceReply::restoreUnconfirmed(cove, PROPERTY_DMX_ADDRESS);
    // Read states: the lobby supply read, the stage supply reading now.
    dock.handleDeviceStateChanged(0xA1B2C3D4ull, 2);
    dock.handleDeviceStateChanged(0xA1B2C3E0ull, 1);
    // Exactly the six Lobby fixtures, matching the supply shown as read.
    for (quint64 uid = 0x10001; uid <= 0x10006; ++uid)
        dock.handleDeviceStateChanged(uid, 2);
    dock.enableNetwork(QStringLiteral("eth0"), true);

    // A filter for fixtures and the search "cove".
    dock.getSearchWidget()->filterMenu()->actions().at(0)->trigger();
    // value(0) gives nullptr on an empty list, so the picture is still made if the menu entry
    // added no filter.
    FilterWidget *filter = dock.getFilterWidgets().value(0);
    // The entry is chosen by its data and not its position; if no entry has that data, findData
    // gives -1 and the box is left without a choice.
    if (filter)
        filter->comboBox()->setCurrentIndex(filter->comboBox()->findData(4));
    dock.getSearchWidget()->lineEdit()->setText(QStringLiteral("cove"));

    // Running activity: a discover-and-read in its reading phase and the light output.
    NetworkActivity *tasks = NetworkActivity::getInstance();
    // The start signal creates the row; the statuses after it find that row by its id, so the
    // order matters. The three statuses walk it from supplies to fixtures to reading.
    emit tasks->signalDeviceControlTaskStart(1, DeviceControlTask::DISCOVER_AND_READ, DeviceControlTask::HXU);
    dock.handleTaskStatus(1, QStringLiteral("Discovering Ethernet Devices"));
    dock.handleTaskStatus(1, QStringLiteral("Discovered Lights"));
    dock.handleTaskStatus(1, QStringLiteral("Read"));
    emit tasks->signalDeviceControlTaskStart(2, DeviceControlTask::READ, DeviceControlTask::FIXTURE);
    // Twelve devices with five remaining.
    emit tasks->signalTaskMetrics(2, 12, 5, 0, 0);
    // A firmware update that has just ended, before its row leaves.
    emit tasks->signalDeviceControlTaskStart(3, DeviceControlTask::FIRMWARE_UPDATE, DeviceControlTask::HXU);
    dock.handleTaskStatus(3, QStringLiteral("Ended"));

    dock.resize(376, 795);
    dock.show();
    dock.showAll();
    // The tree shows the proxy, so the source index has to be mapped first. Fixture 0x10002 is
    // "Cove 2" of the Lobby supply and matches the search; a row filtered out would map to an
    // invalid index and select nothing.
    dock.getDeviceTree()->selectionModel()->select(
        dock.getProxyModel()->mapFromSource(dock.getModel()->getModelIndexByUid(0x10002)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Starts as failure, so leaving the event loop before the picture is saved does not count as
    // success.
    int status = 1;
    // The delay gives layout, polish and queued updates time to run. Capturing by reference works
    // because exec() below keeps these locals alive until the timer has fired.
    QTimer::singleShot(500, [&] {
        const QString out = QString::fromLocal8Bit(argv[1]);
        // The folder is created first, since save() does not create it; the image format follows
        // from the file's suffix.
        QDir().mkpath(QFileInfo(out).absolutePath());
        status = dock.grab().save(out) ? 0 : 1;
        std::printf("%s: %s\n", qPrintable(out), status == 0 ? "saved" : "not saved");
        app.quit();
    });
    app.exec();
    return status;
}
