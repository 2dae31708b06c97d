/*
 * Lets the user pick cells on a channel map and set their values, and sends the result as a test
 * frame to the light output. The controls emit signals that change the scene; the scene's own
 * changes come back through handleSendUpdate(), and handleDmxOutputChanged() then reads the whole
 * frame from the scene and forwards it. m_suppressOutput holds that step back during bulk changes.
 * Separately, handleSelectedDevicesChanged() turns the selected devices into a set of ports, which
 * decides whose device control is paused and whether the controls or a message show.
 */
#include "TestPage.h"


#include "DataSupply.h"
#include "DmxMapChannelSpinBox.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"
#include "Light.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NotificationBanner.h"
#include "OutputPausedNotice.h"
#include "dictionary/DeviceDictionary.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

const QString TestPage::NoOutputMessage = QStringLiteral("Selected item(s) have no output channels.");

namespace {
// Size of the buffer whose raw pointer goes to the scene's fillBuffer(), so it must cover all that
// the scene writes.
constexpr int FRAME_SIZE = 512;
// The word table below, the spin boxes and the entries of the channel chooser all depend on this
// number. Raising it without adding words would leave null pointers at the end of the table.
constexpr int POSITIONS = 12;
// Index of "100%" in the list that buildControlGrid() gives the zoom chooser; it must move with
// that list.
constexpr int ZOOM_100_INDEX = 2;

const char *const s_positionWords[POSITIONS] = {"One", "Two",   "Three", "Four",   "Five",  "Six",
                                                "Seven", "Eight", "Nine",  "Ten", "Eleven", "Twelve"};
} // namespace

TestPage::TestPage(QWidget *parent)
    : QWidget(parent)
{
    // Comes first: the scene needs the view, and the connections below need the widgets created
    // here.
    buildForm();
    m_scene = new DmxMapScene(true, this);
    m_mapView->setScene(m_scene);

    connect(this, &TestPage::signalChannelSpinBoxChanged, m_scene, &DmxMapScene::handleChannelOutputValueChanged);
    connect(this, &TestPage::signalChannelWidthChanged, m_scene, &DmxMapScene::handleChannelWidthChanged);
    connect(this, &TestPage::signalBrightnessChanged, m_scene, &DmxMapScene::handleBrightnessChanged);
    connect(m_mapView, &DmxMapView::mapViewResized, m_scene, &DmxMapScene::reflowAllItems);
    connect(m_channelsComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TestPage::handleChannelsComboBoxCurrentIndexChanged);
    connect(m_zoomComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TestPage::handleZoomComboBoxCurrentIndexChanged);
    connect(m_dmxValueSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &TestPage::handleDmxValueSpinBoxValueChanged);
    connect(m_dmxValueSlider, &QSlider::valueChanged, this, &TestPage::handleDmxValueSliderValueChanged);
    connect(m_allOnButton, &QPushButton::clicked, this, &TestPage::handleAllOnButtonClicked);
    connect(m_allOffButton, &QPushButton::clicked, this, &TestPage::handleAllOffButtonClicked);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &TestPage::handleSendUpdate);
    connect(m_scene, &DmxMapScene::signalEnableResetButton, this, &TestPage::handleEnableResetButton);
    connect(m_scene, &DmxMapScene::signalUpdateLightData, this, &TestPage::handleSendUpdate);
    connect(m_resetChannels, &QPushButton::clicked, m_scene, &DmxMapScene::handleResetAllChannelsClicked);

    // The frame as the map stands; it is not sent yet.
    m_testFrame = QByteArray(FRAME_SIZE, '\0');
    m_scene->fillBuffer(reinterpret_cast<unsigned char *>(m_testFrame.data()));

    m_channelsComboBox->installEventFilter(this);
    m_zoomComboBox->installEventFilter(this);

    // The chooser got its start index before it was connected, so the handler is called by hand to
    // give the scene its first scale.
    handleZoomComboBoxCurrentIndexChanged(m_zoomComboBox->currentIndex());

    for (int position = 0; position < POSITIONS; ++position) {
        DmxMapChannelSpinBox *box = m_channelBoxes.at(position);
        m_channelSpinBoxes.insert(unsigned(position), qMakePair(m_channelLabels.at(position), box));
        box->setChannel(unsigned(position));
        // Range and start value before the connection: the map already
        // starts with 255 for every position, so nothing needs sending.
        box->setRange(0, 255);
        box->setValue(255);
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &TestPage::handleChannelSpinBoxesChanged);
    }
    // The boxes stay hidden until a selection with ports arrives and showMessage(false) or the
    // chooser's handler reveals them.
    setAllChannelSpinBoxesVisible(false);

    m_dmxValueSlider->setValue(100);
    m_dmxValueSpinBox->setValue(100);
    // The scene switches this button on through signalEnableResetButton.
    m_resetChannels->setEnabled(false);

    m_networkActivity = NetworkActivity::getInstance();

    // A child of the page but not yet in a layout; setNotificationBanner() of this page puts it
    // there on its first call.
    m_notificationBanner = new NotificationBanner(this);
    m_notificationBanner->hide();
    m_notificationBanner->setNotificationBanner(NoOutputMessage, QString());
}

TestPage::~TestPage()
{
    // The scene deselects its cells as it goes; nothing of that reaches the
    // page or the light output any more.
    disconnect(m_scene, nullptr, this, nullptr);
    // The view lets go of the scene before it is deleted. Deleting it here, and not leaving it to
    // QObject's clean-up of children, makes it go while the page's members still exist.
    m_mapView->setScene(nullptr);
    delete m_scene;
    m_scene = nullptr;
}

void TestPage::buildForm()
{
    setObjectName(QStringLiteral("TestPage"));
    // Items appear in the order they are added: banner, paused notice, channel rows, map,
    // controls.
    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_pageLayout->setContentsMargins(12, 12, 12, 12);
    m_pageLayout->setSpacing(8);

    m_bannerLayout = new QHBoxLayout();
    m_bannerLayout->setObjectName(QStringLiteral("horizontalLayoutNotificationBanner"));
    m_bannerLayout->setAlignment(Qt::AlignTop);
    m_pageLayout->addLayout(m_bannerLayout);
    m_outputPausedNotice = new OutputPausedNotice(this);
    m_pageLayout->addWidget(m_outputPausedNotice);

    buildChannelRows();

    m_mapView = new DmxMapView(this);
    m_mapView->setObjectName(QStringLiteral("m_mapView"));
    // The stretch of 1 gives the map the height that the other rows leave over.
    m_pageLayout->addWidget(m_mapView, 1);

    buildControlGrid();
}

void TestPage::buildChannelRows()
{
    auto makeRow = [](const char *name) {
        auto *row = new QHBoxLayout();
        row->setObjectName(QString::fromLatin1(name));
        row->setSpacing(6);
        return row;
    };
    QHBoxLayout *firstRow = makeRow("horizontalLayout");
    QHBoxLayout *secondRow = makeRow("horizontalLayout_3");
    QHBoxLayout *resetRow = makeRow("horizontalLayout_4");

    m_channelsLabel = new QLabel(QStringLiteral("Select:"), this);
    m_channelsLabel->setObjectName(QStringLiteral("m_channelsLabel"));
    m_channelsComboBox = new QComboBox(this);
    m_channelsComboBox->setObjectName(QStringLiteral("m_channelsComboBox"));
    m_channelsComboBox->setView(new QListView(m_channelsComboBox));
    // The index carries the meaning: entry i stands for a width of i + 1 channels. Index 0 is
    // single channels and index 11 is "12 Channel Fixtures", and the change handler relies on
    // this.
    m_channelsComboBox->addItem(QStringLiteral("Individual Channels"));
    for (int width = 2; width <= POSITIONS; ++width)
        m_channelsComboBox->addItem(QStringLiteral("%1 Channel Fixtures").arg(width));
    m_channelsComboBox->setCurrentIndex(0);
    firstRow->addWidget(m_channelsLabel);
    firstRow->addWidget(m_channelsComboBox);

    for (int position = 0; position < POSITIONS; ++position) {
        // Every label ends in a blank except the sixth.
        const QString text = position == 5 ? QStringLiteral("6:") : QStringLiteral("%1: ").arg(position + 1);
        auto *label = new QLabel(text, this);
        // The names use words, not digits: position 0 becomes "m_channelOneLabel" and position 11
        // "m_channelTwelveLabel".
        label->setObjectName(QStringLiteral("m_channel%1Label").arg(QLatin1String(s_positionWords[position])));
        auto *box = new DmxMapChannelSpinBox(this);
        box->setObjectName(QStringLiteral("m_channel%1SpinBox").arg(QLatin1String(s_positionWords[position])));
        box->setMinimumWidth(56);
        // Positions 0 to 5 share the first row with the chooser; 6 to 11 go to the second.
        QHBoxLayout *row = position < 6 ? firstRow : secondRow;
        row->addWidget(label);
        row->addWidget(box);
        // Both lists grow in step, so index and position agree; the constructor pairs label and
        // box by that index.
        m_channelLabels.append(label);
        m_channelBoxes.append(box);
    }
    firstRow->addStretch();
    secondRow->addStretch();
    m_pageLayout->addLayout(firstRow);
    m_pageLayout->addLayout(secondRow);

    m_resetChannels = new QPushButton(QStringLiteral("Reset All Modified Channels"), this);
    m_resetChannels->setObjectName(QStringLiteral("m_resetChannels"));
    resetRow->addWidget(m_resetChannels);
    resetRow->addStretch();
    m_pageLayout->addLayout(resetRow);
}

void TestPage::buildControlGrid()
{
    auto *grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(8);
    m_valueLabel = new QLabel(QStringLiteral("Brightness: "), this);
    m_valueLabel->setObjectName(QStringLiteral("m_valueLabel"));
    m_dmxValueSlider = new QSlider(Qt::Horizontal, this);
    m_dmxValueSlider->setObjectName(QStringLiteral("m_dmxValueSlider"));
    m_dmxValueSlider->setRange(0, 100);
    m_dmxValueSlider->setValue(100);
    // Dragging the slider does not take the keyboard focus, which the map needs for the zoom keys.
    m_dmxValueSlider->setFocusPolicy(Qt::NoFocus);
    m_dmxValueSpinBox = new DmxMapChannelSpinBox(this);
    m_dmxValueSpinBox->setObjectName(QStringLiteral("m_dmxValueSpinBox"));
    m_dmxValueSpinBox->setRange(0, 100);
    m_dmxValueSpinBox->setValue(100);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    grid->addWidget(m_valueLabel, 0, 1);
    grid->addWidget(m_dmxValueSlider, 0, 2, 1, 3);
    grid->addWidget(m_dmxValueSpinBox, 0, 5);

    m_zoomLabel = new QLabel(QStringLiteral("Zoom:"), this);
    m_zoomLabel->setObjectName(QStringLiteral("m_zoomLabel"));
    m_zoomComboBox = new QComboBox(this);
    m_zoomComboBox->setObjectName(QStringLiteral("m_zoomComboBox"));
    m_zoomComboBox->setView(new QListView(m_zoomComboBox));
    // The scale is parsed from these texts, so each must stay a whole number followed by a percent
    // sign.
    m_zoomComboBox->addItems({QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                              QStringLiteral("150%"), QStringLiteral("200%")});
    m_zoomComboBox->setCurrentIndex(ZOOM_100_INDEX);
    m_allOnButton = new QPushButton(QStringLiteral("Select All"), this);
    m_allOnButton->setObjectName(QStringLiteral("m_allOnButton"));
    m_allOffButton = new QPushButton(QStringLiteral("Select None"), this);
    m_allOffButton->setObjectName(QStringLiteral("m_allOffButton"));
    grid->addWidget(m_zoomLabel, 1, 0);
    grid->addWidget(m_zoomComboBox, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addWidget(m_allOnButton, 1, 3);
    grid->addWidget(m_allOffButton, 1, 4);
    m_pageLayout->addLayout(grid);

    setTabOrder(m_zoomComboBox, m_dmxValueSpinBox);
}

void TestPage::setMapModel(MapModel *model)
{
    // The page does not take ownership. Setting a model leaves the selected ports as they are; it
    // is consulted at the next selection change or activation. Without a model a selection change
    // yields no ports.
    m_mapModel = model;
}

MapModel *TestPage::getMapModel() const
{
    return m_mapModel;
}

bool TestPage::isActive() const
{
    return m_active;
}

// ------------------------------------------------------------ controls

void TestPage::setChannelSpinBoxesVisible(unsigned int position, bool visible)
{
    // A position without an entry, or with a missing label or box, is ignored.
    const auto entry = m_channelSpinBoxes.constFind(position);
    if (entry == m_channelSpinBoxes.constEnd() || !entry->first || !entry->second)
        return;
    entry->first->setVisible(visible);
    entry->second->setVisible(visible);
}

void TestPage::setAllChannelSpinBoxesVisible(bool visible)
{
    for (unsigned int position = 0; position < POSITIONS; ++position)
        setChannelSpinBoxesVisible(position, visible);
}

void TestPage::focusMap()
{
    m_mapView->setFocus();
}

void TestPage::handleChannelsComboBoxCurrentIndexChanged(int index)
{
    // Shows the boxes up to the chosen width and hides the rest: index 3 shows positions 0 to 3
    // and emits a width of 4. The brightness follows the width, so the scene has both even when
    // this is called by hand for the first selection.
    for (unsigned int position = 0; position < POSITIONS; ++position)
        setChannelSpinBoxesVisible(position, int(position) <= index);
    emit signalChannelWidthChanged(index + 1);
    emit signalBrightnessChanged(m_dmxValueSlider->value() / 100.0);
    focusMap();
}

void TestPage::handleChannelSpinBoxesChanged(int value)
{
    // One slot serves all the boxes, so sender() tells which position changed. The signal goes out
    // before the frame is built, because the frame is read back from the scene and must already
    // hold the new value.
    if (auto *box = qobject_cast<DmxMapChannelSpinBox *>(sender()))
        emit signalChannelSpinBoxChanged(quint32(box->getChannel()), quint32(value));
    if (!m_suppressOutput)
        handleDmxOutputChanged();
}

void TestPage::handleDmxValueSliderValueChanged(int value)
{
    {
        // Without the blocker the spin box would report the copied value to its own handler, and
        // one slider step would send the brightness and the frame twice.
        const QSignalBlocker blocker(m_dmxValueSpinBox);
        m_dmxValueSpinBox->setValue(value);
    }
    // The controls run from 0 to 100 and the scene gets a factor: 75 becomes 0.75.
    emit signalBrightnessChanged(value / 100.0);
    if (!m_suppressOutput)
        handleDmxOutputChanged();
    focusMap();
}

void TestPage::handleDmxValueSpinBoxValueChanged(int value)
{
    {
        // Mirrors the slider's handler, but leaves the focus alone: moving it to the map here
        // would interrupt typing after the first digit.
        const QSignalBlocker blocker(m_dmxValueSlider);
        m_dmxValueSlider->setValue(value);
    }
    emit signalBrightnessChanged(value / 100.0);
    if (!m_suppressOutput)
        handleDmxOutputChanged();
}

void TestPage::handleAllOnButtonClicked()
{
    // Selecting cells makes the scene report changes, each of which would send a frame. The flag
    // holds these back, and the call after it is cleared sends one frame with the final state.
    m_suppressOutput = true;
    m_scene->setSelectedAllBaseChannels(true);
    m_suppressOutput = false;
    handleDmxOutputChanged();
    focusMap();
}

void TestPage::handleAllOffButtonClicked()
{
    // Held back as in handleAllOnButtonClicked(), so clearing the selection also ends in a single
    // frame.
    m_suppressOutput = true;
    m_scene->setSelectedAllBaseChannels(false);
    m_suppressOutput = false;
    handleDmxOutputChanged();
    focusMap();
}

void TestPage::handleSendUpdate()
{
    // Entry for the scene's own reports, both selection and data changes. The bulk operations rely
    // on this check.
    if (!m_suppressOutput)
        handleDmxOutputChanged();
}

void TestPage::handleEnableResetButton(bool enable)
{
    // Enabling comes before setFocus(), as a disabled button cannot take the focus.
    m_resetChannels->setEnabled(enable);
    if (enable)
        m_resetChannels->setFocus();
    else
        m_resetChannels->clearFocus();
}

void TestPage::handleDmxOutputChanged()
{
    // The scene writes through a raw pointer, so the full size is ensured first. data() detaches a
    // shared array, so a frame handed out earlier keeps its bytes while this one is refilled.
    m_testFrame.resize(FRAME_SIZE);
    m_scene->fillBuffer(reinterpret_cast<unsigned char *>(m_testFrame.data()));
    if (m_networkActivity)
        emit m_networkActivity->forwardFrameDataForLightOutput(QByteArray(m_testFrame));
}

// ---------------------------------------------------------------- zoom

void TestPage::handleZoomComboBoxCurrentIndexChanged(int index)
{
    // Turns the entry's text into a factor: "150%" loses its sign, parses as 150 and gives 1.5.
    QString text = m_zoomComboBox->itemText(index);
    text.remove(QLatin1Char('%'));
    const float percent = text.toFloat();
    const float factor = percent / 100.0f;
    m_scene->setScale(double(factor));
    focusMap();
}

int TestPage::currentZoomItem() const
{
    // Finds the entry that matches the scene's scale by an exact comparison. This works for the
    // present list because 0.5, 0.75, 1, 1.5 and 2 have exact float values. A step such as 110%
    // would not match, since 1.1 rounds differently as float and as double.
    for (int i = 0; i < m_zoomComboBox->count(); ++i) {
        QString text = m_zoomComboBox->itemText(i);
        text.remove(QLatin1Char('%'));
        bool ok = false;
        int value = text.toInt(&ok);
        if (!ok)
            value = 0;
        if (value / 100.0 == m_scene->scale())
            return i;
    }
    // No entry has this scale; doZoomIn() and doZoomOut() then do nothing.
    return -1;
}

void TestPage::doZoomIn()
{
    // Steps from the scene's scale and moves the chooser, whose change signal applies the new
    // scale. At the last entry qMin keeps the index, so nothing is emitted.
    const int item = currentZoomItem();
    if (item >= 0)
        m_zoomComboBox->setCurrentIndex(qMin(item + 1, m_zoomComboBox->count() - 1));
}

void TestPage::doZoomOut()
{
    // The counterpart of doZoomIn(); qMax stops at the first entry.
    const int item = currentZoomItem();
    if (item >= 0)
        m_zoomComboBox->setCurrentIndex(qMax(item - 1, 0));
}

void TestPage::doZoom100()
{
    // Searches by text and not by the scene's scale, so it also works when currentZoomItem() finds
    // no match.
    for (int i = 0; i < m_zoomComboBox->count(); ++i) {
        QString text = m_zoomComboBox->itemText(i);
        text.remove(QLatin1Char('%'));
        if (text.toInt() == 100) {
            m_zoomComboBox->setCurrentIndex(i);
            return;
        }
    }
}

// -------------------------------------------------------------- events

void TestPage::keyPressEvent(QKeyEvent *event)
{
    // The zoom keys work only while the map's scene has the focus.
    if (!m_scene->hasFocus())
        return;
    // A mask test, so Ctrl with Shift passes too. That matters because on many keyboards plus and
    // underscore are typed with Shift; equal and underscore are accepted so that either form of
    // the key zooms.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            doZoomIn();
            return;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            doZoomOut();
            return;
        case Qt::Key_0:
            doZoom100();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

void TestPage::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // A press that reaches the page itself, such as one on the space between controls, returns the
    // focus to the map.
    focusMap();
}

bool TestPage::eventFilter(QObject *watched, QEvent *event)
{
    // Swallows the wheel over the two choosers, so scrolling across them cannot change the fixture
    // width or the zoom by accident.
    if (event->type() == QEvent::Wheel && (watched == m_channelsComboBox || watched == m_zoomComboBox))
        return true;
    return QWidget::eventFilter(watched, event);
}

// ----------------------------------------------------------- selection

bool TestPage::isKeypad(const DataSupply *supply) const
{
    bool ok = false;
    // The serial is read as hexadecimal, so "1A2B" gives 6699. Text that does not parse, or a
    // value beyond 32 bits, is looked up as serial 0.
    quint64 serial = supply->getSerialNumberString().toULongLong(&ok, 16);
    if (!ok || serial > 0xFFFFFFFFull)
        serial = 0;
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    return dictionary->isKeypad(dictionary->getDeviceType(serial));
}

void TestPage::addPortsOf(const DataSupply *supply, QSet<Port> &ports) const
{
    // Port numbers count from 1 here but from 0 in the set: port 1 is stored as 0. They must be at
    // least 1, or the quint8 would wrap. handleSelectedDevicesChanged() adds the 1 back when it
    // announces ports.
    const int count = supply->getPortCount();
    for (int i = 0; i < count; ++i)
        ports.insert(Port(supply->uid(), quint8(supply->getPortNumber(i) - 1)));
}

void TestPage::handleSelectedDevicesChanged(const QList<quint64> &fixtures, const QList<QPair<quint64, int>> &supplies,
                                            const QList<QString> &networks)
{
    // Collected as a set, so a port reached through its network, its supply and a fixture counts
    // once.
    QSet<Port> ports;
    if (m_mapModel) {
        for (const QString &network : networks) {
            for (const DataSupply *supply : m_mapModel->getDataSupplyOnNIC(network)) {
                if (!isKeypad(supply))
                    addPortsOf(supply, ports);
            }
        }
        for (const QPair<quint64, int> &entry : supplies) {
            // A second value of -1 stands for the whole supply, which is skipped if it is a
            // keypad. Any other value is a single port, already counted from 0, and is added
            // without the keypad check.
            if (entry.second == -1) {
                const DataSupply *supply = m_mapModel->getDataSupply(entry.first);
                if (supply && !isKeypad(supply))
                    addPortsOf(supply, ports);
            } else {
                ports.insert(Port(entry.first, quint8(entry.second)));
            }
        }
        // Fixtures contribute the port they hang on; a uid the model does not know is passed over.
        for (quint64 uid : fixtures) {
            if (const Light *light = m_mapModel->getLight(uid))
                ports.insert(Port(light->DataSupplyUID(), light->portNumber()));
        }
    }

    // Ports of the old selection that are gone from the new one. m_selectedPorts must still hold
    // the old set here.
    const QSet<Port> removed = m_selectedPorts - ports;
    // Addresses of all supplies now selected, not just the newly added ones, each listed once.
    QList<QString> pause;
    for (const Port &port : ports) {
        const DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(port.first) : nullptr;
        if (supply && !pause.contains(supply->getIPAddress()))
            pause.append(supply->getIPAddress());
    }
    QList<QString> resume;
    for (const Port &port : removed) {
        const DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(port.first) : nullptr;
        if (!supply)
            continue;
        const QString address = supply->getIPAddress();
        // Control is paused per address, not per port. If ports 0 and 1 of a supply were selected
        // and only 1 remains, port 0 counts as removed, yet the address is still in use and must
        // not be resumed.
        if (!resume.contains(address) && !pause.contains(address))
            resume.append(address);
    }
    // An inactive page emits neither signal but still records the selection below, so
    // setActive(true) can pause its addresses later.
    if (!resume.isEmpty() && m_active)
        emit signalResumeDeviceControl(resume);
    if (!pause.isEmpty() && m_active)
        emit signalPauseDeviceControl(pause);

    m_selectedPorts = ports;

    if (m_active) {
        // The old state is cleared before the new ports are announced, one signal per supply.
        // Ports 0 and 2 of a supply go out together as 1 and 3, in no fixed order because they
        // come from a set.
        emit signalClearAddressableState();
        QHash<quint64, QList<quint8>> bySupply;
        for (const Port &port : qAsConst(m_selectedPorts))
            bySupply[port.first].append(quint8(port.second + 1));
        for (auto it = bySupply.cbegin(); it != bySupply.cend(); ++it)
            emit signalAddressablePortChanged(it.key(), it.value());
    }

    handleDmxOutputChanged();

    if (!m_selectedPorts.isEmpty()) {
        showMessage(false);
        // The chooser's start index never caused a change signal, so the first selection with
        // ports runs its handler by hand to give the scene width and brightness. The flag is
        // shared with initialize(), so this happens once.
        if (!m_channelsInitialized) {
            handleChannelsComboBoxCurrentIndexChanged(m_channelsComboBox->currentIndex());
            m_channelsInitialized = true;
        }
    } else {
        // With no ports left, the cells are deselected under the flag, one frame reflects that,
        // and the message replaces the controls.
        m_suppressOutput = true;
        m_scene->setSelectedAllBaseChannels(false);
        m_suppressOutput = false;
        handleDmxOutputChanged();
        focusMap();
        showMessage(true);
    }
}

void TestPage::setActive(bool active)
{
    // Going inactive just clears the flag; later selection changes then emit no pause, resume or
    // port signals. Going active pauses the supplies of the selection recorded so far.
    m_active = active;
    if (!active)
        return;
    QList<QString> addresses;
    for (const Port &port : qAsConst(m_selectedPorts)) {
        const DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(port.first) : nullptr;
        if (supply)
            addresses.append(supply->getIPAddress());
    }
    // An empty list would pause the device tasks on every address.
    if (!addresses.isEmpty())
        emit signalPauseDeviceControl(addresses);
}

void TestPage::initialize()
{
    // Does nothing before a selection with ports exists, or once handleSelectedDevicesChanged()
    // has already done this step.
    if (m_channelsInitialized || m_selectedPorts.isEmpty())
        return;
    handleChannelsComboBoxCurrentIndexChanged(m_channelsComboBox->currentIndex());
    m_channelsInitialized = true;
}

void TestPage::setNotificationBanner(const QString &text, const QString &detail)
{
    // indexOf() is negative until the banner is in the layout, so it is added on the first call
    // and not again.
    if (m_bannerLayout->indexOf(m_notificationBanner) < 0)
        m_bannerLayout->addWidget(m_notificationBanner);
    m_notificationBanner->setNotificationBanner(text, detail);
}

void TestPage::showMessage(bool show)
{
    setNotificationBanner(NoOutputMessage, QString());
    m_notificationBanner->setVisible(show);
    // Controls and message exclude each other. The channel boxes are not in this list because how
    // many of them show depends on the chooser.
    const QList<QWidget *> controls = {m_mapView,       m_allOffButton,   m_allOnButton,     m_channelsComboBox,
                                       m_channelsLabel, m_dmxValueSlider, m_dmxValueSpinBox, m_valueLabel,
                                       m_zoomComboBox,  m_zoomLabel,      m_resetChannels};
    for (QWidget *control : controls)
        control->setVisible(!show);
    if (show) {
        setAllChannelSpinBoxesVisible(false);
        return;
    }
    // Brings back just the boxes of the chosen width: index 3 reveals positions 0 to 3. The others
    // were hidden earlier and stay so.
    const int index = m_channelsComboBox->currentIndex();
    for (int position = 0; position <= index && position < POSITIONS; ++position)
        setChannelSpinBoxesVisible(unsigned(position), true);
}

void TestPage::setLightOutputPaused(bool paused)
{
    // Changes the notice alone; handleDmxOutputChanged() does not consult this state.
    m_outputPausedNotice->setPaused(paused);
}
