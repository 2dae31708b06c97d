// Renders the add-devices window to PNG for review, with the program's
// style sheet: supply mode with a typed address, and fixture mode.
#include "AddDevicesWindow.h"
#include "AddressingTestKit.h"
#include "CsvTestKit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {
// Takes one picture of the widget in its current state, so each call in main must follow the
// settings it is meant to show.
void save(QWidget &widget, const QString &dir, const QString &name)
{
    // Lets queued layout, style and paint events from the preceding changes run before the grab.
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(name);
    // qFatal ends the run at the first picture that can't be written, so later ones are not
    // attempted.
    if (!widget.grab().save(path))
        qFatal("cannot write %s", qPrintable(path));
    printf("%s\n", qPrintable(path));
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argv, so argv[1] is the first argument
    // left; with none, pictures go to the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    AddressingTestKit::useFixedFont();
    QFile sheet(QStringLiteral(VEXA_SOURCE_DIR_FALLBACK "/resources/app/LMSStyleSheet.qss"));
    // If the sheet can't be opened, rendering goes on with the default style.
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    // Declared before the window that holds a pointer to it, so it is destroyed after the window.
    MapModel model;
    DataSupply *supply = CsvTestKit::addSupply(model, 0x5001, "10.0.0.6", 0x00150001, "Lobby supply");
    supply->setNetworkAdapterName(QStringLiteral("eth0"));

    AddDevicesWindow window(&model);
    window.resize(480, 460);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // A null supply selects supply mode; passing one, as further down, selects fixture mode.
    window.setData({QStringLiteral("eth0"), QStringLiteral("255.255.255.0"), QStringLiteral("10.0.0.1")}, nullptr);
    // Key events pass through the field's validator and emit textEdited, which setText would not
    // do.
    QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("inputIPAddress")), QStringLiteral("10.0.0.10"));
    window.findChild<QSpinBox *>(QStringLiteral("spinBoxNumberOfDevices"))->setValue(4);
    save(window, out, "add-devices-supply.png");

    window.clear();
    window.setData(NetworkInfo(), supply);
    // A model with LED chemistries: no channel row.
    window.findChild<QComboBox *>(QStringLiteral("typeComboBox"))->setCurrentText(QStringLiteral("Lumatrace 12 RGB"));
    window.findChild<QSpinBox *>(QStringLiteral("inputDmx"))->setValue(17);
    window.findChild<QSpinBox *>(QStringLiteral("spinBoxNumberOfDevices"))->setValue(3);
    save(window, out, "add-devices-fixture.png");

    // A serial that no model holds shows the channel row.
    window.findChild<QRadioButton *>(QStringLiteral("serialRadioButton"))->setChecked(true);
    auto *serial = window.findChild<QLineEdit *>(QStringLiteral("inputSerial"));
    // keyClicks inserts at the cursor, so text left in the field would mix with the typed serial.
    serial->clear();
    QTest::keyClicks(serial, QStringLiteral("abc100"));
    save(window, out, "add-devices-fixture-channels.png");
    return 0;
}
