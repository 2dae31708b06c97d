#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QWidget>

class DataSupply;
class DmxMapChannelSpinBox;
class DmxMapScene;
class DmxMapView;
class MapModel;
class NetworkActivity;
class NotificationBanner;
class OutputPausedNotice;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

// The Test page: hand-set DMX values for the 512 channels of the ports
// selected in the device tree. The cells of a test-mode DMX map hold the
// values; after every change the page builds one 512-byte frame from the map
// and hands it to the light output, which sends it to the selected ports
// while this page is shown. While active the page pauses the device tasks on
// the supplies under test.
class TestPage : public QWidget
{
    Q_OBJECT

public:
    // One port under test: supply uid and zero-based port index.
    using Port = QPair<quint64, quint8>;

    static const QString NoOutputMessage;

    explicit TestPage(QWidget *parent = nullptr);
    ~TestPage() override;

    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;
    void initialize();
    void setActive(bool active);
    bool isActive() const;

    void showMessage(bool show);
    void setNotificationBanner(const QString &text, const QString &detail);

    // For tests and the renders.
    DmxMapScene *scene() const { return m_scene; }
    DmxMapView *mapView() const { return m_mapView; }
    QByteArray testFrame() const { return m_testFrame; }
    QSet<Port> selectedPorts() const { return m_selectedPorts; }
    bool channelsInitialized() const { return m_channelsInitialized; }
    NotificationBanner *notificationBanner() const { return m_notificationBanner; }
    // The light output is paused: the page says so.
    void setLightOutputPaused(bool paused);
    OutputPausedNotice *outputPausedNotice() const { return m_outputPausedNotice; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void handleSelectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                      const QList<QString> &networks);
    void handleChannelsComboBoxCurrentIndexChanged(int index);
    void handleChannelSpinBoxesChanged(int value);
    void handleDmxValueSliderValueChanged(int value);
    void handleDmxValueSpinBoxValueChanged(int value);
    void handleAllOnButtonClicked();
    void handleAllOffButtonClicked();
    void handleSendUpdate();
    void handleEnableResetButton(bool enable);
    void handleZoomComboBoxCurrentIndexChanged(int index);
    void doZoomIn();
    void doZoomOut();
    void doZoom100();
    void handleDmxOutputChanged();

signals:
    void signalAddressablePortChanged(quint64 supplyUid, const QList<quint8> &ports);
    void signalClearAddressableState();
    void signalPauseDeviceControl(const QList<QString> &addresses);
    void signalResumeDeviceControl(const QList<QString> &addresses = QList<QString>());
    void signalChannelSpinBoxChanged(quint32 position, quint32 value);
    void signalChannelWidthChanged(int width);
    void signalBrightnessChanged(double factor);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    // The channel selection, the position boxes in two rows and the reset row.
    void buildChannelRows();
    // Brightness, zoom and the select buttons below the map.
    void buildControlGrid();
    void setChannelSpinBoxesVisible(unsigned int position, bool visible);
    void setAllChannelSpinBoxesVisible(bool visible);
    void addPortsOf(const DataSupply *supply, QSet<Port> &ports) const;
    bool isKeypad(const DataSupply *supply) const;
    // Index of the zoom item matching the map's scale, or -1.
    int currentZoomItem() const;
    void focusMap();

    DmxMapScene *m_scene = nullptr;
    MapModel *m_mapModel = nullptr;
    NetworkActivity *m_networkActivity = nullptr;
    NotificationBanner *m_notificationBanner = nullptr;
    OutputPausedNotice *m_outputPausedNotice = nullptr;
    QByteArray m_testFrame;
    QMap<unsigned int, QPair<QLabel *, DmxMapChannelSpinBox *>> m_channelSpinBoxes;
    bool m_suppressOutput = false;
    QSet<Port> m_selectedPorts;
    bool m_channelsInitialized = false;
    bool m_active = false;

    // Form.
    QVBoxLayout *m_pageLayout = nullptr;
    QHBoxLayout *m_bannerLayout = nullptr;
    QLabel *m_channelsLabel = nullptr;
    QComboBox *m_channelsComboBox = nullptr;
    QPushButton *m_resetChannels = nullptr;
    DmxMapView *m_mapView = nullptr;
    QLabel *m_valueLabel = nullptr;
    QSlider *m_dmxValueSlider = nullptr;
    DmxMapChannelSpinBox *m_dmxValueSpinBox = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QComboBox *m_zoomComboBox = nullptr;
    QPushButton *m_allOnButton = nullptr;
    QPushButton *m_allOffButton = nullptr;
    QList<QLabel *> m_channelLabels;
    QList<DmxMapChannelSpinBox *> m_channelBoxes;
};
