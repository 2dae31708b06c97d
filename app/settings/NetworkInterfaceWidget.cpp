#include "NetworkInterfaceWidget.h"

#include "DataSupply.h"
#include "DialogSeam.h"
#include "Light.h"
#include "MapModel.h"
#include "UserSettings.h"

#include "access/VexaReadInterface.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

struct NetworkInterfaceWidget::Form
{
    QLabel *pixmapLabel = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *secondaryInformationLabel = nullptr;
    QLabel *desciptionLabel = nullptr;
    QPushButton *discoverPushButton = nullptr;
    QToolButton *discoverMenuButton = nullptr;
    QPushButton *addDevicesButton = nullptr;
    QPushButton *loadMap = nullptr;
    QPushButton *saveMap = nullptr;
};

namespace {
const QString OFFLINE = QStringLiteral("Offline");
const QString USB_GROUP = QStringLiteral("USB Devices");
const QString DISCOVER_ETHERNET = QStringLiteral("Discover Ethernet devices");
const QString DISCOVER_USB = QStringLiteral("Discover USB devices");
const QString MAP_SUFFIX = QStringLiteral(".map");

QLabel *centredLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *wideButton(QWidget *parent, const char *name, int minimumWidth)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(minimumWidth, 30);
    button->setMaximumSize(QWIDGETSIZE_MAX, 30);
    return button;
}
} // namespace

NetworkInterfaceWidget::NetworkInterfaceWidget(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("NetworkInterfaceWidget"));
    const char *context = "NetworkInterfaceWidget";

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_form->pixmapLabel = centredLabel(this, "pixmapLabel");
    m_form->pixmapLabel->setPixmap(QPixmap(QStringLiteral(":/Resources/network-large.svg")));
    outer->addWidget(m_form->pixmapLabel);
    m_form->nameLabel = centredLabel(this, "nameLabel");
    m_form->nameLabel->setText(QCoreApplication::translate(context, "Lighting Network"));
    outer->addWidget(m_form->nameLabel);
    m_form->secondaryInformationLabel = centredLabel(this, "secondaryInformationLabel");
    outer->addWidget(m_form->secondaryInformationLabel);
    m_form->desciptionLabel = centredLabel(this, "desciptionLabel");
    m_form->desciptionLabel->setText(QCoreApplication::translate(
        context, "Discover and add devices on this network \n to configure and test lighting system\n"));
    outer->addWidget(m_form->desciptionLabel);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    auto *menuButtons = new QHBoxLayout();
    menuButtons->setObjectName(QStringLiteral("horizontalLayoutMenuButtons"));
    menuButtons->setSpacing(0);
    menuButtons->setSizeConstraint(QLayout::SetFixedSize);
    m_form->discoverPushButton = wideButton(this, "discoverPushButton", 200);
    menuButtons->addWidget(m_form->discoverPushButton);
    m_form->discoverMenuButton = new QToolButton(this);
    m_form->discoverMenuButton->setObjectName(QStringLiteral("discoverMenuButton"));
    m_form->discoverMenuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_form->discoverMenuButton->setFixedSize(30, 30);
    m_form->discoverMenuButton->setCursor(Qt::PointingHandCursor);
    m_form->discoverMenuButton->setFocusPolicy(Qt::StrongFocus);
    m_form->discoverMenuButton->setIcon(QIcon(QStringLiteral(":/Resources/dnarrow.png")));
    m_form->discoverMenuButton->setIconSize(QSize(12, 6));
    m_form->discoverMenuButton->setAutoRaise(false);
    menuButtons->addWidget(m_form->discoverMenuButton);
    buttons->addLayout(menuButtons);
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_form->addDevicesButton = wideButton(this, "addDevicesButton", 230);
    buttons->addWidget(m_form->addDevicesButton);
    outer->addLayout(buttons);

    auto *mapButtons = new QHBoxLayout();
    mapButtons->setObjectName(QStringLiteral("horizontalLayout_2"));
    const QMargins margins = mapButtons->contentsMargins();
    mapButtons->setContentsMargins(margins.left(), 20, margins.right(), margins.bottom());
    mapButtons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form->loadMap = wideButton(this, "loadMap", 150);
    m_form->loadMap->setText(QCoreApplication::translate(context, "Load Map"));
    mapButtons->addWidget(m_form->loadMap);
    mapButtons->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_form->saveMap = wideButton(this, "saveMap", 150);
    m_form->saveMap->setText(QCoreApplication::translate(context, "Save Map"));
    mapButtons->addWidget(m_form->saveMap);
    mapButtons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(mapButtons);

    QMetaObject::connectSlotsByName(this);

    m_form->discoverPushButton->setText(DISCOVER_ETHERNET);
    setUpActionMenu();
    connect(m_form->addDevicesButton, &QPushButton::clicked, this, [this] { emit signalAddDevice(m_network); });
    connect(VexaReadInterface::getInstance(), &VexaReadInterface::signalErrorNetwork, this,
            &NetworkInterfaceWidget::signalErrorNetwork);
}

NetworkInterfaceWidget::~NetworkInterfaceWidget() = default;

void NetworkInterfaceWidget::setUpActionMenu()
{
    m_menu = new QMenu(this);
    m_discoverAction = new QAction(DISCOVER_ETHERNET, this);
    m_discoverAllAction = new QAction(QStringLiteral("Discover all devices"), this);
    connect(m_discoverAction, &QAction::triggered, this, &NetworkInterfaceWidget::signalDiscoverHXU);
    connect(m_discoverAllAction, &QAction::triggered, this, &NetworkInterfaceWidget::signalDiscoverAndReadAll);
    m_menu->addAction(m_discoverAction);
    m_menu->addAction(m_discoverAllAction);
    m_form->discoverMenuButton->setMenu(m_menu);
    m_form->discoverMenuButton->setPopupMode(QToolButton::InstantPopup);
}

void NetworkInterfaceWidget::setNetworkInformation(NetworkInfo network)
{
    m_network = network;
    m_form->nameLabel->setText(network.adapterName);
    m_form->secondaryInformationLabel->setText(network.adapterAddress + QLatin1Char(' ') + network.subnet);
    m_form->addDevicesButton->setText(QStringLiteral("Add Ethernet devices"));
    if (isOfflineNetwork()) {
        m_form->discoverPushButton->setEnabled(false);
        m_form->discoverMenuButton->setEnabled(false);
        return;
    }
    const bool usb = network.adapterName == USB_GROUP && network.adapterAddress.isEmpty() && network.subnet.isEmpty();
    const QString discover = usb ? DISCOVER_USB : DISCOVER_ETHERNET;
    m_form->discoverPushButton->setText(discover);
    m_discoverAction->setText(discover);
    if (usb)
        m_form->addDevicesButton->setText(QStringLiteral("Add USB devices"));
    m_form->discoverPushButton->setEnabled(true);
    m_form->discoverMenuButton->setEnabled(true);
}

void NetworkInterfaceWidget::setSecondaryInformation(QString text)
{
    m_form->secondaryInformationLabel->setText(text);
}

void NetworkInterfaceWidget::setMapModel(MapModel *model)
{
    m_mapModel = model;
}

bool NetworkInterfaceWidget::isOfflineNetwork() const
{
    return m_network.adapterName.contains(OFFLINE, Qt::CaseInsensitive);
}

void NetworkInterfaceWidget::on_discoverPushButton_clicked()
{
    emit signalDiscoverHXU(true);
}

void NetworkInterfaceWidget::on_loadMap_clicked()
{
    const QString folder = UserSettings(nullptr).getDefaultDirectory();
    const QString path = DialogSeam::file({DialogSeam::FileDialog::OpenFile, this, QStringLiteral("Select a Map File"),
                                           folder, QStringLiteral("Map Files (*.map);;All Files (*.*)")});
    if (path.isEmpty())
        return;
    QDir::setCurrent(QFileInfo(path).absolutePath());
    if (!m_mapModel) {
        m_ownModel = std::make_unique<MapModel>();
        m_mapModel = m_ownModel.get();
    }
    const bool offline = isOfflineNetwork();
    if (offline) {
        // The offline network is replaced only by a file that loads: it is
        // read into a scratch model first.
        MapModel scratch;
        if (!scratch.loadFromFile(path, m_network)) {
            reportLoadFailure(path, scratch.lastError());
            return;
        }
        const QList<DataSupply *> supplies = m_mapModel->getDataSupplyOnNICByNetworkName(m_network.adapterName);
        for (DataSupply *supply : supplies)
            m_mapModel->deleteDataSupply(supply->uid(), true);
        emit signalClearModel(m_network.adapterName);
    }
    if (!m_mapModel->loadFromFile(path, m_network)) {
        reportLoadFailure(path, m_mapModel->lastError());
        return;
    }
    if (offline)
        emit signalUpdateMapName(m_network.adapterName, QFileInfo(path).fileName());
    reportLoaded(path);
}

namespace {
// The networks, quoted, of the supplies the model holds under these uids.
QString networksOf(const MapModel *model, const QList<quint64> &uids)
{
    QStringList networks;
    for (quint64 uid : uids) {
        const DataSupply *supply = model->getDataSupply(uid);
        const QString name = supply ? QLatin1Char('"') + supply->getNetworkAdapterName() + QLatin1Char('"') : QString();
        if (supply && !networks.contains(name))
            networks.append(name);
    }
    return networks.join(QStringLiteral(", "));
}
} // namespace

// What the load added, and what it did not add because the map already
// holds it: updated from the file where the map holds a file's entry, kept
// where it holds what a device reported (a reported fixture's cells too),
// with the file's other values listed; a cell its device does not report is
// not added.
void NetworkInterfaceWidget::reportLoaded(const QString &path)
{
    const MapModel::LoadReport report = m_mapModel->lastLoadReport();
    QString text = tr("Loaded %1 into \"%2\": data supplies added: %3, lights added: %4.")
                       .arg(QFileInfo(path).fileName(), m_network.adapterName)
                       .arg(report.suppliesAdded)
                       .arg(report.lightsAdded);
    auto where = [this](const QList<quint64> &uids) {
        const QString networks = networksOf(m_mapModel, uids);
        return networks.isEmpty() ? QString() : tr(" on %1").arg(networks);
    };
    if (!report.suppliesHeld.isEmpty() || report.lightsHeld > 0) {
        text += QLatin1Char('\n')
            + tr("Not added, because the map already holds them%1 (updated there from the file): "
                 "data supplies: %2, lights: %3.")
                  .arg(where(report.suppliesHeld))
                  .arg(report.suppliesHeld.size())
                  .arg(report.lightsHeld);
    }
    if (!report.suppliesKept.isEmpty() || report.lightsKept > 0) {
        text += QLatin1Char('\n')
            + tr("Not added, because the map already holds them%1 as read from the devices (kept): "
                 "data supplies: %2, lights: %3.")
                  .arg(where(report.suppliesKept))
                  .arg(report.suppliesKept.size())
                  .arg(report.lightsKept);
    }
    // Only what the map then lacks is a warning: every entry it already
    // held is there, updated or as its device reports it.
    const bool keptOut = report.lightsRefused > 0;
    if (keptOut) {
        text += QLatin1Char('\n')
            + tr("Not added, because their devices do not report them: lights: %1.").arg(report.lightsRefused);
    }
    if (!report.differences.isEmpty())
        text += QLatin1Char('\n')
            + tr("The file holds other values for %1 of them than the devices (see the details).")
                  .arg(report.differences.size());
    DialogSeam::message({keptOut ? QMessageBox::Warning : QMessageBox::Information, this, tr("Map Loaded"), text,
                         QMessageBox::Ok, QMessageBox::NoButton,
                         (report.differences + report.refused).join(QLatin1Char('\n'))});
}

void NetworkInterfaceWidget::reportLoadFailure(const QString &path, const QString &reason)
{
    qWarning().noquote() << QStringLiteral("Unable to load map file");
    DialogSeam::message({QMessageBox::Critical, this, QStringLiteral("Load Failed"),
                         QStringLiteral("Unable to load file ") + path + QStringLiteral(".\n") + reason,
                         QMessageBox::Ok, QMessageBox::NoButton});
}

void NetworkInterfaceWidget::on_saveMap_clicked()
{
    const QString folder = UserSettings(nullptr).getDefaultDirectory();
    const QString proposed = QDir(folder).filePath(QStringLiteral("LMS2_map.map"));
    QString path = DialogSeam::file({DialogSeam::FileDialog::SaveFile, this, QStringLiteral("Select a Map File"),
                                     proposed, QStringLiteral("Map Files (*.map)")});
    if (path.isEmpty())
        return;
    QDir::setCurrent(QFileInfo(path).absolutePath());
    if (!path.endsWith(MAP_SUFFIX))
        path.append(MAP_SUFFIX);

    bool saved = false;
    QString reason = tr("There is no map to save.");
    // Several networks chosen at once show none: there is no one network
    // whose map the file would hold.
    if (m_network.adapterName.isEmpty())
        reason = tr("No network is shown: choose one network in the device tree.");
    else if (m_mapModel) {
        QList<unsigned long long> supplyUids;
        QList<unsigned long long> lightUids;
        const QList<DataSupply *> supplies = m_mapModel->getDataSupplyOnNICByNetworkName(m_network.adapterName);
        for (DataSupply *supply : supplies) {
            supplyUids.append(supply->uid());
            const QList<Light *> lights = supply->getAllLights();
            for (Light *light : lights)
                lightUids.append(light->uid());
        }
        saved = m_mapModel->saveToFile(path, supplyUids, lightUids);
        reason = m_mapModel->lastError();
        // A file of groups alone holds no map of this network: said.
        if (saved && supplyUids.isEmpty())
            DialogSeam::message({QMessageBox::Warning, this, tr("Map Saved"),
                                 tr("Saved %1, but \"%2\" holds no devices: the file holds no data supplies "
                                    "and no lights.")
                                     .arg(path, m_network.adapterName),
                                 QMessageBox::Ok, QMessageBox::NoButton});
    }
    // Without a model there is nothing to write: reported like a failed write.
    if (!saved)
        DialogSeam::message({QMessageBox::Critical, this, QStringLiteral("Save Failed"),
                             QStringLiteral("Unable to save file ") + path + QStringLiteral(".\n") + reason,
                             QMessageBox::Ok, QMessageBox::NoButton});
}
