// The device information panel: its form, its two display forms and the
// signals of its buttons.
#include "DeviceInformation.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Each case builds a panel of its own, so no case depends on what another one set. The child
// widgets are reached by object name, which makes those names part of what is tested.
class tst_DeviceInformation : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void displayForms();
    void buttons_data();
    void buttons();
    void removeAction();

private:
    template <typename T>
    static T *part(DeviceInformation &panel, const char *name)
    {
        // Both the type and the object name must match, at whatever depth the child sits;
        // otherwise the result is nullptr.
        return panel.findChild<T *>(QString::fromLatin1(name));
    }
};

void tst_DeviceInformation::form()
{
    DeviceInformation panel;
    QCOMPARE(panel.objectName(), QStringLiteral("DeviceInformation"));
    QCOMPARE(panel.size(), QSize(905, 60));
    // Before a setDeviceInformation() call the three labels still carry their placeholder text.
    for (const char *name : {"icon", "deviceName", "uniqueIdentifier"})
        QCOMPARE(part<QLabel>(panel, name)->text(), QStringLiteral("TextLabel"));
    auto *discover = part<QPushButton>(panel, "discoverPushButton");
    auto *add = part<QPushButton>(panel, "addFixturesButton");
    QCOMPARE(discover->text(), QStringLiteral("Discover fixtures"));
    QCOMPARE(add->text(), QStringLiteral("Add fixtures"));
    for (QPushButton *button : {discover, add}) {
        QCOMPARE(button->minimumSize(), QSize(150, 30));
        QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
        QVERIFY(button->autoDefault());
    }
    QVERIFY(part<QFrame>(panel, "frame"));
    QCOMPARE(part<QFrame>(panel, "frame")->minimumHeight(), 60);
}

void tst_DeviceInformation::displayForms()
{
    DeviceInformation panel;
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    // The text-only form has no single device to describe, so it must hide the icon and the
    // identifier.
    panel.setDeviceInformation(QStringLiteral("2  ethernet devices selected"));
    QCOMPARE(panel.getDeviceName(), QStringLiteral("2  ethernet devices selected"));
    // isHidden() is used because the panel itself is never shown here: isVisible() would be false
    // for each child, whether or not it had been hidden.
    QVERIFY(part<QLabel>(panel, "icon")->isHidden());
    QVERIFY(part<QLabel>(panel, "uniqueIdentifier")->isHidden());

    // Called on the same panel to show that the full form brings back the two labels the text-only
    // form hid.
    panel.setDeviceInformation(icon, QStringLiteral("PDS-150e"), QStringLiteral("10.77.0.20"));
    QCOMPARE(panel.getDeviceName(), QStringLiteral("PDS-150e"));
    QCOMPARE(part<QLabel>(panel, "uniqueIdentifier")->text(), QStringLiteral("10.77.0.20"));
    QVERIFY(!part<QLabel>(panel, "icon")->isHidden());
    QVERIFY(!part<QLabel>(panel, "uniqueIdentifier")->isHidden());
    QCOMPARE(part<QLabel>(panel, "icon")->pixmap().size(), QSize(16, 16));

    panel.setVisibleDiscoverMenuButton(false);
    panel.setVisibleAddFixturesButton(false);
    QVERIFY(part<QPushButton>(panel, "discoverPushButton")->isHidden());
    QVERIFY(part<QPushButton>(panel, "addFixturesButton")->isHidden());
    // The flag is inverted: true disables the button.
    panel.setDisableScanButton(true);
    QVERIFY(!part<QPushButton>(panel, "discoverPushButton")->isEnabled());
}

void tst_DeviceInformation::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("signalIndex"); // 0 add fixtures, 1 discover
    QTest::newRow("add fixtures") << "addFixturesButton" << 0;
    QTest::newRow("discover fixtures") << "discoverPushButton" << 1;
}

void tst_DeviceInformation::buttons()
{
    QFETCH(QString, button);
    QFETCH(int, signalIndex);
    DeviceInformation panel;
    panel.show();
    QSignalSpy add(&panel, &DeviceInformation::signalAddFixturesClicked);
    QSignalSpy discover(&panel, &DeviceInformation::signalDiscoverFixturesAction);
    QSignalSpy remove(&panel, &DeviceInformation::signalRemoveDeviceAction);
    QTest::mouseClick(panel.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(add.size(), signalIndex == 0 ? 1 : 0);
    QCOMPARE(discover.size(), signalIndex == 1 ? 1 : 0);
    QCOMPARE(remove.size(), 0);
    QSignalSpy &fired = signalIndex == 0 ? add : discover;
    // The size checks above guarantee one emission, so first() is valid; its first argument must
    // be true.
    QCOMPARE(fired.first().first().toBool(), true);
}

void tst_DeviceInformation::removeAction()
{
    DeviceInformation panel;
    QSignalSpy remove(&panel, &DeviceInformation::signalRemoveDeviceAction);
    panel.setUpActionMenu();
    QAction *action = nullptr;
    // The action is looked up by its text among the panel's descendants, after setUpActionMenu()
    // has run, and is triggered directly without opening a menu.
    for (QAction *candidate : panel.findChildren<QAction *>()) {
        if (candidate->text() == QLatin1String("Remove device"))
            action = candidate;
    }
    QVERIFY(action);
    action->trigger();
    QCOMPARE(remove.size(), 1);
    // Like the button signals, this one carries true as its first argument.
    QVERIFY(remove.first().first().toBool());
}

QTEST_MAIN(tst_DeviceInformation)
#include "tst_deviceinformation.moc"
