// The firmware dialog against a scripted task layer: the tasks it asks for,
// its rows and log, when it shows and when it may be closed.

#include "DataSupply.h"
#include "DialogAnswers.h"
#include "FirmwareUpdateDialog.h"
#include "MapModel.h"
#include "ProgressBarAndLabel.h"
#include "ScriptedTaskLayer.h"

#include <QHostAddress>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

using State = VexaFirmwareUpdateInterface::FirmwareUpdateState;

namespace {
const QString PATH = QStringLiteral("/srv/images/node.hex");
const QString REFUSAL = QStringLiteral("This window cannot be closed while the firmware update is in progress.");

struct Look
{
    QString label;
    int minimum;
    int maximum;
    int value;
    bool icon;
    bool completed;
};

Look lookOf(ProgressBarAndLabel *row)
{
    auto *bar = row->findChild<QProgressBar *>(QStringLiteral("firmwareUpdateProgressBar"));
    auto *label = row->findChild<QLabel *>(QStringLiteral("firmwareUpdateStatusLabel"));
    auto *icon = row->findChild<QLabel *>(QStringLiteral("iconStatus"));
    return {label->text(), bar->minimum(), bar->maximum(), bar->value(), !icon->pixmap().isNull(),
            row->getCompleted()};
}

// The form a method lists a finished device in.
QStringList finished(const QString &serial)
{
    return {QString(serial).remove(QLatin1Char(':'))};
}

QString texts(const QList<ProgressBarAndLabel *> &rows)
{
    QStringList out;
    for (ProgressBarAndLabel *row : rows)
        out.append(lookOf(row).label);
    return out.join(QLatin1Char('|'));
}
} // namespace

class tst_FirmwareUpdateDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowLooks_data();
    void rowLooks();
    void window();
    void tasksAsked_data();
    void tasksAsked();
    void hiddenUntilItsOwnTaskReports();
    void serialTextCompletion_data();
    void serialTextCompletion();
    void closeRefusedWhileRunning_data();
    void closeRefusedWhileRunning();
    void othersStayBusyWhenOneEnds();
    void othersTasksLeaveItAlone();
    void droppedTasksFail();
    void sameSerialStartedTwice();
    void logTakesEveryLine();
    void plainReportsReachEveryRow();

private:
    FirmwareUpdateDialog *suppliesDialog(int count);
    QList<ProgressBarAndLabel *> rows() const;
    QString answerClose(); // closes the dialog by Escape; returns the box text shown

    ScriptedTaskLayer m_layer;
    MapModel m_model;
    QWidget m_page;
    QPointer<FirmwareUpdateDialog> m_dialog;
    DialogAnswers m_dialogs{DialogAnswers::Messages};
};

void tst_FirmwareUpdateDialog::init()
{
    m_layer.requests.clear();
    m_layer.nextTask = 41;
    m_dialogs.clearRecords();
    FirmwareTaskLayer::setInstance(&m_layer);
    DeviceTaskLayer::setInstance(&m_layer);
}

void tst_FirmwareUpdateDialog::cleanup()
{
    delete m_dialog;
    m_model.clear();
    FirmwareTaskLayer::setInstance(nullptr);
    DeviceTaskLayer::setInstance(nullptr);
}

FirmwareUpdateDialog *tst_FirmwareUpdateDialog::suppliesDialog(int count)
{
    QList<DataSupply *> supplies;
    for (int i = 0; i < count; ++i) {
        DataSupply *supply = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
        supply->setUID(m_model.getUniqueID());
        supply->setSerialNumber(0x5A5103000001ULL + quint64(i));
        supply->setIPAddress(QHostAddress(QStringLiteral("10.4.0.%1").arg(i + 1)));
        m_model.addDataSupply(supply);
        supplies.append(supply);
    }
    m_dialog = new FirmwareUpdateDialog(supplies, PATH, &m_page);
    return m_dialog;
}

QList<ProgressBarAndLabel *> tst_FirmwareUpdateDialog::rows() const
{
    return m_dialog ? m_dialog->findChildren<ProgressBarAndLabel *>() : QList<ProgressBarAndLabel *>();
}

QString tst_FirmwareUpdateDialog::answerClose()
{
    const int before = int(m_dialogs.boxes.size());
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    return m_dialogs.boxes.size() > before ? m_dialogs.boxes.last().text : QString();
}

void tst_FirmwareUpdateDialog::rowLooks_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QList<int>>("bar"); // minimum, maximum, value
    QTest::addColumn<bool>("icon");
    QTest::addColumn<bool>("completed");

    QTest::newRow("new") << QStringList() << QString() << QList<int>{0, 0, -1} << false << false;
    QTest::newRow("status") << QStringList{"status"} << "Updating firmware on 5A51:03000001" << QList<int>{0, 0, -1}
                            << false << false;
    QTest::newRow("started") << QStringList{"status", "started"} << "Updating firmware 5A51:03000001"
                             << QList<int>{0, 0, 0} << false << false;
    QTest::newRow("completed") << QStringList{"status", "started", "completed"} << "Update complete 5A51:03000001"
                               << QList<int>{0, 100, 100} << true << true;
    QTest::newRow("failed") << QStringList{"status", "started", "failed"} << "Update failed! 5A51:03000001"
                            << QList<int>{0, 100, 0} << true << false;
    // A row once completed keeps its flag through a later failure.
    QTest::newRow("completed, failed") << QStringList{"status", "completed", "failed"}
                                       << "Update failed! 5A51:03000001" << QList<int>{0, 100, 0} << true << true;
}

void tst_FirmwareUpdateDialog::rowLooks()
{
    QFETCH(QStringList, operations);
    QFETCH(QString, label);
    QFETCH(QList<int>, bar);
    QFETCH(bool, icon);
    QFETCH(bool, completed);

    ProgressBarAndLabel row;
    QCOMPARE(row.objectName(), QStringLiteral("ProgressBarAndLabel"));
    for (const QString &operation : std::as_const(operations)) {
        if (operation == QLatin1String("status"))
            row.setStatus(QStringLiteral("Updating firmware on"), QStringLiteral("5A51:03000001"));
        else if (operation == QLatin1String("started"))
            row.started();
        else if (operation == QLatin1String("completed"))
            row.completed();
        else
            row.failed();
    }
    const Look look = lookOf(&row);
    QCOMPARE(look.label, label);
    QCOMPARE((QList<int>{look.minimum, look.maximum, look.value}), bar);
    QCOMPARE(look.icon, icon);
    QCOMPARE(look.completed, completed);
    if (icon) {
        const QPixmap pixmap = row.findChild<QLabel *>(QStringLiteral("iconStatus"))->pixmap();
        QCOMPARE(pixmap.size(), QSize(20, 20));
        // Green disc for a completed row, red for a failed one, read above the mark.
        const QColor disc = pixmap.toImage().pixelColor(10, 3);
        if (label.startsWith(QLatin1String("Update complete")))
            QVERIFY2(disc.green() > 150 && disc.red() < 100, qPrintable(disc.name()));
        else
            QVERIFY2(disc.red() > 180 && disc.green() < 100, qPrintable(disc.name()));
    }
    QCOMPARE(row.getSerialNumber(), operations.isEmpty() ? QString() : QStringLiteral("5A51:03000001"));
}

void tst_FirmwareUpdateDialog::window()
{
    suppliesDialog(1);
    QCOMPARE(m_dialog->objectName(), QStringLiteral("FirmwareUpdateDialog"));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Firmware update progress"));
    QCOMPARE(m_dialog->minimumSize(), QSize(800, 400));
    QVERIFY(m_dialog->isModal());
    QVERIFY(m_dialog->testAttribute(Qt::WA_DeleteOnClose));
    const Qt::WindowFlags flags = m_dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_dialog->parent(), &m_page);
    QVERIFY(!m_dialog->isVisible());
    auto *log = m_dialog->findChild<QPlainTextEdit *>(QStringLiteral("logContainer"));
    QVERIFY(log && log->isReadOnly());
    QCOMPARE(m_dialog->findChild<QLabel *>(QStringLiteral("activityLogLabel"))->text(), QStringLiteral("Activity log"));
}

void tst_FirmwareUpdateDialog::tasksAsked_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("supplies") << "supplies";
    QTest::newRow("lights of one supply") << "lights";
    QTest::newRow("lights of two supplies") << "targets";
}

void tst_FirmwareUpdateDialog::tasksAsked()
{
    QFETCH(QString, form);
    using Task = DeviceControlTask;
    using Table = QHash<QString, QList<QString>>;
    QList<Table> tables;
    QList<QString> infos;
    Task::DeviceType type = Task::FIXTURE;
    if (form == QLatin1String("supplies")) {
        suppliesDialog(3);
        type = Task::HXU;
        for (int i = 0; i < 3; ++i) {
            DataSupply probe(DATASUPPLY_VEXA_IP, nullptr);
            probe.setSerialNumber(0x5A5103000001ULL + quint64(i));
            tables.append({{QStringLiteral("10.4.0.%1").arg(i + 1), {probe.getSerialNumberString()}}});
            infos.append(QString());
        }
    } else if (form == QLatin1String("lights")) {
        m_dialog = new FirmwareUpdateDialog(QStringLiteral("10.4.0.9"), {QStringLiteral("120001"), QStringLiteral("120002")},
                                            PATH, QStringLiteral("Lumatrace 12"), &m_page);
        tables.append({{QStringLiteral("10.4.0.9"), {QStringLiteral("120001"), QStringLiteral("120002")}}});
        infos.append(QStringLiteral("Lumatrace 12"));
    } else {
        m_dialog = new FirmwareUpdateDialog(
            QList<FirmwareUpdateDialog::LightTarget>{{QStringLiteral("10.4.0.9"), {QStringLiteral("120001")}, "A"},
                                                     {QStringLiteral("10.4.0.10"), {QStringLiteral("120002")}, "B"}},
            PATH, &m_page);
        tables.append({{QStringLiteral("10.4.0.9"), {QStringLiteral("120001")}}});
        tables.append({{QStringLiteral("10.4.0.10"), {QStringLiteral("120002")}}});
        infos << QStringLiteral("A") << QStringLiteral("B");
    }
    QCOMPARE(m_layer.requests.size(), tables.size());
    QList<int> numbers;
    for (int i = 0; i < tables.size(); ++i) {
        const ScriptedTaskLayer::Request &request = m_layer.requests.at(i);
        QCOMPARE(request.targets, tables.at(i));
        QCOMPARE(request.deviceType, type);
        QCOMPARE(request.controlType, Task::FIRMWARE_UPDATE);
        QCOMPARE(request.parameters, QList<QString>{PATH});
        QCOMPARE(request.option, 0);
        QVERIFY(request.properties.isEmpty());
        QCOMPARE(request.deviceInfo, infos.at(i));
        numbers.append(request.task);
    }
    QCOMPARE(m_dialog->taskNumbers(), numbers);
    // A row for every requested device at once, the dialog still hidden.
    QStringList expected;
    for (const Table &table : std::as_const(tables))
        for (const QString &serial : table.cbegin().value())
            expected.append(QStringLiteral("Updating firmware on ") + serial);
    QCOMPARE(texts(rows()), expected.join(QLatin1Char('|')));
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(!m_dialog->isFinished());
}

void tst_FirmwareUpdateDialog::hiddenUntilItsOwnTaskReports()
{
    suppliesDialog(1);
    const QString serial = rows().at(0)->getSerialNumber();
    // Another request's task: neither shown nor a row more.
    m_layer.start(7, {QStringLiteral("99990001")});
    m_layer.end(7, true);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(rows().size(), 1);

    m_layer.start(41, {serial});
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(rows().size(), 1);
    QCOMPARE(lookOf(rows().at(0)).label, QStringLiteral("Updating firmware ") + serial);
}

void tst_FirmwareUpdateDialog::serialTextCompletion_data()
{
    QTest::addColumn<QString>("finished");
    QTest::addColumn<QString>("label");
    QTest::newRow("colons removed") << "1234ABCDEF01" << "Update complete 1234:ABCDEF01";
    QTest::newRow("with colons") << "1234:ABCDEF01" << "Update failed! 1234:ABCDEF01";
    QTest::newRow("lower case") << "1234abcdef01" << "Update failed! 1234:ABCDEF01";
}

void tst_FirmwareUpdateDialog::serialTextCompletion()
{
    QFETCH(QString, finished);
    QFETCH(QString, label);
    m_dialog = new FirmwareUpdateDialog(QStringLiteral("10.4.0.9"), {QStringLiteral("1234:ABCDEF01")}, PATH, QString(),
                                        &m_page);
    m_layer.start(41, {QStringLiteral("1234:ABCDEF01")});
    m_layer.finish(41, {finished});
    m_layer.end(41, true);
    QCOMPARE(rows().size(), 1);
    QCOMPARE(lookOf(rows().at(0)).label, label);
}

void tst_FirmwareUpdateDialog::closeRefusedWhileRunning_data()
{
    QTest::addColumn<bool>("byWindowClose");
    QTest::newRow("Escape") << false;
    QTest::newRow("window close") << true;
}

void tst_FirmwareUpdateDialog::closeRefusedWhileRunning()
{
    QFETCH(bool, byWindowClose);
    suppliesDialog(1);
    const QString serial = rows().at(0)->getSerialNumber();
    QSignalSpy accepted(m_dialog, &QDialog::accepted);
    m_layer.start(41, {serial});
    m_layer.status(41, QStringLiteral("Status: In Progress"));
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog));

    const auto close = [&] {
        if (byWindowClose)
            m_dialog->close();
        else
            QTest::keyClick(m_dialog, Qt::Key_Escape);
    };
    close();
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(m_dialogs.boxes.at(0).title, QStringLiteral("Firmware Update in Progress"));
    QCOMPARE(m_dialogs.boxes.at(0).text, REFUSAL);
    QCOMPARE(m_dialogs.boxes.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(m_dialogs.boxes.at(0).parent, m_dialog.data());
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(accepted.count(), 0);

    m_layer.finish(41, finished(serial));
    m_layer.end(41, true);
    QVERIFY(m_dialog->isFinished());
    QCOMPARE(lookOf(rows().at(0)).label, QStringLiteral("Update complete ") + serial);
    close();
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(accepted.count(), 1);
    QVERIFY(m_dialog.isNull() || !m_dialog->isVisible());
    QVERIFY(m_dialog.isNull() || m_dialog->findChild<QPlainTextEdit *>(QStringLiteral("logContainer"))->toPlainText().isEmpty());
    QTRY_VERIFY(m_dialog.isNull()); // deleted once closed
}

void tst_FirmwareUpdateDialog::othersStayBusyWhenOneEnds()
{
    suppliesDialog(3);
    QList<ProgressBarAndLabel *> all = rows();
    for (int i = 0; i < 3; ++i)
        m_layer.start(41 + i, {all.at(i)->getSerialNumber()});
    m_layer.end(41, true); // ended without reporting its device finished
    QCOMPARE(lookOf(all.at(0)).label, QStringLiteral("Update failed! ") + all.at(0)->getSerialNumber());
    for (int i = 1; i < 3; ++i) {
        const Look look = lookOf(all.at(i));
        QCOMPARE(look.label, QStringLiteral("Updating firmware ") + all.at(i)->getSerialNumber());
        QCOMPARE(look.maximum, 0); // still busy
    }
    QVERIFY(!m_dialog->isFinished());
    QCOMPARE(answerClose(), REFUSAL);
    QVERIFY(m_dialog->isVisible());

    m_layer.finish(42, finished(all.at(1)->getSerialNumber()));
    m_layer.end(42, true);
    QCOMPARE(answerClose(), REFUSAL);
    m_layer.end(43, false);
    QVERIFY(m_dialog->isFinished());
    QCOMPARE(texts(all), QStringLiteral("Update failed! %1|Update complete %2|Update failed! %3")
                             .arg(all.at(0)->getSerialNumber(), all.at(1)->getSerialNumber(),
                                  all.at(2)->getSerialNumber()));
    QSignalSpy accepted(m_dialog, &QDialog::accepted);
    QCOMPARE(answerClose(), QString());
    QCOMPARE(accepted.count(), 1);
}

void tst_FirmwareUpdateDialog::othersTasksLeaveItAlone()
{
    suppliesDialog(1);
    const QString serial = rows().at(0)->getSerialNumber();
    m_layer.start(41, {serial});
    // A task of another request names the same device and ends.
    m_layer.start(90, {serial});
    m_layer.finish(90, finished(serial));
    m_layer.end(90, true);
    QCOMPARE(rows().size(), 1);
    QCOMPARE(lookOf(rows().at(0)).label, QStringLiteral("Updating firmware ") + serial);
    QVERIFY(!m_dialog->isFinished());
    QCOMPARE(answerClose(), REFUSAL);
}

void tst_FirmwareUpdateDialog::droppedTasksFail()
{
    suppliesDialog(7);
    const QList<ProgressBarAndLabel *> all = rows();
    QCOMPARE(all.size(), 7);
    // Five run, two wait in the queue; the first fails and the queue goes.
    for (int i = 0; i < 5; ++i)
        m_layer.start(41 + i, {all.at(i)->getSerialNumber()});
    m_layer.status(41, QStringLiteral("Status: Failed"));
    m_layer.end(41, false);
    m_layer.drop(46);
    m_layer.drop(47);
    for (int i = 5; i < 7; ++i)
        QCOMPARE(lookOf(all.at(i)).label, QStringLiteral("Update failed! ") + all.at(i)->getSerialNumber());
    QCOMPARE(lookOf(all.at(0)).label, QStringLiteral("Update failed! ") + all.at(0)->getSerialNumber());
    for (int i = 1; i < 5; ++i) {
        m_layer.finish(41 + i, finished(all.at(i)->getSerialNumber()));
        m_layer.end(41 + i, true);
    }
    QVERIFY(m_dialog->isFinished());
    QCOMPARE(lookOf(all.at(3)).label, QStringLiteral("Update complete ") + all.at(3)->getSerialNumber());

    // A later request's tasks add nothing here.
    m_layer.start(60, {QStringLiteral("77770001")});
    m_layer.end(60, false);
    QCOMPARE(rows().size(), 7);
    QVERIFY(m_dialog->isFinished());
}

void tst_FirmwareUpdateDialog::sameSerialStartedTwice()
{
    m_dialog = new FirmwareUpdateDialog(QStringLiteral("10.4.0.9"), {QStringLiteral("120001")}, PATH, QString(), &m_page);
    m_layer.start(41, {QStringLiteral("120001")});
    m_layer.start(41, {QStringLiteral("120001")});
    QCOMPARE(texts(rows()), QStringLiteral("Updating firmware 120001|Updating firmware 120001"));
    m_layer.finish(41, {QStringLiteral("120001")});
    QCOMPARE(texts(rows()), QStringLiteral("Update complete 120001|Update complete 120001"));
}

void tst_FirmwareUpdateDialog::logTakesEveryLine()
{
    suppliesDialog(1);
    auto *log = m_dialog->findChild<QPlainTextEdit *>(QStringLiteral("logContainer"));
    m_layer.status(41, QStringLiteral("Status: Start, State: Input sanitization"));
    // Lines of the task layer itself and of other tasks go to the log too.
    emit m_layer.signalFirmwareUpdateStatus(
        QStringLiteral("Status: Check for pending updates. Count of pending devices: 2"));
    m_layer.status(90, QStringLiteral("Status: other"));
    QCOMPARE(log->toPlainText(), QStringLiteral("Status: Start, State: Input sanitization\n"
                                                "Status: Check for pending updates. Count of pending devices: 2\n"
                                                "Status: other"));
    QVERIFY(!m_dialog->isVisible()); // log lines alone do not show it
}

void tst_FirmwareUpdateDialog::plainReportsReachEveryRow()
{
    // The slots of the plain reports, called directly: they act on every row
    // and end the whole update. The dialog itself follows the numbered ones.
    m_dialog = new FirmwareUpdateDialog(QStringLiteral("10.4.0.9"), {QStringLiteral("120001"), QStringLiteral("120002")},
                                        PATH, QString(), &m_page);
    m_dialog->handleUpdateFirmwareState(VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                        {QStringLiteral("120001"), QStringLiteral("130009")});
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(texts(rows()), QStringLiteral("Updating firmware 120001|Updating firmware on 120002|Updating firmware 130009"));
    m_dialog->handleUpdateFirmwareState(VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED, {QStringLiteral("130009")});
    m_dialog->handleUpdateFirmwareState(State(7), {QStringLiteral("120001")}); // ignored
    QVERIFY(!m_dialog->isFinished());
    m_dialog->handleFirmwareUpdateComplete();
    QVERIFY(m_dialog->isFinished());
    QCOMPARE(texts(rows()), QStringLiteral("Update failed! 120001|Update failed! 120002|Update complete 130009"));
    // Later numbered reports of the ended task change nothing.
    m_layer.start(41, {QStringLiteral("120001")});
    QCOMPARE(rows().size(), 3);
    QVERIFY(m_dialog->isFinished());
}

QTEST_MAIN(tst_FirmwareUpdateDialog)
#include "tst_firmwareupdatedialog.moc"
