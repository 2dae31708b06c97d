#include "USBInterface.h"

#include <QSignalSpy>
#include <QTest>

class tst_USBInterface : public QObject
{
    Q_OBJECT

private slots:
    void requestDeleteClearsTheInstance();
    void emptyTableAnswers();
    void programResultIsReported();
};

void tst_USBInterface::requestDeleteClearsTheInstance()
{
    USBInterface *first = USBInterface::getInstance();
    QCOMPARE(USBInterface::getInstance(), first);
    first->identifyLight(5, 1, 9, true);
    QPointer<USBInterface> watch(first);
    USBInterface::requestDelete(first);
    QVERIFY(watch.isNull());
    USBInterface::requestDelete(nullptr);
    USBInterface *second = USBInterface::getInstance();
    QVERIFY(second->recordedCalls().isEmpty()); // a new, empty manager
}

void tst_USBInterface::emptyTableAnswers()
{
    USBInterface *usb = USBInterface::getInstance();
    usb->clearRecordedCalls();
    QSignalSpy metrics(usb, &USBInterface::signalMetrics);
    QSignalSpy complete(usb, &USBInterface::signalScanComplete);
    QSignalSpy discoverEnd(usb, &USBInterface::signalDiscoverEnd);
    usb->readFromDevices(QList<quint64>{1, 2, 3});
    QCOMPARE(metrics.count(), 3);
    QCOMPARE(metrics.at(0), (QVariantList{3, 2, 10, 0}));
    QCOMPARE(metrics.at(2), (QVariantList{3, 0, 10, 0}));
    usb->discoverDevices();
    QCOMPARE(complete.count(), 3);
    QCOMPARE(discoverEnd.count(), 1);
    QVERIFY(!usb->updateLightProperties(1, 2, {}));
    QVERIFY(usb->updateProperties(1, {{QStringLiteral("Name"), QStringLiteral("x")}}));
    QVERIFY(usb->findUSBDevice(1) == nullptr);

    const quint8 frame[3] = {1, 2, 3};
    usb->sendBufferByPortIndex(7, 1, 0, frame, 3);
    const auto call = usb->recordedCalls().at(5);
    QCOMPARE(call.first, QStringLiteral("sendBufferByPortIndex"));
    QCOMPARE(call.second.at(3).toByteArray(), QByteArray("\x01\x02\x03", 3));
}

void tst_USBInterface::programResultIsReported()
{
    USBInterface *usb = USBInterface::getInstance();
    const QMap<QString, QString> addresses{{QStringLiteral("1A2B"), QStringLiteral("17")}};
    QVERIFY(usb->programLightListDMXAddresses(9, addresses));
    usb->setProgramResult(false);
    QVERIFY(!usb->programLightListDMXAddresses(9, addresses));
    using Addresses = QMap<QString, QString>;
    QCOMPARE(usb->recordedCalls().last().second.at(1).value<Addresses>(), addresses);
}

QTEST_GUILESS_MAIN(tst_USBInterface)
#include "tst_usbinterface.moc"
