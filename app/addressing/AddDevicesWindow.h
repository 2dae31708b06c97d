#pragma once

#include "Geometry.h"
#include "NetworkInfo.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class DataSupply;
class DeviceDictionary;
class DevicePropertyLists;
class MapModel;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The form that creates supplies (supply mode) or the fixtures of one supply
// port (fixture mode) by hand, with consecutive serial numbers and addresses.
// Its host shows it, gives it the mode by setData and owns the Add and
// Cancel buttons: signalEnableAddButton says whether Add may be pressed.
class AddDevicesWindow : public QWidget
{
    Q_OBJECT

public:
    static const QList<int> SUPPLY_DEVICE_TYPES;
    static const QList<int> FIXTURE_DEVICE_TYPES;

    AddDevicesWindow(MapModel *mapModel, QWidget *parent = nullptr);
    ~AddDevicesWindow() override;

    void setMapModel(MapModel *mapModel);
    void setData(NetworkInfo info, DataSupply *dataSupply);
    void clear();

    bool isFixtureMode() const { return m_fixtureMode; }
    quint64 serialNumber() const { return m_serialNumber; }
    QStringList supplyTypeList() const { return m_supplyTypeList; }
    QStringList fixtureTypeList() const { return m_fixtureTypeList; }

signals:
    void signalEnableAddButton(bool enable);

public slots:
    void handleAddButtonClicked();

private slots:
    void handleTypeButtonClicked(bool isChecked);
    void handleSerialChanged(QString text);
    void handleDeviceTypeChanged(QString text);
    void handleNumberOfDevicesChanged(int);
    void validateIPAddress(QString text);

private:
    struct Form;

    void initializeTypeLists();
    bool hasLedChemistry(const QString &name, quint64 serialNumber) const;
    static unsigned getLedChemistryFromChannelCount(int channelCount);
    bool addDataSupply(const QString &name, quint64 serialNumber, quint32 ipAddress, int portCount);
    bool addFixture(const QString &name, quint64 serialNumber, int dmxAddress, int port, int channelCount,
                    const Geometry &position);
    Geometry startPosition() const;

    std::unique_ptr<Form> ui;
    MapModel *m_mapModel;
    DeviceDictionary *m_deviceDictionary;
    std::unique_ptr<DevicePropertyLists> m_propertyLists;
    quint64 m_serialNumber = 0;
    NetworkInfo m_networkInfo;
    bool m_fixtureMode = false;
    QPointer<DataSupply> m_dataSupply;
    QStringList m_supplyTypeList;
    QStringList m_fixtureTypeList;
};
