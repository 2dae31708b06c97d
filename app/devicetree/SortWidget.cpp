#include "SortWidget.h"

#include "DeviceItem.h"
#include "DeviceSortFilterProxyModel.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>

namespace {
using Proxy = DeviceSortFilterProxyModel;
}

SortWidget::SortWidget(QWidget *parent)
    : QWidget(parent)
    , m_ethernetSortName(QStringLiteral("IP Address"))
    , m_fixtureSortName(QStringLiteral("DMX"))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SortWidget"));
    resize(396, 24);
    setMinimumHeight(24);
    setMaximumHeight(24);
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(5, 0, 6, 0);
    m_sortOrder = new QCheckBox(this);
    m_sortOrder->setObjectName(QStringLiteral("checkBoxSortOrder"));
    m_sortOrder->setFixedSize(16, 16);
    m_sortOrder->setChecked(true);
    m_sortOrder->setToolTip(QStringLiteral("Sort Ascending"));
    layout->addWidget(m_sortOrder);
    layout->addItem(new QSpacerItem(11, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_sortButton = new QPushButton(this);
    m_sortButton->setObjectName(QStringLiteral("pushButtonSortMenu"));
    m_sortButton->setMinimumSize(250, 24);
    m_sortButton->setMaximumHeight(24);
    m_sortButton->setBaseSize(100, 0);
    m_sortButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(m_sortButton);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_results = new QLabel(this);
    m_results->setObjectName(QStringLiteral("labelResults"));
    layout->addWidget(m_results);

    m_menu = new QMenu(this);
    m_menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    m_ethernetMenu = m_menu->addMenu(QStringLiteral("Ethernet"));
    m_fixturesMenu = m_menu->addMenu(QStringLiteral("Fixtures"));
    m_ethernetMenu->setWindowFlag(Qt::NoDropShadowWindowHint);
    m_fixturesMenu->setWindowFlag(Qt::NoDropShadowWindowHint);
    auto addAction = [this](QMenu *menu, const QString &text, void (SortWidget::*slot)()) {
        auto *action = new QAction(text, this);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, slot);
    };
    addAction(m_ethernetMenu, QStringLiteral("IP Address"), &SortWidget::onSortEthernetIPAddress);
    addAction(m_ethernetMenu, QStringLiteral("Name"), &SortWidget::onSortEthernetName);
    addAction(m_ethernetMenu, QStringLiteral("Serial"), &SortWidget::onSortEthernetSerial);
    addAction(m_ethernetMenu, QStringLiteral("Type"), &SortWidget::onSortEthernetType);
    addAction(m_fixturesMenu, QStringLiteral("DMX"), &SortWidget::onSortFixturesDMX);
    addAction(m_fixturesMenu, QStringLiteral("Serial"), &SortWidget::onSortFixturesSerial);
    addAction(m_fixturesMenu, QStringLiteral("Name/Type"), &SortWidget::onSortFixturesNameType);
    addAction(m_fixturesMenu, QStringLiteral("Location"), &SortWidget::onSortFixturesLocation);
    m_sortButton->setMenu(m_menu);
    setSortButtonText();

    connect(m_sortOrder, &QCheckBox::toggled, this, &SortWidget::onSortOrderChanged);
}

SortWidget::~SortWidget() = default;

void SortWidget::setSortButtonText()
{
    m_sortButton->setText(QStringLiteral("Sort by") + QLatin1Char(' ') + m_ethernetSortName + QStringLiteral(", ")
                          + m_fixtureSortName);
    m_ethernetMenu->setTitle(QStringLiteral("Ethernet") + QStringLiteral(" (") + m_ethernetSortName + QLatin1Char(')'));
    m_fixturesMenu->setTitle(QStringLiteral("Fixtures") + QStringLiteral(" (") + m_fixtureSortName + QLatin1Char(')'));
}

void SortWidget::chooseEthernet(int role, const QString &name)
{
    emit signalSortRoleChanged(DeviceItem::DATA_SUPPLY, role);
    m_ethernetSortName = name;
    setSortButtonText();
}

void SortWidget::chooseFixtures(int role, const QString &name)
{
    emit signalSortRoleChanged(DeviceItem::FIXTURE, role);
    m_fixtureSortName = name;
    setSortButtonText();
}

void SortWidget::onSortEthernetIPAddress()
{
    chooseEthernet(Proxy::SortByIPAddress, QStringLiteral("IP Address"));
}

void SortWidget::onSortEthernetName()
{
    chooseEthernet(Proxy::SortByName, QStringLiteral("Name"));
}

void SortWidget::onSortEthernetSerial()
{
    chooseEthernet(Proxy::SortBySerial, QStringLiteral("Serial"));
}

void SortWidget::onSortEthernetType()
{
    chooseEthernet(Proxy::SortByType, QStringLiteral("Type"));
}

void SortWidget::onSortFixturesDMX()
{
    chooseFixtures(Proxy::SortByDMX, QStringLiteral("DMX"));
}

void SortWidget::onSortFixturesSerial()
{
    chooseFixtures(Proxy::SortBySerial, QStringLiteral("Serial"));
}

void SortWidget::onSortFixturesNameType()
{
    chooseFixtures(Proxy::SortByName, QStringLiteral("Name/Type"));
}

void SortWidget::onSortFixturesLocation()
{
    chooseFixtures(Proxy::SortByLocation, QStringLiteral("Location"));
}

void SortWidget::setSortRoles(int ethernetRole, int fixtureRole)
{
    switch (ethernetRole) {
    case Proxy::SortByIPAddress:
        m_ethernetSortName = QStringLiteral("IP Address");
        break;
    case Proxy::SortBySerial:
        m_ethernetSortName = QStringLiteral("Serial");
        break;
    case Proxy::SortByType:
        m_ethernetSortName = QStringLiteral("Type");
        break;
    case Proxy::SortByName:
        m_ethernetSortName = QStringLiteral("Name");
        break;
    default:
        break;
    }
    emit signalSortRoleChanged(DeviceItem::DATA_SUPPLY, ethernetRole);
    switch (fixtureRole) {
    case Proxy::SortByDMX:
        m_fixtureSortName = QStringLiteral("DMX");
        break;
    case Proxy::SortBySerial:
        m_fixtureSortName = QStringLiteral("Serial");
        break;
    case Proxy::SortByName:
        m_fixtureSortName = QStringLiteral("Name/Type");
        break;
    case Proxy::SortByLocation:
        m_fixtureSortName = QStringLiteral("Location");
        break;
    default:
        break;
    }
    emit signalSortRoleChanged(DeviceItem::FIXTURE, fixtureRole);
    setSortButtonText();
}

void SortWidget::onSortOrderChanged(bool ascending)
{
    m_sortOrder->setToolTip(ascending ? QStringLiteral("Sort Ascending") : QStringLiteral("Sort Descending"));
    emit signalSortOrderChanged(ascending);
}

void SortWidget::setSortOrder(bool ascending)
{
    m_sortOrder->setChecked(ascending);
}

bool SortWidget::sortAscending() const
{
    return m_sortOrder->isChecked();
}

void SortWidget::setResults(int count)
{
    if (count == -1)
        m_results->clear();
    else if (count == 0)
        m_results->setText(QStringLiteral("No results"));
    else
        m_results->setText(
            QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("result") : QStringLiteral("results")));
}

void SortWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
