#include "KeypadConfigurationFixture.h"
#include "PropertyNetworkMode.h"
#include "PropertyRowFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace PropertyRowFixture;

namespace {
const QString NAME = QStringLiteral("Network Mode");
const QString ADDRESS = QStringLiteral("Unicast IP Address");

struct Row
{
    PropertyNetworkMode row;
    QRadioButton *broadcast = part<QRadioButton>(&row, "radioButtonBroadcast");
    QRadioButton *unicast = part<QRadioButton>(&row, "radioButtonUnicast");
    QLineEdit *line = part<QLineEdit>(&row, "lineEditProperty");
    QToolButton *undo = part<QToolButton>(&row, "toolButtonUndo");

    explicit Row(const QString &value)
    {
        row.setLabel(NAME);
        row.setValue(value);
        row.show();
    }
};
} // namespace

class tst_PropertyNetworkMode : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newRow();
    void loading_data();
    void loading();
    void keypadsOwnAddress_data();
    void keypadsOwnAddress();
    void modeClicks();
    void differingModes();
    void modeChangeAloneKeepsTheBorder();
    void addressEdits();
    void undoResetsBothProperties();
    void applyOnlyWhenModified();
};

void tst_PropertyNetworkMode::init()
{
    KeypadConfigurationFixture::reset(1, QStringLiteral("10.77.1.9"));
}

void tst_PropertyNetworkMode::newRow()
{
    PropertyNetworkMode row;
    QCOMPARE(row.objectName(), QStringLiteral("PropertyNetworkMode"));
    QCOMPARE(row.minimumHeight(), 84);
    QCOMPARE(row.maximumHeight(), 84);
    QCOMPARE(part<QRadioButton>(&row, "radioButtonBroadcast")->text(), QStringLiteral("Broadcast"));
    QCOMPARE(part<QRadioButton>(&row, "radioButtonUnicast")->text(), QStringLiteral("Unicast"));
    QVERIFY(!part<QRadioButton>(&row, "radioButtonBroadcast")->isChecked());
    QVERIFY(!part<QRadioButton>(&row, "radioButtonUnicast")->isChecked());
    QCOMPARE(part<QLineEdit>(&row, "lineEditProperty")->size(), QSize(188, 36));
    // No tool tip, no read-only mode.
    PropertyWidget *asBase = &row;
    asBase->setToolTip(QStringLiteral("tip"));
    asBase->setReadOnly(true);
    QVERIFY(part<QLineEdit>(&row, "lineEditProperty")->toolTip().isEmpty());
    QVERIFY(part<QRadioButton>(&row, "radioButtonBroadcast")->isEnabled());
}

void tst_PropertyNetworkMode::loading_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("broadcast");
    QTest::newRow("Broadcast") << "Broadcast" << true;
    QTest::newRow("Unicast") << "Unicast" << false;
    QTest::newRow("lower-case broadcast") << "broadcast" << false;
    QTest::newRow("empty") << "" << false;
}

// The line always shows the configuration's address; loading reports nothing.
void tst_PropertyNetworkMode::loading()
{
    QFETCH(QString, value);
    QFETCH(bool, broadcast);
    Row r(QStringLiteral("Unicast"));
    QTest::keyClicks(r.line, QStringLiteral("9"));
    SystemConfiguration::Instance()->setDMXUnicastIpAddress(QStringLiteral("10.77.2.30"), false);
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    QSignalSpy reset(&r.row, &PropertyWidget::valueReset);
    r.row.setValue(value);
    QCOMPARE(r.broadcast->isChecked(), broadcast);
    QCOMPARE(r.unicast->isChecked(), !broadcast);
    QCOMPARE(r.line->isEnabled(), !broadcast);
    QCOMPARE(r.line->text(), QStringLiteral("10.77.2.30"));
    QVERIFY(!r.row.isModified());
    QCOMPARE(modified.count() + reset.count(), 0);
}

void tst_PropertyNetworkMode::keypadsOwnAddress_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the keypad's own") << "198.51.100.196" << "198.51.100.196";
    QTest::newRow("not read") << "" << "";
    QTest::newRow("keypads that differ") << "--" << "--";
    QTest::newRow("none given: the configuration's") << QString() << "10.77.2.30";
}

// The page gives the selected keypads' own address; the configuration holds
// another keypad's and is shown only when none is given.
void tst_PropertyNetworkMode::keypadsOwnAddress()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    SystemConfiguration::Instance()->setDMXUnicastIpAddress(QStringLiteral("10.77.2.30"), false);
    Row r(QStringLiteral("Broadcast"));
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    r.row.setKeypadAddress(given);
    r.row.setValue(QStringLiteral("Unicast"));
    QCOMPARE(r.line->text(), shown);
    QVERIFY(!r.row.isModified());
    r.unicast->click(); // already checked: nothing changes
    r.broadcast->click();
    r.unicast->click();
    QCOMPARE(modified.last(), QVariantList({ADDRESS, shown}));
}

void tst_PropertyNetworkMode::modeClicks()
{
    Row r(QStringLiteral("Broadcast"));
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    r.unicast->click();
    QCOMPARE(modified.count(), 2);
    QCOMPARE(modified.at(0), QVariantList({NAME, QStringLiteral("Unicast")}));
    QCOMPARE(modified.at(1), QVariantList({ADDRESS, QStringLiteral("10.77.1.9")}));
    QVERIFY(r.line->isEnabled());
    r.broadcast->click();
    QCOMPARE(modified.count(), 3);
    QCOMPARE(modified.at(2), QVariantList({NAME, QStringLiteral("Broadcast")}));
    QVERIFY(!r.line->isEnabled());
    QVERIFY(r.row.isModified());
}

// Devices of differing modes: neither mode is checked and no one keypad's
// address is shown; a click chooses one, undo returns to neither.
void tst_PropertyNetworkMode::differingModes()
{
    Row r(QStringLiteral("Unicast"));
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    r.row.setValue(QStringLiteral("--"));
    QVERIFY(!r.broadcast->isChecked());
    QVERIFY(!r.unicast->isChecked());
    QVERIFY(!r.line->isEnabled());
    QCOMPARE(r.line->text(), QStringLiteral("--"));
    QVERIFY(!r.row.isModified());
    QCOMPARE(modified.count(), 0);

    r.unicast->click();
    QCOMPARE(modified.count(), 2);
    QCOMPARE(modified.at(0), QVariantList({NAME, QStringLiteral("Unicast")}));
    QCOMPARE(modified.at(1), QVariantList({ADDRESS, QStringLiteral("--")}));
    QVERIFY(r.line->isEnabled());
    r.broadcast->click();
    QCOMPARE(modified.count(), 3);
    QCOMPARE(modified.at(2), QVariantList({NAME, QStringLiteral("Broadcast")}));

    QSignalSpy reset(&r.row, &PropertyWidget::valueReset);
    r.undo->click();
    QCOMPARE(reset.count(), 2);
    QVERIFY(!r.broadcast->isChecked());
    QVERIFY(!r.unicast->isChecked());
    QVERIFY(!r.line->isEnabled());
    QVERIFY(!r.row.isModified());

    r.broadcast->click();
    r.row.onApply();
    r.row.onReset();
    QVERIFY(r.broadcast->isChecked());
    QVERIFY(!r.line->isEnabled());
}

void tst_PropertyNetworkMode::modeChangeAloneKeepsTheBorder()
{
    Row r(QStringLiteral("Broadcast"));
    r.unicast->click();
    QVERIFY(r.undo->isVisible());
    QCOMPARE(r.line->property("modified").toBool(), false);
}

void tst_PropertyNetworkMode::addressEdits()
{
    Row r(QStringLiteral("Unicast"));
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    r.line->clear();
    QTest::keyClicks(r.line, QStringLiteral("10.0.256"));
    // 256 can never be an octet: kept as typed and shown invalid.
    QCOMPARE(r.line->text(), QStringLiteral("10.0.256"));
    QCOMPARE(modified.count(), 8);
    QCOMPARE(modified.last(), QVariantList({ADDRESS, QStringLiteral("10.0.256")}));
    QVERIFY(r.line->property("modified").toBool());
    QVERIFY(r.line->property("invalid").toBool());
    QVERIFY(r.row.isModified());
    r.row.onReset();
    QVERIFY(!r.line->property("invalid").toBool());
    // Incomplete text is accepted and reported as typed.
    r.line->clear();
    QTest::keyClicks(r.line, QStringLiteral("10.0."));
    QCOMPARE(modified.last(), QVariantList({ADDRESS, QStringLiteral("10.0.")}));
}

void tst_PropertyNetworkMode::undoResetsBothProperties()
{
    Row r(QStringLiteral("Broadcast"));
    QSignalSpy reset(&r.row, &PropertyWidget::valueReset);
    r.unicast->click();
    QTest::keyClicks(r.line, QStringLiteral("0"));
    r.undo->click();
    QCOMPARE(reset.count(), 2);
    QCOMPARE(reset.at(0).at(0).toString(), NAME);
    QCOMPARE(reset.at(1).at(0).toString(), ADDRESS);
    QVERIFY(r.broadcast->isChecked());
    QVERIFY(!r.line->isEnabled());
    QCOMPARE(r.line->text(), QStringLiteral("10.77.1.9"));
    QCOMPARE(r.line->property("modified").toBool(), false);
    // The page's reset is the same without signals.
    r.unicast->click();
    r.row.onReset();
    QVERIFY(r.broadcast->isChecked());
    QVERIFY(!r.row.isModified());
    QCOMPARE(reset.count(), 2);
}

void tst_PropertyNetworkMode::applyOnlyWhenModified()
{
    Row r(QStringLiteral("Broadcast"));
    QSignalSpy modified(&r.row, &PropertyWidget::valueModified);
    // Widgets that differ without a user change are not taken over.
    r.line->setText(QStringLiteral("1.2.3.4"));
    r.row.onApply();
    r.row.onReset();
    QCOMPARE(r.line->text(), QStringLiteral("10.77.1.9"));
    QVERIFY(r.broadcast->isChecked());

    r.unicast->click();
    r.line->clear();
    QTest::keyClicks(r.line, QStringLiteral("10.77.3.3"));
    r.row.onApply();
    QVERIFY(!r.row.isModified());
    QCOMPARE(r.line->property("modified").toBool(), false);
    r.broadcast->click();
    r.row.onReset();
    QVERIFY(r.unicast->isChecked());
    QCOMPARE(r.line->text(), QStringLiteral("10.77.3.3"));
    // The editor never writes the keypad configuration.
    QCOMPARE(SystemConfiguration::Instance()->DMXUnicastIpAddress(), QStringLiteral("10.77.1.9"));
}

QTEST_MAIN(tst_PropertyNetworkMode)
#include "tst_propertynetworkmode.moc"
