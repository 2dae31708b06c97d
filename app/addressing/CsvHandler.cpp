/*
 * Writes the map's supplies and fixtures to CSV files, and imports a device list by sending its
 * changes to the devices. An import validates all rows first: the validator's signals only stage
 * new lights, names and requests, so declining the error question leaves the model untouched.
 * commitStagedRows() then brings new lights and light names into the model, and property sets,
 * supply names and supply addresses are sent in that order. Pauses between requests can run
 * events, so devices are remembered by uid and looked up again. Start addresses are settled by a
 * read-back, and m_failures gathers what the closing box reports.
 */
#include "CsvHandler.h"

#include "CsvDeviceWriter.h"
#include "CsvValidator.h"
#include "DataSupply.h"
#include "DeviceReply.h"
#include "DialogSeam.h"
#include "Light.h"
#include "MapModel.h"
#include "VexaCsvDeviceWriter.h"
#include "dictionary/CheckedSave.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/GuardedFileRead.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "dictionary/PropertyNames.h"

#include <QEventLoop>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>

namespace {
const QString CSV_HEADER = QStringLiteral("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address");
const QString PROFILE_HEADER = QStringLiteral("# hxuIp, FixtureID, FixtureSN, DMXStartAddr, PortIdx, NodeCount");
const QString IMPORT_ERRORS_TITLE = QStringLiteral("Import Errors");
const QString NODALIC_NODE = QStringLiteral("Nodalic Node");

// Waits in milliseconds after a request that was sent, and for SET_NAMES_END_PAUSE_MS after the
// whole name step. They are unscaled; pause() applies TimeScale.
constexpr int LIGHT_SET_PAUSE_MS = 1000;
constexpr int SET_NAME_PAUSE_MS = 700;
constexpr int SET_NAMES_END_PAUSE_MS = 1000;
constexpr int SET_IP_PAUSE_MS = 200;

// An import file holds one row per device, each under 100 bytes as the
// export writes them: 16 MB is well over 150 000 rows, more devices than one
// installation holds, and still read in a moment.
constexpr qint64 MAX_CSV_BYTES = 16 * 1024 * 1024;

// The second cell (a new supply address) and the last (a start address) stay empty, so the
// exported row itself asks for no address change.
QString supplyRow(DataSupply *supply)
{
    return supply->getIPAddress() + QLatin1String(",,") + supply->name() + QLatin1Char(',')
           + ZQUtilities::serialNumberToString(supply->getSerialNumber()) + QLatin1String(",\n");
}

QString fixtureRow(DataSupply *supply, Light *light)
{
    // A fixture that holds no address gets an empty cell, which an import
    // reads as no address to write.
    const int channel = light->channel();
    // Channels count from 0 and the file from 1: channel 0 is written as 1, channel 511 as 512,
    // and -1 as the empty cell.
    return supply->getIPAddress() + QLatin1String(",,") + light->name() + QLatin1Char(',')
           + ZQUtilities::serialNumberToString(light->serialNumber()) + QLatin1Char(',')
           + (channel < 0 ? QString() : QString::number(channel + 1)) + QLatin1Char('\n');
}
} // namespace

CsvHandler::CsvHandler(MapModel *model)
    : m_mapModel(model)
    , m_csvValidator(new CsvValidator(model))
{
    Q_CHECK_PTR(m_mapModel);
    m_csvValidator->setParent(this);
    // These signals arrive while validateRow() runs, as both objects live in one thread.
    // importFromCsv() depends on this: it looks at the staged rows and errors as soon as its row
    // loop ends.
    connect(m_csvValidator, &CsvValidator::validLight, this, &CsvHandler::handleValidLight);
    connect(m_csvValidator, &CsvValidator::validDataSupply, this, &CsvHandler::handleValidDataSupply);
    connect(m_csvValidator, &CsvValidator::invalidEntry, this, &CsvHandler::handleInvalidEntry);
}

CsvHandler::~CsvHandler()
{
    // Lights still staged belong to this handler and not to the model; clearing the containers
    // alone would leak them.
    discardStagedRows();
    clearPending();
}

void CsvHandler::setWriter(CsvDeviceWriter *writer)
{
    m_writeInterface = writer;
}

void CsvHandler::setSleeper(Sleeper sleeper)
{
    m_sleeper = std::move(sleeper);
}

CsvDeviceWriter *CsvHandler::writer()
{
    // A writer set from outside comes first and is not deleted here. Passing null to setWriter()
    // brings back the handler's own one, which is made at first use and then kept.
    if (m_writeInterface)
        return m_writeInterface;
    if (!m_ownWriter)
        m_ownWriter = std::make_unique<VexaCsvDeviceWriter>();
    return m_ownWriter.get();
}

void CsvHandler::pause(int milliseconds)
{
    if (m_sleeper) {
        m_sleeper(milliseconds);
        return;
    }
    // The devices need the pause between requests; the window keeps
    // repainting and receiving replies meanwhile. User input waits, as it
    // did while the thread slept, so no other command starts.
    QEventLoop loop;
    QTimer::singleShot(TimeScale::scaled(milliseconds, 0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void CsvHandler::requestSent()
{
    // Called after each attempt, whether it was sent or not. The count can end below the total,
    // since the requests of a device that has gone are skipped without a call.
    ++m_requestsSent;
    emit progressTextChanged(tr("Importing CSV file... %1 of %2 requests").arg(m_requestsSent).arg(m_requestsTotal));
}

// Exports

bool CsvHandler::openFile(QSaveFile &file)
{
    m_lastError.clear();
    if (file.open(QIODevice::WriteOnly))
        return true;
    m_lastError = file.errorString();
    return false;
}

bool CsvHandler::finishFile(QSaveFile &file, const QByteArray &content)
{
    // The file is replaced only once everything is on disk; a failed write
    // leaves an earlier file as it was.
    return CheckedSave::finish(file, content, &m_lastError);
}

// Builds the whole text in memory. In a selected export, a pair of supply uid and -1 stands for
// the supply with its fixtures, while a uid in `lights` gives that fixture's row without the
// supply's. A nodalic supply gets at most its own row. Progress counts supplies, null entries
// included, so it reaches the total however many fixtures there are.
QByteArray CsvHandler::deviceList(bool selectedOnly, const QList<quint64> &lights,
                                  const QList<QPair<quint64, int>> &supplies, const QString &title)
{
    QString text = CSV_HEADER + QLatin1Char('\n');
    const QHash<quint64, DataSupply *> all = m_mapModel->getDataSupplys();
    const int total = int(all.size());
    emit progressStarted(0, total, title);
    const QSet<quint64> chosenLights(lights.cbegin(), lights.cend());
    int step = 0;
    for (DataSupply *supply : all) {
        ++step;
        if (!supply) {
            emit progressUpdated(step);
            continue;
        }
        const bool whole = !selectedOnly || supplies.contains(qMakePair(supply->uid(), -1));
        if (whole)
            text += supplyRow(supply);
        if (!supply->isNodalic()) {
            for (quint64 uid : supply->getLights()) {
                Light *light = m_mapModel->getLight(uid);
                if (!light || !light->isPrimaryLight())
                    continue;
                if (!selectedOnly && light->name().contains(NODALIC_NODE))
                    continue;
                // With supply A chosen whole and one fixture chosen behind supply B, A's row and
                // its primary lights are written, but from B just that fixture.
                if (selectedOnly && !whole && !chosenLights.contains(uid))
                    continue;
                text += fixtureRow(supply, light);
            }
        }
        emit progressUpdated(step);
    }
    emit progressUpdated(total);
    return text.toUtf8();
}

bool CsvHandler::createCsvExport(const QString &path)
{
    QSaveFile file(path);
    // The file is opened before the list is built, so a path that cannot be written fails without
    // any progress signal.
    if (!openFile(file))
        return false;
    return finishFile(file, deviceList(false, {}, {}, QStringLiteral("Exporting to CSV file...")));
}

bool CsvHandler::createSelectedCsvExport(const QString &path, QList<quint64> lights,
                                         QList<QPair<quint64, int>> supplies, QList<QString> addresses)
{
    Q_UNUSED(addresses)
    QSaveFile file(path);
    if (!openFile(file))
        return false;
    return finishFile(file, deviceList(true, lights, supplies, QStringLiteral("Exporting Selected to CSV file...")));
}

bool CsvHandler::createLightingProfile(const QString &path)
{
    QSaveFile file(path);
    if (!openFile(file))
        return false;

    QString text = PROFILE_HEADER + QLatin1Char('\n');
    const QHash<quint64, DataSupply *> all = m_mapModel->getDataSupplys();
    const int total = int(all.size());
    emit progressStarted(0, total, QStringLiteral("Creating profile..."));
    int step = 0;
    for (DataSupply *supply : all) {
        ++step;
        if (!supply) {
            emit progressUpdated(step);
            continue;
        }
        const QString ip = supply->getIPAddress();
        if (supply->isNodalic()) {
            // These leading cells are shared by the supply's ports: ports with 50, 0 and 20 nodes
            // give two rows, both with the same start address. The address is widened before 1 is
            // added, so the largest value of a narrower type does not wrap to 0.
            const QString head = ip + QLatin1Char(',') + supply->name() + QLatin1Char(',')
                                 + ZQUtilities::getRawSerialString(supply->getSerialNumber()) + QLatin1Char(',')
                                 + QString::number(quint64(supply->getDMXStartAddress()) + 1) + QLatin1Char(',');
            for (int i = 0; i < supply->getPortCount(); ++i) {
                const quint8 number = supply->getPortNumber(i);
                const int count = supply->getNodeCount(number);
                if (count > 0)
                    text += head + QString::number(number) + QLatin1Char(',') + QString::number(count)
                            + QLatin1Char('\n');
            }
        } else {
            for (quint64 uid : supply->getLights()) {
                Light *light = m_mapModel->getLight(uid);
                if (!light || !light->isPrimaryLight())
                    continue;
                // A light without an address (channel -1) is written as 0 here, where the device
                // list leaves the cell empty. The port gets 1 added, unlike the nodalic rows,
                // which carry the number the supply gives. The node count cell stays empty.
                text += ip + QLatin1Char(',') + light->name() + QLatin1Char(',')
                        + ZQUtilities::getRawSerialString(light->serialNumber()) + QLatin1Char(',')
                        + QString::number(qint64(light->channel()) + 1) + QLatin1Char(',')
                        + QString::number(int(light->portNumber()) + 1) + QLatin1String(",\n");
            }
        }
        emit progressUpdated(step);
    }
    emit progressUpdated(total);
    return finishFile(file, text.toUtf8());
}

// Import

void CsvHandler::showReadError(const QString &text)
{
    DialogSeam::message({QMessageBox::Warning, nullptr, IMPORT_ERRORS_TITLE, text, QMessageBox::Ok, QMessageBox::Ok});
}

bool CsvHandler::readLines(const QString &path, QList<QString> &lines)
{
    lines.clear();
    if (path.isEmpty()) {
        showReadError(tr("No CSV file was chosen."));
        return false;
    }
    QByteArray bytes;
    QString reason;
    if (!GuardedFileRead::read(path, MAX_CSV_BYTES, &bytes, &reason)) {
        showReadError(tr("The CSV file cannot be loaded: %1.\n%2").arg(reason, path));
        return false;
    }
    if (bytes.isEmpty()) {
        showReadError(tr("The CSV file is empty: %1").arg(path));
        return false;
    }
    const QString text = QString::fromUtf8(bytes);
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty text; the last is removed and the loop
    // below takes off the carriage returns. A file holding one line feed alone still leaves one
    // empty line, so a true result means at least one line, which lines.first() in importFromCsv()
    // needs.
    lines = text.split(QLatin1Char('\n'));
    // A final line feed ends the last line; it starts none.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return true;
}

QString CsvHandler::errorText() const
{
    QString text = QStringLiteral("Following errors occured : \n");
    QList<quint32> rows = m_invalidEntries.keys();
    std::sort(rows.begin(), rows.end());
    for (quint32 row : rows) {
        text += QStringLiteral("\nRow : ") + QString::number(row) + QStringLiteral(" - ");
        for (const QString &message : m_invalidEntries.value(row))
            text += QLatin1Char(' ') + message + QLatin1Char(',');
        // Takes off the comma behind the row's last message.
        text.chop(1);
    }
    return text;
}

// Returns false when the file cannot be read, its header is refused or the user declines the
// question; no device has been asked for anything by then. True means that the import ran to its
// end, even if requests failed: the closing box alone tells of those.
bool CsvHandler::importFromCsv(const QString &path)
{
    m_invalidEntries.clear();
    m_failures = FailureCounts();
    QList<QString> lines;
    if (!readLines(path, lines))
        return false;
    if (!m_csvValidator->setHeaders(lines.first())) {
        DialogSeam::message({QMessageBox::Warning, nullptr, IMPORT_ERRORS_TITLE,
                             QStringLiteral("Invalid format or invalid headers"), QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    // Rows are numbered from 1 with the header as row 1, so lines.at(1) is reported as row 2, the
    // number an editor shows for it.
    for (int i = 1; i < lines.size(); ++i)
        m_csvValidator->validateRow(lines.at(i), i + 1);

    if (!m_invalidEntries.isEmpty()) {
        DialogSeam::MessageBox question{
            QMessageBox::Question,
            nullptr,
            IMPORT_ERRORS_TITLE,
            QStringLiteral("Some rows contain invalid values or are for devices not present in the device tree.  "
                           "Proceed to import valid rows?"),
            QMessageBox::Yes | QMessageBox::No,
            QMessageBox::No};
        question.detailedText = errorText();
        // Anything but Yes drops the valid rows too. Both calls are needed: the first deletes the
        // staged lights, the second forgets requests for devices already in the model, which would
        // otherwise be sent by the next import.
        if (DialogSeam::message(question) != QMessageBox::Yes) {
            discardStagedRows();
            clearPending();
            return false;
        }
    }
    commitStagedRows();

    m_requestsSent = 0;
    // Counted after the commit, which removes the sets of lights the model did not take. Two
    // names, one supply address and two lights with 3 and 1 sets give 7.
    m_requestsTotal = int(m_pendingSetNames.size() + m_pendingIps.size());
    for (const PendingSets &sets : qAsConst(m_pendingLightSets))
        m_requestsTotal += int(sets.size());
    emit progressStarted(0, 3, QStringLiteral("Importing CSV file..."));
    // Supply addresses go last. The fixture and name requests are sent to the address each supply
    // has now, and a supply that had already moved would no longer be reached there.
    processPendingLightSets();
    emit progressUpdated(1);
    processPendingSetNames();
    emit progressUpdated(2);
    processPendingIps();
    emit progressUpdated(3);

    QString done = QStringLiteral("Import Process Complete");
    if (m_failures.fixtureRequests || m_failures.nameRequests || m_failures.addressRequests)
        done += QLatin1Char('\n')
                + tr("Failed requests: %1 fixture, %2 name, %3 address.")
                      .arg(m_failures.fixtureRequests)
                      .arg(m_failures.nameRequests)
                      .arg(m_failures.addressRequests);
    // What the devices did not confirm is counted, so that "complete" never
    // stands for a change a device dropped.
    if (!m_failures.keptAsBefore.isEmpty())
        done += QLatin1Char('\n')
            + tr("Not confirmed by the devices, kept as before: %1 fixture.").arg(m_failures.keptAsBefore.size());
    for (const QString &line : qAsConst(m_failures.heldOtherwise))
        done += QLatin1Char('\n') + line;
    if (!m_failures.unaddressed.isEmpty())
        done += QLatin1Char('\n')
            + tr("Not confirmed by the devices, not added: %1 fixture.").arg(m_failures.unaddressed.size());
    if (!m_failures.keptReported.isEmpty())
        done += QLatin1Char('\n')
            + tr("Not confirmed by the devices, kept because their devices report them: %1 fixture.")
                  .arg(m_failures.keptReported.size());
    if (m_failures.unconfirmedNames || m_failures.unconfirmedAddresses)
        done += QLatin1Char('\n')
            + tr("Sent, not confirmed by the devices: %1 name, %2 address.")
                  .arg(m_failures.unconfirmedNames)
                  .arg(m_failures.unconfirmedAddresses);
    DialogSeam::MessageBox box{QMessageBox::Information, nullptr, QStringLiteral("Import Complete"), done,
                               QMessageBox::Ok, QMessageBox::Ok};
    // The message gives counts, and these lines name the fixtures and supplies behind them. The
    // heldOtherwise lines are not repeated, as they stand in the message itself.
    box.detailedText =
        (m_failures.keptAsBefore + m_failures.unaddressed + m_failures.keptReported + m_failures.addressesKept)
            .join(QLatin1Char('\n'));
    DialogSeam::message(box);
    clearPending();
    return true;
}

Light *CsvHandler::stagedOrModelLight(quint64 uid) const
{
    // A light staged by an earlier row is found as well, so two rows for one new fixture share a
    // single Light instead of staging two. Null means that the fixture is new.
    if (Light *light = m_mapModel->getLight(uid))
        return light;
    return m_stagedLightsByUid.value(uid);
}

// Owns `supply`, which only carries the row's values, and deletes it on each path. `ip` is the new
// address the row asks for, empty for none. Requests are queued under the uid of the supply in the
// model, and a later row for the same supply replaces the value of an earlier one.
void CsvHandler::handleValidDataSupply(DataSupply *supply, QString ip)
{
    if (!supply)
        return;
    // The validator refused rows whose address names no supply; should the
    // lookup still fail, the row is skipped.
    DataSupply *existing = m_csvValidator->supplyByIp(supply->getIPAddress());
    const quint64 serial = supply->getSerialNumber();
    if (existing && serial != 0 && serial != existing->getSerialNumber()
        && DeviceDictionary::isLight(DeviceDictionary::getInstance()->getDeviceType(serial))) {
        // A light's row without a start address (the export writes an empty
        // cell for one that holds none): the row is the light's, not its
        // supply's.
        auto *light = new Light(nullptr);
        light->setSerialNumber(serial);
        light->setUID(serial);
        light->setName(supply->name());
        // Not the parameter of the same name: handleValidLight() expects the address of the supply
        // the light is behind, while the parameter is the new address wanted for a supply.
        const QString ip = existing->getIPAddress();
        delete supply;
        handleValidLight(light, ip);
        return;
    }
    if (existing) {
        // Values the supply already has queue no request. Both comparisons ignore case, so a name
        // going from "bar" to "Bar" counts as the same.
        if (!ip.isEmpty() && ip.compare(existing->getIPAddress(), Qt::CaseInsensitive) != 0)
            m_pendingIps.insert(existing->uid(), ip);
        if (!supply->name().isEmpty() && supply->name().compare(existing->name(), Qt::CaseInsensitive) != 0)
            m_pendingSetNames.insert(existing->uid(), supply->name());
    }
    delete supply;
}

// Owns `light` and deletes it unless it is staged as new. For a fixture already known, it serves
// only to carry the row's name and properties. A new one needs a supply at `ip`; without it the
// row is dropped.
void CsvHandler::handleValidLight(Light *light, QString ip)
{
    if (!light)
        return;
    DataSupply *supply = m_csvValidator->supplyByIp(ip);
    Light *known = stagedOrModelLight(light->uid());
    if (known) {
        // A staged light is seen by nobody else and is renamed at once. A light of the model is
        // already in use, so its new name waits until the import is confirmed. An empty name
        // changes nothing.
        if (!light->name().isEmpty()) {
            if (m_stagedLightsByUid.contains(known->uid()))
                known->setName(light->name());
            else
                m_stagedNames.insert(known->uid(), light->name());
        }
        for (const QString &name : light->getPropertiesList()) {
            const QString value = light->getProperty(name);
            // Only properties that differ are queued. A new fixture listed twice, first with start
            // address 1 and then with 33, gets both writes in that order, and the read-back
            // expects 33.
            if (known->hasProperty(name) && known->getProperty(name) == value)
                continue;
            m_pendingLightSets[known->uid()].append({name, ZQUtilities::decimalToUInt32(value)});
        }
        delete light;
        return;
    }
    if (!supply) {
        delete light;
        return;
    }
    light->setDataSupplyUID(supply->uid());
    m_stagedLights.append({light, supply->uid()});
    m_stagedLightsByUid.insert(light->uid(), light);
    PendingSets &sets = m_pendingLightSets[light->uid()];
    for (const QString &name : light->getPropertiesList())
        sets.append({name, ZQUtilities::decimalToUInt32(light->getProperty(name))});
    // A row that gives no start address gives the fixture none: it holds
    // no address (not channel 0) until its device reports one. (Set after
    // the queue: the channel brings configuration properties of its own.)
    if (!light->hasProperty(PROPERTY_DMX_ADDRESS))
        light->setChannel(-1);
}

void CsvHandler::handleInvalidEntry(quint32 row, QList<QString> errors)
{
    m_invalidEntries[row].append(errors);
}

void CsvHandler::commitStagedRows()
{
    // The question box ran events: every device is looked up again.
    for (auto it = m_stagedNames.cbegin(); it != m_stagedNames.cend(); ++it) {
        if (Light *light = m_mapModel->getLight(it.key()))
            light->setName(it.value());
    }
    m_stagedNames.clear();
    for (const auto &entry : qAsConst(m_stagedLights)) {
        Light *light = entry.first;
        DataSupply *supply = m_mapModel->getDataSupply(entry.second);
        // addLight() is tried only while the supply still exists. Once it succeeds, the supply
        // lists the uid, and m_newLights marks the fixture as one that dropUnconfirmed() may take
        // out again. Otherwise the light is still this handler's: its uid is needed to remove its
        // sets, so the delete comes last.
        if (supply && m_mapModel->addLight(light)) {
            supply->addLight(light->uid());
            m_newLights.insert(light->uid());
        } else {
            m_pendingLightSets.remove(light->uid());
            delete light;
        }
    }
    m_stagedLights.clear();
    m_stagedLightsByUid.clear();
}

void CsvHandler::discardStagedRows()
{
    for (const auto &entry : qAsConst(m_stagedLights)) {
        // The uid is read from the light, so its sets must go before the delete. Sets for lights
        // already in the model stay until clearPending().
        m_pendingLightSets.remove(entry.first->uid());
        delete entry.first;
    }
    m_stagedLights.clear();
    m_stagedLightsByUid.clear();
    m_stagedNames.clear();
}

// Forgets the requests but deletes no light, so staged lights must be committed or discarded
// separately.
void CsvHandler::clearPending()
{
    m_pendingLightSets.clear();
    m_pendingSetNames.clear();
    m_pendingIps.clear();
    m_newLights.clear();
}

// Works in two passes. The first sends each set; a property other than the start address enters
// the model after its write and pause. Start addresses are only noted, by supply and serial, and
// the second pass asks each supply once for all of its own. The model therefore takes a start
// address from a device's answer and not from the request.
void CsvHandler::processPendingLightSets()
{
    // Events run inside the writes and the pauses, and a rediscovery may
    // delete a fixture meanwhile: each one is looked up by uid after each.
    struct SentAddress
    {
        quint64 light;
        QString value;
    };
    // Supply uid -> serial -> sent: the read-back goes to the address the
    // supply holds once the writes are done.
    QHash<quint64, QHash<QString, SentAddress>> sentAddresses;
    // A copy, so that the iterators stay valid even if the member changes while events run.
    const QHash<quint64, PendingSets> pending = m_pendingLightSets;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const quint64 uid = it.key();
        for (const auto &set : it.value()) {
            Light *light = m_mapModel->getLight(uid);
            DataSupply *supply = light ? m_mapModel->getDataSupply(light->DataSupplyUID()) : nullptr;
            if (!supply)
                break;
            const quint64 sentTo = supply->uid();
            const QString ip = supply->getIPAddress();
            const QString serial = light->getSerialNumberString();
            const QString value = QString::number(set.second);
            const bool sent = writer()->write(ip, serial, set.first, value);
            requestSent();
            if (!sent) {
                ++m_failures.fixtureRequests;
                // A fixture new with this import would stand in the map with an address that was
                // never sent, so it is dropped, and the break leaves its remaining sets unsent.
                // For other fixtures and properties the request just counts as failed and the next
                // one is tried.
                if (m_newLights.contains(uid) && set.first.compare(PROPERTY_DMX_ADDRESS, Qt::CaseInsensitive) == 0) {
                    dropUnconfirmed(uid, serial, value);
                    break;
                }
                continue;
            }
            pause(LIGHT_SET_PAUSE_MS);
            // The supply too may have gone or been made anew meanwhile: the
            // read-back asks the supply the light stands behind now (with
            // none, the address counts as not confirmed).
            light = m_mapModel->getLight(uid);
            if (!light)
                break;
            // With no supply behind the light, the address is noted under the uid of the supply
            // the write went to. If that one is gone as well, the second pass finds nobody to ask.
            const DataSupply *holder = m_mapModel->getDataSupply(light->DataSupplyUID());
            // A start address is taken once the device reads it back; the
            // device acknowledges no write.
            if (set.first.compare(PROPERTY_DMX_ADDRESS, Qt::CaseInsensitive) == 0)
                sentAddresses[holder ? holder->uid() : sentTo].insert(serial, {uid, value});
            else
                light->setProperty(set.first, value);
        }
    }
    for (auto supply = sentAddresses.cbegin(); supply != sentAddresses.cend(); ++supply) {
        QHash<QString, QString> wanted;
        for (auto it = supply.value().cbegin(); it != supply.value().cend(); ++it)
            wanted.insert(it.key(), it.value().value);
        QHash<QString, QString> held;
        const DataSupply *holder = m_mapModel->getDataSupply(supply.key());
        const QList<QString> unconfirmed =
            holder ? writer()->unconfirmedAddresses(holder->getIPAddress(), wanted, &held) : wanted.keys();
        // Say 101 was sent while the window shows 1. If confirmed, 101 is stored. If the device
        // answers 51, the window takes 51 and the message says so. If it answers 1 or not at all,
        // the window keeps 1 and the fixture is listed as kept. A fixture new with this import
        // that gives no answer goes to dropUnconfirmed().
        for (auto it = supply.value().cbegin(); it != supply.value().cend(); ++it) {
            Light *light = m_mapModel->getLight(it.value().light);
            if (!unconfirmed.contains(it.key())) {
                // The device's read-back carries it.
                if (light)
                    DeviceReply::storeProperty(light, PROPERTY_DMX_ADDRESS, it.value().value);
                continue;
            }
            // A fixture this import added that no device answered for is
            // not kept: nothing says it is there.
            if (light && !held.contains(it.key()) && m_newLights.contains(it.value().light)) {
                dropUnconfirmed(it.value().light, it.key(), it.value().value);
                continue;
            }
            ++m_failures.unconfirmedFixtures;
            // The device answered with an address the window does not show:
            // the window takes what the device holds, and says so.
            if (light && held.contains(it.key()) && held.value(it.key()) != light->getProperty(PROPERTY_DMX_ADDRESS)) {
                DeviceReply::storeProperty(light, PROPERTY_DMX_ADDRESS, held.value(it.key()));
                m_failures.heldOtherwise << tr("Fixture %1: property \"%2\" was set to \"%3\" but reads back \"%4\".")
                                                .arg(it.key(), PROPERTY_DMX_ADDRESS, it.value().value, held.value(it.key()));
            } else if (light) {
                m_failures.keptAsBefore << tr("Fixture %1 (%2): property \"%3\" was set to \"%4\" but is not "
                                              "confirmed; kept as before (\"%5\").")
                                               .arg(it.key(), light->name(), PROPERTY_DMX_ADDRESS, it.value().value,
                                                    light->getProperty(PROPERTY_DMX_ADDRESS));
            } else {
                m_failures.keptAsBefore << tr("Fixture %1: property \"%2\" was set to \"%3\" but is not confirmed; "
                                              "the fixture is no longer in the map.")
                                               .arg(it.key(), PROPERTY_DMX_ADDRESS, it.value().value);
            }
        }
    }
    // Supplies and serials come out of hashes in no fixed order; sorting makes the details easy to
    // search and the same for the same outcome.
    std::sort(m_failures.keptAsBefore.begin(), m_failures.keptAsBefore.end());
}

// A fixture new to the model stays only once a device answers for it;
// unconfirmed, it goes again, and the final box names it. One that a device
// reported meanwhile (a discovery listed it) stays, holding the address its
// device gave or none, and the box says so.
void CsvHandler::dropUnconfirmed(quint64 uid, const QString &serial, const QString &value)
{
    m_newLights.remove(uid);
    if (Light *light = m_mapModel->getLight(uid); light && light->reported().found()) {
        if (light->reported().has(PROPERTY_DMX_ADDRESS)) {
            m_failures.keptReported << tr("Fixture %1: property \"%2\" was set to \"%3\" but is not confirmed; kept, "
                                          "as its device reports it, with the address it reported (\"%4\").")
                                           .arg(serial, PROPERTY_DMX_ADDRESS, value, light->getProperty(PROPERTY_DMX_ADDRESS));
        } else {
            // The views take "no address" from the empty value; then the
            // light holds none, as if never read.
            light->setProperty(PROPERTY_DMX_ADDRESS, QString());
            light->removeProperty(PROPERTY_DMX_ADDRESS);
            m_failures.keptReported << tr("Fixture %1: property \"%2\" was set to \"%3\" but is not confirmed; kept, "
                                          "as its device reports it, with no address.")
                                           .arg(serial, PROPERTY_DMX_ADDRESS, value);
        }
        return;
    }
    // The message is built from the arguments alone, because the light must not be used after this
    // call.
    m_mapModel->deleteLight(uid);
    m_failures.unaddressed << tr("Fixture %1: property \"%2\" was set to \"%3\" but is not confirmed.")
                                  .arg(serial, PROPERTY_DMX_ADDRESS, value);
}

void CsvHandler::processPendingSetNames()
{
    const QHash<quint64, QString> pending = m_pendingSetNames;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        DataSupply *supply = m_mapModel->getDataSupply(it.key());
        if (!supply)
            continue;
        const QString address = supply->getIPAddress();
        // A sequence number of 0 means that nothing was sent, which counts as a failed request and
        // needs no pause. A name that was sent counts as unconfirmed, since this step does not
        // read it back.
        const bool sent = writer()->setName(address, it.value()) != 0;
        requestSent();
        if (sent) {
            ++m_failures.unconfirmedNames;
            // The window shows the typed name as the user's until the
            // supply's read-back answers it; a reply during the pause then
            // holds over it. (The write may have let events run.)
            if ((supply = m_mapModel->getDataSupply(it.key())))
                supply->setName(it.value());
            emit supplyNameSent(address, it.value());
            pause(SET_NAME_PAUSE_MS);
        } else {
            ++m_failures.nameRequests;
        }
    }
    pause(SET_NAMES_END_PAUSE_MS);
}

void CsvHandler::processPendingIps()
{
    const QHash<quint64, QString> pending = m_pendingIps;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        DataSupply *supply = m_mapModel->getDataSupply(it.key());
        if (!supply)
            continue;
        const QString address = supply->getIPAddress();
        const bool sent = writer()->setIpAddress(address, it.value()) != 0;
        requestSent();
        if (sent) {
            // The supply keeps the address its device last gave: every
            // request goes there until a discovery finds it at another.
            ++m_failures.unconfirmedAddresses;
            // Looked up again because the write may have let events run. If the supply has gone,
            // the line falls back on the text of its uid and on the address the request was sent
            // to.
            supply = m_mapModel->getDataSupply(it.key());
            m_failures.addressesKept << tr("Supply %1: its address was set to \"%2\" but is not confirmed; kept as "
                                           "its device last reported it (\"%3\") until a discovery finds it at "
                                           "another.")
                                            .arg(supply ? supply->name() : ZQUtilities::serialNumberToString(it.key()),
                                                 it.value(), supply ? supply->getIPAddress() : address);
            pause(SET_IP_PAUSE_MS);
        } else {
            ++m_failures.addressRequests;
        }
    }
}
