/*
 * Fits one opened FTDI handle into the USBDevice interface. Callers name a fixture by port and
 * serial number, and useRDM() tells from that serial and the widget's capability whether RDM can
 * reach it. Below the fixture calls, traffic is made of messages that each carry one of the LABEL_
 * values, with sendData() and receiveData() taking the label as their first argument. The calls
 * share the handle, whose null value means not connected, and one message parser.
 */
#pragma once

#include "FTDIEngine.h"
#include "USBDevice.h"
#include "WidgetMessageParser.h"

// A USB DMX interface that speaks the widget message protocol over an FTDI
// handle: one DMX port, RDM through its own RDMHelper, and the base's
// DMX-based commands for fixtures that are not RDM fixtures.
class EnttecDevice : public USBDevice
{
    Q_OBJECT
    Q_PROPERTY(QString firmware_version READ firmwareVersionString)

public:
    static constexpr quint8 LABEL_GET_PARAMETERS = 3;
    static constexpr quint8 LABEL_SET_PARAMETERS = 4;
    static constexpr quint8 LABEL_RECEIVED_PACKET = 5;
    static constexpr quint8 LABEL_DMX_OUTPUT = 6;
    static constexpr quint8 LABEL_RDM = 7;
    // FTDIEngine.cpp keeps its own constant with this value to probe a device before any
    // EnttecDevice exists, so the two must stay equal.
    static constexpr quint8 LABEL_SERIAL_NUMBER = 10;
    static constexpr quint8 LABEL_RDM_DISCOVERY = 11;
    // The 512 slots of a full DMX frame, not counting the start code.
    static constexpr int MAX_FRAME_DATA = 512;
    // The low 32 bits are zero, which leaves room for a device number: 0x454E00000000 | 0x01234567
    // gives 0x454E01234567, a value that isRDMSerialNumber() accepts.
    static constexpr quint64 RDM_MANUFACTURER_BASE = 0x454E00000000ull;

    // The handle must be open already, as discoverDevices() returns it. As Handle is a void
    // pointer, without explicit any object pointer would convert to a device.
    explicit EnttecDevice(FTDIEngine::Handle handle);
    ~EnttecDevice() override;

    quint64 getRDMSerialNumber() override;
    bool programDMXAddress(int port, quint64 fixture, int startAddress) override;
    bool livePlay(quint8 port, const quint8 *data, int length) override;
    bool identifyLight(int port, quint64 fixture, bool on) override;
    bool identifyLight(int port, quint64 fixture, int a, int b, int c, int d, int e) override;
    bool updateLightProperties(quint64 fixture, const QMap<QString, QString> &properties) override;
    bool sendRDMCommand(const quint8 *frame, quint16 length) override;
    bool sendRDMDiscover(const quint8 *frame, quint16 length) override;
    int recvRDMResponse(quint8 *buffer, quint16 &length) override;
    void discoverLights() override;
    bool readDMXAddress(int port, quint64 fixture, quint16 &address) override;
    int getFixtureModelID(int port, quint64 fixture) override;
    QString getFixtureModelDescription(int port, quint64 fixture) override;
    QString getFixtureManufacturerDescription(int port, quint64 fixture) override;
    int getFixturePersonality(int port, quint64 fixture) override;
    QStringList getFixturePersonalityList(int port, quint64 fixture) override;
    int getFixtureChannelCount(int port, quint64 fixture) override;
    bool setFixturePersonality(int port, quint64 fixture, int personality) override;
    QString getFixtureVersion(int port, quint64 fixture) override;
    int getFixtureFootprint(int port, quint64 fixture) override;
    int getFixtureDimmingCurve(int port, quint64 fixture) override;
    bool setFixtureDimmingCurve(int port, quint64 fixture, int curve) override;
    QList<quint8> getFixtureStartupColors(int port, quint64 fixture) override;
    bool setFixtureStartupColors(int port, quint64 fixture, const QList<quint8> &colors) override;
    int getFixtureLEDChemistry(int port, quint64 fixture) override;
    int getPort() override;
    QString getFixturePropertyValue(int port, quint64 fixture, const QString &name) override;

    // Tests the pointer only: it opens nothing and does not ask whether the device still answers.
    bool connectDevice() const { return m_handle != nullptr; }
    bool disconnectDevice();
    bool closePort();
    bool purgeBuffer();
    // An RDM id has 48 bits with the manufacturer in the upper 16, so a non-zero manufacturer
    // lifts it above 0xFFFFFFFF. 0x100000000 passes; 0xFFFFFFFF and 0 do not.
    static bool isRDMSerialNumber(quint64 serial) { return serial > 0xFFFFFFFFull; }
    QString firmwareVersionString() const;
    bool sendData(quint8 label, const quint8 *data, int length);
    int receiveData(quint8 label, quint8 *buffer, int capacity, bool shortTimeout);
    void readSerialNumber();
    void readFirmwareVersion();
    bool checkTiming();
    bool timingRewritten() const { return m_timingRewritten; }
    RDMHelper *rdm() const { return m_rdm; }

public slots:
    bool sendBufferByPortIndex(int portIndex, unsigned int startCode, const uchar *buffer, int bufferLength) override;

private:
    bool closeSequence();
    // Both conditions are needed: a short serial number gives false even on an RDM-capable widget.
    // m_rdmCapable is inherited.
    bool useRDM(quint64 fixture) const { return m_rdmCapable && isRDMSerialNumber(fixture); }
    void switchIdentifyOffForAll();
    void dropLateReplies();

    FTDIEngine::Handle m_handle;
    FTDIEngine *m_engine;
    // receiveWidgetMessage() leaves a half-read message in the parser it is given, so a parser has
    // to outlive a single read for the next one to finish that message.
    WidgetMessageParser m_parser;
    quint8 m_parameters[5] = {0, 0, 21, 3, 40};
    bool m_haveParameters = false;
    bool m_timingRewritten = false;
};
