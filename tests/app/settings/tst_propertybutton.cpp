#include "PropertyButton.h"
#include "PropertyRowFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace PropertyRowFixture;

class tst_PropertyButton : public QObject
{
    Q_OBJECT

private slots:
    void newRow();
    void clicksReportTheId();
    void toolTipOrder_data();
    void toolTipOrder();
    void pageResetAndApplyChangeNothing();
};

void tst_PropertyButton::newRow()
{
    PropertyButton row;
    QCOMPARE(row.objectName(), QStringLiteral("PropertyButton"));
    QCOMPARE(row.minimumHeight(), 42);
    QCOMPARE(row.maximumHeight(), 58);
    auto *button = part<QPushButton>(&row, "pushButtonProperty");
    QCOMPARE(button->text(), QStringLiteral("PushButton"));
    QCOMPARE(button->minimumSize(), QSize(123, 36));
    QCOMPARE(button->maximumSize(), QSize(123, 36));
    QCOMPARE(part<QLabel>(&row, "labelProperty")->text(), QStringLiteral("Property Label"));
}

void tst_PropertyButton::clicksReportTheId()
{
    PropertyButton row;
    row.show();
    QSignalSpy clicked(&row, &PropertyButton::signalButtonClicked);
    auto *button = part<QPushButton>(&row, "pushButtonProperty");
    button->click();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), -1); // before setButtonID

    row.setButtonID(2);
    row.setLabel(QStringLiteral("Factory Default Settings"));
    row.setButtonLabel(QStringLiteral("Reset"));
    QTest::mouseClick(button, Qt::LeftButton);
    button->setCheckable(true);
    button->click();
    button->click();
    QCOMPARE(clicked.count(), 4);
    for (int i = 1; i < 4; ++i)
        QCOMPARE(clicked.at(i).at(0).toInt(), 2);
    QCOMPARE(button->text(), QStringLiteral("Reset"));
    QCOMPARE(part<QLabel>(&row, "labelProperty")->text(), QStringLiteral("Factory Default Settings"));
}

void tst_PropertyButton::toolTipOrder_data()
{
    QTest::addColumn<bool>("labelLast");
    QTest::addColumn<QString>("tip");
    QTest::newRow("tool tip, then label") << true << "Open Configuration File";
    QTest::newRow("label, then tool tip") << false << "Opens a keypad file";
}

void tst_PropertyButton::toolTipOrder()
{
    QFETCH(bool, labelLast);
    QFETCH(QString, tip);
    PropertyButton row;
    PropertyWidget *asBase = &row;
    if (labelLast) {
        asBase->setToolTip(QStringLiteral("Opens a keypad file"));
        row.setLabel(QStringLiteral("Open Configuration File"));
    } else {
        row.setLabel(QStringLiteral("Open Configuration File"));
        asBase->setToolTip(QStringLiteral("Opens a keypad file"));
    }
    QCOMPARE(part<QPushButton>(&row, "pushButtonProperty")->toolTip(), tip);
    QVERIFY(part<QLabel>(&row, "labelProperty")->toolTip().isEmpty());
}

void tst_PropertyButton::pageResetAndApplyChangeNothing()
{
    PropertyButton row;
    row.setLabel(QStringLiteral("Save Configuration File"));
    row.setButtonLabel(QStringLiteral("Save"));
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QSignalSpy reset(&row, &PropertyWidget::valueReset);
    QSignalSpy clicked(&row, &PropertyButton::signalButtonClicked);
    PropertyWidget *asBase = &row;
    asBase->setValue(QStringLiteral("x"));
    asBase->setReadOnly(true);
    asBase->onReset();
    asBase->onApply();
    QVERIFY(part<QPushButton>(&row, "pushButtonProperty")->isEnabled());
    QCOMPARE(part<QPushButton>(&row, "pushButtonProperty")->text(), QStringLiteral("Save"));
    QVERIFY(!asBase->isModified());
    QCOMPARE(modified.count() + reset.count() + clicked.count(), 0);
}

QTEST_MAIN(tst_PropertyButton)
#include "tst_propertybutton.moc"
