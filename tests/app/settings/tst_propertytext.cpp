#include "PropertyRowFixture.h"
#include "PropertyText.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace PropertyRowFixture;

class tst_PropertyText : public QObject
{
    Q_OBJECT

private slots:
    void newRow();
    void labelValueAndToolTip();
    void editingCallsChangeNothing();
};

void tst_PropertyText::newRow()
{
    PropertyText row;
    QCOMPARE(row.objectName(), QStringLiteral("PropertyText"));
    QCOMPARE(row.size(), QSize(648, 42));
    QCOMPARE(row.minimumSize(), QSize(500, 42));
    QCOMPARE(part<QLabel>(&row, "labelProperty")->text(), QStringLiteral("Property Label"));
    auto *value = part<QLabel>(&row, "labelValue");
    QCOMPARE(value->text(), QStringLiteral("0"));
    QCOMPARE(value->indent(), 13);
    const Qt::TextInteractionFlags flags = value->textInteractionFlags();
    QVERIFY(flags.testFlag(Qt::TextSelectableByMouse));
    QVERIFY(flags.testFlag(Qt::TextSelectableByKeyboard));
    QVERIFY(flags.testFlag(Qt::LinksAccessibleByMouse));
}

void tst_PropertyText::labelValueAndToolTip()
{
    PropertyText row;
    row.setLabel(QStringLiteral("Serial Number"));
    PropertyWidget *asBase = &row;
    asBase->setValue(QStringLiteral("AB-1234"));
    asBase->setToolTip(QStringLiteral("Read from the device"));
    QCOMPARE(part<QLabel>(&row, "labelProperty")->text(), QStringLiteral("Serial Number"));
    QCOMPARE(part<QLabel>(&row, "labelValue")->text(), QStringLiteral("AB-1234"));
    QCOMPARE(part<QLabel>(&row, "labelValue")->toolTip(), QStringLiteral("Read from the device"));
    QVERIFY(part<QLabel>(&row, "labelProperty")->toolTip().isEmpty());
    asBase->setPlaceholder(true);
    QCOMPARE(part<QLabel>(&row, "labelValue")->property("placeholder").toBool(), true);
    QCOMPARE(part<QLabel>(&row, "labelValue")->text(), QStringLiteral("AB-1234"));
    asBase->setPlaceholder(false);
    QCOMPARE(part<QLabel>(&row, "labelValue")->property("placeholder").toBool(), false);
}

void tst_PropertyText::editingCallsChangeNothing()
{
    PropertyText row;
    row.setValue(QStringLiteral("v1"));
    row.show();
    QSignalSpy modified(&row, &PropertyWidget::valueModified);
    QSignalSpy reset(&row, &PropertyWidget::valueReset);
    PropertyWidget *asBase = &row;
    asBase->setReadOnly(false);
    asBase->setRange(0, 9, false);
    asBase->setItemList({QStringLiteral("x")});
    asBase->setValue(7);
    asBase->addInvalidSelection(QStringLiteral("--"));
    asBase->onReset();
    asBase->onApply();
    QCOMPARE(part<QLabel>(&row, "labelValue")->text(), QStringLiteral("v1"));
    QVERIFY(!asBase->isModified());
    QCOMPARE(modified.count() + reset.count(), 0);
}

QTEST_MAIN(tst_PropertyText)
#include "tst_propertytext.moc"
