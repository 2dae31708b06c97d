/*
 * Turns driver status codes into booleans and byte counts, and finds the devices the program can
 * use. getInstance() makes the one engine, whose constructor picks a backend: emulated when the
 * environment asks for it, otherwise the platform's. discoverDevices() opens each listed device,
 * reads its description, matches that to a USBDeviceKind and, for kinds that must prove
 * themselves, exchanges a serial-number message through answersAsWidget(). Devices that pass are
 * returned open, and the others are closed. receiveWidgetMessage() joins raw reads and a caller's
 * parser into whole messages.
 */
#include "FTDIEngine.h"

#include "EmulatedFTDIBackend.h"
#include "USBDeviceKind.h"
#include "WidgetMessageParser.h"
#ifdef VEXA_HAVE_LIBFTDI
#include "LibFtdiBackend.h"
#endif

#include <QDebug>
#include <QMutex>

#include <cstring>
#include <mutex>

namespace {
// Covers the creation of the engine only; calls on the engine are not serialised by it.
QMutex s_engineMutex;
FTDIEngine *s_engine = nullptr;

// Must equal EnttecDevice::LABEL_SERIAL_NUMBER, since the probe and the device class speak to the
// same widgets.
constexpr quint8 LABEL_SERIAL_NUMBER = 10;

#ifdef VEXA_HAVE_LIBFTDI
constexpr bool kBuiltWithLibFtdi = true;
#else
constexpr bool kBuiltWithLibFtdi = false;
#endif

std::unique_ptr<FTDIBackend> makeDefaultBackend()
{
    const QByteArray emulated = qgetenv("VEXA_USB_EMULATED");
    // Tests for null, not for empty: a variable that is set to nothing still selects the emulated
    // backend, which keeps real devices out of a test run.
    if (!emulated.isNull())
        return std::make_unique<EmulatedFTDIBackend>(
            EmulatedFTDIBackend::parseDeviceList(QString::fromLocal8Bit(emulated)));
    return FTDIEngine::platformBackend(kBuiltWithLibFtdi);
}

// The first FTDI kind one of whose description parts the text contains.
const USBDeviceKind *kindNamedBy(const QString &description)
{
    // The result points into the list behind all(), which must stay alive and unchanged while the
    // caller uses the kind. Where a description fits two kinds, the order of the list decides.
    for (const USBDeviceKind &kind : USBDeviceKind::all()) {
        for (const QString &part : kind.descriptions) {
            if (description.contains(part, Qt::CaseInsensitive))
                return &kind;
        }
    }
    return nullptr;
}

// Prints the three low bytes as hex pairs: 0x00010203 becomes "01.02.03". The top byte is dropped,
// because hexchar() looks at four bits only. The text needs 9 bytes with its NUL.
QString versionText(quint32 version)
{
    // Must start zeroed, since strcathexbyte() looks for the end of the text before it appends.
    char text[16] = {};
    FTDIEngine::strcathexbyte(text, int(version >> 16));
    std::strcat(text, ".");
    FTDIEngine::strcathexbyte(text, int(version >> 8));
    std::strcat(text, ".");
    FTDIEngine::strcathexbyte(text, int(version));
    return QString::fromLatin1(text);
}
} // namespace

std::unique_ptr<FTDIBackend> FTDIEngine::platformBackend(bool withLibFtdi)
{
#ifdef VEXA_HAVE_LIBFTDI
    // A build with libftdi can still be asked for the fallback by passing false; a build without
    // it ignores the argument.
    if (withLibFtdi)
        return std::make_unique<LibFtdiBackend>();
#endif
    static std::once_flag told;
    std::call_once(told, [] {
        qWarning().noquote() << "USB DMX interfaces are not available: this build has no libftdi1 support, so no "
                                "USB interface is looked for.";
    });
    Q_UNUSED(withLibFtdi)
    return std::make_unique<EmulatedFTDIBackend>();
}

FTDIEngine *FTDIEngine::getInstance()
{
    // Taken before the test, so two threads making the first call cannot each create an engine.
    QMutexLocker lock(&s_engineMutex);
    if (!s_engine)
        s_engine = new FTDIEngine;
    return s_engine;
}

FTDIEngine::FTDIEngine()
    : m_backend(makeDefaultBackend())
{
}

void FTDIEngine::setBackend(std::unique_ptr<FTDIBackend> backend)
{
    // m_backend is never left null, which lets the other methods use it unchecked. The old backend
    // is destroyed here, so handles it gave out must not be used afterwards.
    m_backend = backend ? std::move(backend) : makeDefaultBackend();
}

bool FTDIEngine::answersAsWidget(Handle handle)
{
    // Only a device that answers the serial-number request in the widget's
    // framing is taken for one; nothing else is sent to a silent device.
    quint8 request[8];
    const quint8 zero[2] = {0, 0};
    const int size = WidgetMessageParser::encode(LABEL_SERIAL_NUMBER, zero, 2, request);
    // A partly written request counts as no answer, as the widget could not recognise it.
    if (Write(handle, request, size) != size)
        return false;
    // A fresh parser for each probe keeps bytes of one device from being taken for the start of
    // another's reply.
    WidgetMessageParser parser;
    quint8 reply[4];
    // At least four data bytes are required. A longer reply is cut to four and passes, a shorter
    // one fails.
    return receiveWidgetMessage(handle, parser, LABEL_SERIAL_NUMBER, reply, 4) == 4;
}

// Every handle in the result is open and becomes the caller's to close. A device that fails any
// step is skipped without ending the search.
QList<FTDIEngine::Found> FTDIEngine::discoverDevices()
{
    QList<Found> found;
    int count = 0;
    // Listing comes first because FT_Open() takes an index into the list that this call builds.
    if (m_backend->FT_ListDevices(&count, FTDIBackend::LIST_NUMBER_ONLY) != FTDIBackend::OK)
        return found;
    for (int index = 0; index < count; ++index) {
        Handle handle = nullptr;
        if (m_backend->FT_Open(index, &handle) != FTDIBackend::OK || !handle)
            continue;
        char manufacturer[FTDIBackend::MANUFACTURER_SIZE] = {};
        char manufacturerId[FTDIBackend::MANUFACTURER_ID_SIZE] = {};
        char description[FTDIBackend::DESCRIPTION_SIZE] = {};
        char serial[FTDIBackend::SERIAL_NUMBER_SIZE] = {};
        FTDIBackend::ProgramData data;
        // The time-outs are set before any transfer, so a silent device cannot hold up the probe
        // for good. They stay in force on the handles that are returned.
        if (m_backend->FT_SetTimeouts(handle, 1000, 1000) != FTDIBackend::OK
            || !readAllEEValues(handle, &data, manufacturer, manufacturerId, description, serial)
            || m_backend->FT_SetLatencyTimer(handle, 2) != FTDIBackend::OK) {
            Close(handle);
            continue;
        }
        // Ends the text even if a backend filled the whole buffer.
        description[sizeof description - 1] = '\0';
        const QString text = QString::fromUtf8(description);
        const USBDeviceKind *kind = kindNamedBy(text);
        if (!kind) {
            qDebug().noquote() << "Found an unknown FTDI device with id: " << ('"' + text + '"');
            Close(handle);
        } else if (!kind->answersAsWidget) {
            // This kind is accepted on its description alone, with nothing written to it.
            found.append({handle, kind->ftdiKind});
        } else if (answersAsWidget(handle)) {
            // Clears what the probe may have left in the buffers, so the new owner does not read
            // it as a reply to its own request.
            Flush(handle);
            found.append({handle, kind->ftdiKind});
        } else {
            qDebug() << "FTDI device" << text << "does not answer as a DMX widget";
            Close(handle);
        }
    }
    return found;
}

bool FTDIEngine::Open(Handle *handle, int index)
{
    return handle && m_backend->FT_Open(index, handle) == FTDIBackend::OK;
}

bool FTDIEngine::Close(Handle handle)
{
    return handle && m_backend->FT_Close(handle) == FTDIBackend::OK;
}

bool FTDIEngine::setTimeouts(Handle handle, unsigned int readMs, unsigned int writeMs)
{
    return handle && m_backend->FT_SetTimeouts(handle, readMs, writeMs) == FTDIBackend::OK;
}

bool FTDIEngine::setLatencyTimer(Handle handle, int ms)
{
    // The backend takes a single byte, so ms must lie between 0 and 255.
    return handle && m_backend->FT_SetLatencyTimer(handle, quint8(ms)) == FTDIBackend::OK;
}

bool FTDIEngine::Flush(Handle handle)
{
    return handle && m_backend->FT_Purge(handle, FTDIBackend::PURGE_RX | FTDIBackend::PURGE_TX) == FTDIBackend::OK;
}

bool FTDIEngine::purgeReceive(Handle handle)
{
    return handle && m_backend->FT_Purge(handle, FTDIBackend::PURGE_RX) == FTDIBackend::OK;
}

// A failed listing and an empty one both give 0. The backend may rebuild its list here, so indices
// from an earlier listing may no longer fit.
int FTDIEngine::ListDevices()
{
    int count = 0;
    if (m_backend->FT_ListDevices(&count, FTDIBackend::LIST_NUMBER_ONLY) != FTDIBackend::OK)
        return 0;
    return count;
}

bool FTDIEngine::setUSBParameters(Handle handle, unsigned int inSize, unsigned int outSize)
{
    return handle && m_backend->FT_SetUSBParameters(handle, inSize, outSize) == FTDIBackend::OK;
}

bool FTDIEngine::readAllEEValues(Handle handle, FTDIBackend::ProgramData *data, char *manufacturer,
                                 char *manufacturerId, char *description, char *serialNumber)
{
    // The record is reset and pointed at the caller's buffers even when the handle is null. Those
    // buffers must live as long as the record is used.
    if (!data)
        return false;
    *data = FTDIBackend::ProgramData();
    data->manufacturer = manufacturer;
    data->manufacturerId = manufacturerId;
    data->description = description;
    data->serialNumber = serialNumber;
    return handle && m_backend->FT_EE_Read(handle, data) == FTDIBackend::OK;
}

bool FTDIEngine::resetDevice(Handle handle)
{
    if (!handle || m_backend->FT_ResetDevice(handle) != FTDIBackend::OK)
        return false;
    // True means the device was reset and the handle is closed, so the caller must drop it. When
    // the reset itself fails, the handle is still open.
    return m_backend->FT_Close(handle) == FTDIBackend::OK;
}

bool FTDIEngine::resetDevicePort(Handle handle)
{
    return handle && m_backend->FT_ResetPort(handle) == FTDIBackend::OK;
}

bool FTDIEngine::CyclePort(Handle handle)
{
    if (!handle || m_backend->FT_CyclePort(handle) != FTDIBackend::OK)
        return false;
    // Closes the handle after a successful cycle, with the same meaning for the caller as in
    // resetDevice().
    return m_backend->FT_Close(handle) == FTDIBackend::OK;
}

// Gives 0 on failure or a short read, which a stored 0 cannot be told from.
quint32 FTDIEngine::EE_UARead(Handle handle)
{
    if (!handle)
        return 0;
    quint8 bytes[4] = {};
    quint32 read = 0;
    if (m_backend->FT_EE_UARead(handle, bytes, 4, &read) != FTDIBackend::OK || read != 4)
        return 0;
    // The lowest byte comes first: 78 56 34 12 in hex gives 0x12345678.
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16) | (quint32(bytes[3]) << 24);
}

// A driver error and a time-out without data both give 0; a time-out with some data gives the
// shorter count.
int FTDIEngine::Read(Handle handle, void *buffer, int length)
{
    if (!handle || !buffer || length <= 0)
        return 0;
    quint32 read = 0;
    if (m_backend->FT_Read(handle, buffer, quint32(length), &read) != FTDIBackend::OK)
        return 0;
    return int(read);
}

int FTDIEngine::Write(Handle handle, const void *buffer, int length)
{
    if (!handle || !buffer || length <= 0)
        return 0;
    quint32 written = 0;
    if (m_backend->FT_Write(handle, buffer, quint32(length), &written) != FTDIBackend::OK)
        return 0;
    return int(written);
}

QString FTDIEngine::getUSBDriverInfo(Handle handle)
{
    quint32 driver = 0;
    // A null handle skips the driver query and leaves 0, so the text starts with "00.00.00/" and
    // the library version still follows.
    if (handle && m_backend->FT_GetDriverVersion(handle, &driver) != FTDIBackend::OK)
        driver = 0;
    quint32 library = 0;
    if (m_backend->FT_GetLibraryVersion(&library) != FTDIBackend::OK)
        library = 0;
    return versionText(driver) + QLatin1Char('/') + versionText(library);
}

// The buffer must hold a NUL-terminated text with room for two more characters. 0x3F appends "3F";
// bits above the low byte are ignored.
char *FTDIEngine::strcathexbyte(char *buffer, int value)
{
    const size_t end = std::strlen(buffer);
    buffer[end] = hexchar(value >> 4);
    buffer[end + 1] = hexchar(value);
    buffer[end + 2] = '\0';
    return buffer;
}

char FTDIEngine::hexchar(int value)
{
    return "0123456789ABCDEF"[value & 0x0F];
}

int FTDIEngine::receiveWidgetMessage(Handle handle, WidgetMessageParser &parser, quint8 label, quint8 *buffer,
                                     int capacity)
{
    quint8 chunk[WidgetMessageParser::MAX_IN_DATA + 1];
    for (;;) {
        // Bytes of a chunk that follow the wanted message are lost on return, so wanted() must not
        // ask for more than the current message still needs. The time-out applies to each read, so
        // messages with other labels can lengthen the wait.
        const int want = qMin(parser.wanted(), int(sizeof chunk));
        const int got = Read(handle, chunk, want);
        if (got <= 0)
            return -1; // the parser keeps a part-read message for the next call
        for (int i = 0; i < got; ++i) {
            const WidgetMessageParser::Result result = parser.feed(chunk[i]);
            // The label is tested before the kind of result, so a damaged message with another
            // label does not end the wait.
            if (result == WidgetMessageParser::Result::None || parser.label() != label)
                continue; // another label's message is skipped by its length
            if (result != WidgetMessageParser::Result::Message)
                return -1;
            // A message longer than the buffer is cut without notice. An empty message returns 0,
            // which differs from the -1 of a failure.
            const int n = qMin(parser.dataLength(), capacity);
            if (n > 0)
                std::memcpy(buffer, parser.data(), size_t(n));
            return n;
        }
    }
}
