/*
 * Builds a fixed-width dock panel around a filtered tree and turns input on it into selections,
 * expansion, menu choices and a result count. The view works in proxy indexes while data is
 * written to the source model, so methods map between the two before they call setData. Search
 * text and filter rows alter the proxy, and its change signals lead to one delayed recount instead
 * of a count per signal. Clicks are only recorded by the delegate's slots; the menu opens in a
 * separate call that reads the recorded row and position. Construction depends on its order: form
 * first, then models, then the connections that need both.
 */
#include "DeviceManagementWidget.h"

#include "ActivityMonitorModel.h"
#include "ActivityMonitorViewDelegate.h"
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceModel.h"
#include "DeviceSortFilterProxyModel.h"
#include "DeviceTreeViewDelegate.h"
#include "FilterWidget.h"
#include "Light.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "SearchWidget.h"
#include "SortWidget.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The no-supply marker of the Address page: the 32-bit all-ones value.
constexpr quint64 kNoSupply = 0xFFFFFFFFu;
// Depth limit of walkShownRows: networks are level 0, supplies 1, ports 2 and fixtures 3. A row at
// level 3 is visited but its children are not, since 3 + 1 is no longer below 4.
constexpr int kTreeLevels = 4;
} // namespace

// The form has to exist before anything else here, because the rest configures the trees and bars
// that buildForm creates. The models and the proxy follow, and initializeSortSearchFilter comes
// last as it connects to the proxy and the sort bar.
DeviceManagementWidget::DeviceManagementWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    m_tree->setDragEnabled(true);
    // Double clicks do not expand rows; expansion goes through onTreeItemArrowClicked and the Alt
    // keys, which can refuse a disabled row.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setItemsExpandable(true);
    m_tree->setIndentation(0);
    m_tree->setHeaderHidden(true);
    // Both objects are watched because key presses arrive at the tree itself while mouse events
    // arrive at its viewport.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);

    m_model = new DeviceModel(this);
    m_proxyModel = new DeviceSortFilterProxyModel(this);
    // Keeps a parent row shown when only a descendant passes the filter. Shown rows are therefore
    // more than the accepted ones, which is why counting and option lists also ask rowAccepted.
    m_proxyModel->setRecursiveFilteringEnabled(true);
    // The proxy sorts and filters again when source data changes, so a plain proxy index may be
    // stale after a setData on the source model.
    m_proxyModel->setDynamicSortFilter(true);
    m_tree->setModel(m_proxyModel);
    m_treeDelegate = new DeviceTreeViewDelegate(m_tree, m_tree);
    m_tree->setItemDelegate(m_treeDelegate);
    m_proxyModel->setSourceModel(m_model);

    initializeConnections(m_treeDelegate);

    // The four actions have no parent, so the destructor deletes them. Callers reach them through
    // the getters to connect their own handlers.
    m_scanSelected = new QAction(QStringLiteral("Read properties"));
    m_scanChildren = new QAction(QStringLiteral("Discover fixtures"));
    m_scanNetwork = new QAction(QStringLiteral("Discover HXU"));
    m_scanAll = new QAction(QStringLiteral("Discover All"));
    setFocusPolicy(Qt::StrongFocus);

    m_activityModel = new ActivityMonitorModel();
    m_activityTree->setSelectionMode(QAbstractItemView::NoSelection);
    m_activityTree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_activityTree->setDragEnabled(false);
    m_activityTree->setExpandsOnDoubleClick(false);
    // The user cannot expand or collapse activity rows by hand; only code changes their expansion.
    m_activityTree->setItemsExpandable(false);
    m_activityTree->setIndentation(0);
    m_activityTree->setModel(m_activityModel);
    connect(m_activityModel, &ActivityMonitorModel::itemAdded, this, &DeviceManagementWidget::showActivityMonitor);
    m_activityDelegate = new ActivityMonitorViewDelegate(m_activityTree, m_activityTree);
    m_activityTree->setItemDelegate(m_activityDelegate);
    initializeConnections(m_activityDelegate);

    // A shared instance that this widget uses but does not own, hence no delete in the destructor.
    m_networkActivity = NetworkActivity::getInstance();
    connect(m_networkActivity, &NetworkActivity::signalTaskMetrics, this,
            &DeviceManagementWidget::handleActivityMetrics);
    connect(m_networkActivity, &NetworkActivity::signalDeviceControlTaskStart, this,
            &DeviceManagementWidget::startActivityTask);
    connect(m_networkActivity, &NetworkActivity::signalLightControlTaskStart, this,
            &DeviceManagementWidget::startActivityTaskForLightControl);

    // Must come after setModel, which gives the tree a new selection model; a connection made
    // earlier would listen to the old one.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DeviceManagementWidget::handleSelectionChanged);

    // Single shot with a zero interval fires once when control is back in the event loop. If 500
    // row changes arrive in one go, the first starts the timer, the other 499 find it active, and
    // the rows are walked once.
    m_countTimer.setSingleShot(true);
    m_countTimer.setInterval(0);
    connect(&m_countTimer, &QTimer::timeout, this, &DeviceManagementWidget::applyResultCount);
    initializeSortSearchFilter();
}

// Tears down from the view inwards: the timer is stopped so no recount can run, the tree lets go
// of the proxy, and the proxy is deleted before the source model it reads from. Deleting these
// children by hand is fine in Qt, as a deleted child removes itself from its parent.
DeviceManagementWidget::~DeviceManagementWidget()
{
    m_countTimer.stop();
    m_tree->setModel(nullptr);
    delete m_treeDelegate;
    m_treeDelegate = nullptr;
    delete m_proxyModel;
    m_proxyModel = nullptr;
    delete m_model;
    m_model = nullptr;
    delete m_scanSelected;
    delete m_scanChildren;
    delete m_scanNetwork;
    delete m_scanAll;
    m_activityTree->setModel(nullptr);
    delete m_activityModel;
}

// Creates the child widgets in display order, top to bottom, and sets their static properties.
// Models, delegates and signal connections are attached later by the constructor.
void DeviceManagementWidget::buildForm()
{
    setObjectName(QStringLiteral("DeviceManagementWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(376, 795);
    // Equal minimum and maximum widths pin the panel at 376 pixels, while the height can still
    // grow.
    setMinimumSize(376, 0);
    setMaximumSize(376, 16777215);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_searchWidget = new SearchWidget(this);
    m_searchWidget->setObjectName(QStringLiteral("widgetSearch"));
    m_searchWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_searchWidget->setMinimumHeight(48);
    m_searchWidget->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_searchWidget);

    // Starts as an empty container; initializeSortSearchFilter gives it a layout and
    // handleFilterAdded fills it, so it takes its place between search and sort bar from the
    // start.
    m_filterArea = new QWidget(this);
    m_filterArea->setObjectName(QStringLiteral("widgetFilterArea"));
    m_filterArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_filterArea->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_filterArea);

    m_sortWidget = new SortWidget(this);
    m_sortWidget->setObjectName(QStringLiteral("widgetSort"));
    m_sortWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_sortWidget->setMinimumHeight(24);
    m_sortWidget->setMaximumHeight(24);
    m_sortWidget->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(m_sortWidget);

    layout->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Fixed));

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("treeViewDevices"));
    m_tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_tree->setFrameShadow(QFrame::Plain);
    layout->addWidget(m_tree);

    m_activityTree = new QTreeView(this);
    m_activityTree->setObjectName(QStringLiteral("treeViewActivityMonitor"));
    m_activityTree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_activityTree->setFrameShape(QFrame::NoFrame);
    m_activityTree->setFrameShadow(QFrame::Plain);
    m_activityTree->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_activityTree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_activityTree->setSelectionMode(QAbstractItemView::NoSelection);
    m_activityTree->setIconSize(QSize(0, 0));
    m_activityTree->setIndentation(0);
    m_activityTree->setRootIsDecorated(true);
    m_activityTree->setExpandsOnDoubleClick(false);
    m_activityTree->setHeaderHidden(true);
    m_activityTree->header()->setMinimumSectionSize(0);
    m_activityTree->header()->setDefaultSectionSize(0);
    m_activityTree->header()->setStretchLastSection(true);
    layout->addWidget(m_activityTree);
}

// Routes the delegate's click signals to the slots below. The context menu policy is switched off
// because right clicks come through the delegate, and the menu is opened by openRightClickMenu
// rather than by a context menu event.
void DeviceManagementWidget::initializeConnections(DeviceTreeViewDelegate *delegate)
{
    connect(delegate, &DeviceTreeViewDelegate::itemClicked, this, &DeviceManagementWidget::onTreeItemSingleClicked);
    connect(delegate, &DeviceTreeViewDelegate::itemArrowClicked, this, &DeviceManagementWidget::onTreeItemArrowClicked);
    connect(delegate, &DeviceTreeViewDelegate::itemRightClicked, this, &DeviceManagementWidget::onTreeItemRightClicked);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void DeviceManagementWidget::initializeSortSearchFilter()
{
    // Connected before the default roles are set just below, so a role change signalled by that
    // call already reaches the proxy.
    connect(m_sortWidget, &SortWidget::signalSortOrderChanged, this, &DeviceManagementWidget::handleSortOrderChanged);
    connect(m_sortWidget, &SortWidget::signalSortRoleChanged, this, &DeviceManagementWidget::handleSortRoleChanged);
    m_sortWidget->setSortRoles(DeviceSortFilterProxyModel::SortByIPAddress, DeviceSortFilterProxyModel::SortByDMX);
    connect(m_searchWidget, &SearchWidget::signalSearchTextChanged, this,
            &DeviceManagementWidget::handleSearchTextChanged);
    connect(m_searchWidget, &SearchWidget::signalFilterAdded, this, &DeviceManagementWidget::handleFilterAdded);
    // Inserted, removed, reset, re-laid or changed rows can all alter the number of hits, so the
    // five signals share one slot, which merges them into a single recount.
    connect(m_proxyModel, &QAbstractItemModel::rowsRemoved, this, &DeviceManagementWidget::handleTreeCountChanged);
    connect(m_proxyModel, &QAbstractItemModel::rowsInserted, this, &DeviceManagementWidget::handleTreeCountChanged);
    connect(m_proxyModel, &QAbstractItemModel::modelReset, this, &DeviceManagementWidget::handleTreeCountChanged);
    connect(m_proxyModel, &QAbstractItemModel::layoutChanged, this, &DeviceManagementWidget::handleTreeCountChanged);
    connect(m_proxyModel, &QAbstractItemModel::dataChanged, this, &DeviceManagementWidget::handleTreeCountChanged);
    m_filterLayout = new QVBoxLayout(m_filterArea);
    m_filterLayout->setContentsMargins(0, 0, 0, 0);
    m_filterLayout->setSpacing(0);
}

// --- keys, clicks and the context menu ---

bool DeviceManagementWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows an event and returning false lets the tree handle it as usual.
    // Objects other than the tree and its viewport pass straight through.
    if (watched != m_tree && watched != m_tree->viewport())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_tree->selectionModel()->currentIndex();
        // With Alt held, only Left and Right do anything here, and the letter and Delete shortcuts
        // are not reached. Left collapses the current branch, or the whole tree when there is no
        // current row; Right also needs an enabled row, and an invalid index counts as disabled.
        if (key->modifiers().testFlag(Qt::AltModifier)) {
            if (key->key() == Qt::Key_Left) {
                expandCollapseChildren(current, false);
                return true;
            }
            if (key->key() == Qt::Key_Right && isNetworkEnabled(current)) {
                expandCollapseChildren(current, true);
                return true;
            }
            return false;
        }
        // Ctrl+C and Ctrl+N are left out so that they do not trigger the map signals. The signals
        // only announce the request, and the key still goes on to the tree because the result is
        // false.
        const bool control = key->modifiers().testFlag(Qt::ControlModifier);
        if (key->key() == Qt::Key_C && !control)
            emit signalAddSelectionToMap();
        else if (key->key() == Qt::Key_N && !control)
            emit signalAddSelectionAtNextAvailable();
        else if (key->key() == Qt::Key_Delete)
            emit signalRemoveSelectionFromMap();
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press or release on empty space is swallowed before the tree sees it; otherwise the
        // extended selection mode would clear the selection.
        if (!m_tree->indexAt(mouse->position().toPoint()).isValid()) {
            event->accept();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// A QWidget subclass does not draw a style sheet background by itself, so the base primitive is
// painted here by hand.
void DeviceManagementWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Status 1 means disabled, and another value or a missing one (read as 0) means enabled;
// enableNetwork writes 1 and 2 accordingly. The status is read from the given row itself, not from
// a parent, and an invalid index is reported as not enabled.
bool DeviceManagementWidget::isNetworkEnabled(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return false;
    return m_proxyModel->mapToSource(proxyIndex).data(DeviceItem::StatusRole).toInt() != 1;
}

// Works from the leaves upwards: the recursion handles the children before the row itself. An
// invalid index stands for the root, so the whole tree is covered and only the root, which cannot
// be expanded, is skipped.
void DeviceManagementWidget::expandCollapseChildren(const QModelIndex &proxyIndex, bool expand)
{
    const int rows = m_proxyModel->rowCount(proxyIndex);
    for (int row = 0; row < rows; ++row)
        expandCollapseChildren(m_proxyModel->index(row, 0, proxyIndex), expand);
    if (!proxyIndex.isValid())
        return;
    if (expand)
        m_tree->expand(proxyIndex);
    else
        m_tree->collapse(proxyIndex);
}

// Toggles one row, or with Alt the whole branch. The branch follows the clicked row's state: if
// that row is open, all rows below it close too, even where their own states differ.
void DeviceManagementWidget::onTreeItemArrowClicked(QModelIndex proxyIndex, bool altKey)
{
    if (!isNetworkEnabled(proxyIndex))
        return;
    const bool expanded = m_tree->isExpanded(proxyIndex);
    if (altKey)
        expandCollapseChildren(proxyIndex, !expanded);
    else
        m_tree->setExpanded(proxyIndex, !expanded);
}

void DeviceManagementWidget::showAll()
{
    // Flushing goes before expandAll, which can only expand rows that are already in the model.
    m_model->flushPendingLights();
    m_tree->expandAll();
}

void DeviceManagementWidget::onTreeItemSingleClicked(QModelIndex proxyIndex)
{
    m_rightClickPending = false;
    // Stored as a persistent index, so it follows the row when the proxy sorts or filters and
    // turns invalid when the row goes away. The later menu call relies on that.
    m_clickedIndex = proxyIndex;
}

void DeviceManagementWidget::onTreeItemRightClicked(QModelIndex proxyIndex, QPoint pos)
{
    m_rightClickPos = pos;
    // Compares with the previously clicked row before overwriting it, so the signal goes out only
    // when the same row was the last one clicked.
    if (m_clickedIndex.isValid() && m_clickedIndex == proxyIndex)
        emit rightClickOnSelectedItemTriggered();
    m_clickedIndex = proxyIndex;
    m_rightClickPending = true;
}

// Works from the row and position stored by onTreeItemRightClicked. No menu appears for an invalid
// or disabled row, for a network row, or while the selection is marked as USB.
void DeviceManagementWidget::openRightClickMenu()
{
    const QModelIndex clicked = m_clickedIndex;
    if (!isNetworkEnabled(clicked))
        return;
    const QModelIndex source = m_proxyModel->mapToSource(clicked);
    if (source.data(DeviceItem::TypeRole).toInt() == DeviceItem::NETWORK)
        return;
    if (m_usbSelected)
        return;
    QMenu menu;
    // The menu does not take ownership of actions added this way, so they outlive this local menu
    // and can be added again next time.
    menu.addAction(m_scanSelected);
    // Discovery is offered only on rows that can have fixtures below them, and not while a
    // discovery for the same address is running.
    if (!m_model->isFixture(source)) {
        const QString address = source.data(DeviceItem::IPAddressRole).toString();
        if (!m_networkActivity->isTaskInDiscoverState(address))
            menu.addAction(m_scanChildren);
    }
    // Blocks until the menu is closed, so the pending flag stays set for as long as the menu is
    // open.
    menu.exec(m_rightClickPos);
    m_rightClickPending = false;
}

void DeviceManagementWidget::handleSelectionChanged(QItemSelection selected, QItemSelection deselected)
{
    Q_UNUSED(deselected)
    MapModel *map = m_model->getMap();
    const QModelIndexList indexes = selected.indexes();
    for (const QModelIndex &proxyIndex : indexes) {
        const QModelIndex source = m_proxyModel->mapToSource(proxyIndex);
        m_usbSelected = false;
        if (!map)
            continue;
        const int type = source.data(DeviceItem::TypeRole).toInt();
        const quint64 uid = source.data(DeviceItem::UidRole).toULongLong();
        // A fixture's USB state is that of its supply, so the light is looked up first and then
        // the supply it names. If either is absent from the map, the flag stays false, as it does
        // for networks and ports.
        if (type == DeviceItem::FIXTURE) {
            if (const Light *light = map->getLight(uid)) {
                if (const DataSupply *supply = map->getDataSupply(light->DataSupplyUID()))
                    m_usbSelected = supply->isUsbType();
            }
        } else if (type == DeviceItem::DATA_SUPPLY) {
            if (const DataSupply *supply = map->getDataSupply(uid))
                m_usbSelected = supply->isUsbType();
        }
    }
}

void DeviceManagementWidget::handleSetTreeFocus()
{
    m_tree->setFocus(Qt::OtherFocusReason);
}

// --- selections and marks written for the pages ---

void DeviceManagementWidget::setSelectedLights(QSet<quint64> uids)
{
    // Holds back what this widget emits, not what the selection model emits, so
    // handleSelectionChanged still runs. The earlier blocking state is restored at the end, which
    // keeps an outer block intact.
    const bool wasBlocked = blockSignals(true);
    QItemSelectionModel *selection = m_tree->selectionModel();
    selection->clearSelection();
    for (quint64 uid : uids) {
        const QModelIndex row = m_proxyModel->mapFromSource(m_model->getModelIndexByUid(uid));
        // A uid without a row, or one whose row is filtered out, gives an invalid proxy index and
        // is passed over.
        if (row.isValid())
            selection->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    blockSignals(wasBlocked);
}

void DeviceManagementWidget::setSelectedPort(quint64 supplyUid, quint8 port)
{
    const bool wasBlocked = blockSignals(true);
    QItemSelectionModel *selection = m_tree->selectionModel();
    selection->clearSelection();
    const QModelIndex supply = m_model->getModelIndexByUid(supplyUid);
    // Port numbers start at 1 while port rows store a uid starting at 0, so port 3 looks for the
    // row with uid 2. Port 0 only clears the selection, as does a uid that is not a supply.
    if (port >= 1 && m_model->isDataSupply(supply)) {
        // Port rows stand in arrival order: find the row by its port number.
        const int rows = m_model->rowCount(supply);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex portIndex = m_model->index(row, 0, supply);
            if (m_model->isPort(portIndex) && portIndex.data(DeviceItem::UidRole).toULongLong() == quint64(port - 1)) {
                const QModelIndex proxyRow = m_proxyModel->mapFromSource(portIndex);
                if (proxyRow.isValid())
                    selection->select(proxyRow, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                break;
            }
        }
    }
    blockSignals(wasBlocked);
}

void DeviceManagementWidget::setSelectionModified()
{
    // Mapped to source indexes before the loop, because writing the modified flag can make the
    // proxy reorder its rows; source indexes are unaffected by that.
    const QModelIndexList selected =
        m_proxyModel->mapSelectionToSource(m_tree->selectionModel()->selection()).indexes();
    for (const QModelIndex &source : selected) {
        QModelIndex target = source;
        // The modified mark is kept on the supply, so a selected port passes it up. Several ports
        // of one supply just set the same flag again.
        if (m_model->isPort(source))
            target = source.parent();
        m_model->setData(target, true, DeviceItem::ModifiedRole);
    }
}

void DeviceManagementWidget::handleDeviceStateChanged(quint64 uid, int state)
{
    const QModelIndex row = m_model->getModelIndexByUid(uid);
    if (!row.isValid())
        return;
    m_model->setData(row, state, DeviceItem::StateRole);
    // A reported state also ends the modified mark set by setSelectionModified. Uids without a row
    // are ignored.
    m_model->setData(row, false, DeviceItem::ModifiedRole);
}

QModelIndex DeviceManagementWidget::supplyIndex(quint64 supplyUid) const
{
    // The no-supply marker is turned away before the lookup, and a uid that belongs to another
    // kind of row also gives an invalid index. Callers therefore need just one validity check.
    if (supplyUid == kNoSupply)
        return {};
    const QModelIndex supply = m_model->getModelIndexByUid(supplyUid);
    return m_model->isDataSupply(supply) ? supply : QModelIndex();
}

// Resets the flag to 0 on the supply, its ports and their fixtures, including the empty ports that
// setAddressableStates leaves alone.
void DeviceManagementWidget::clearAddressableFlags(quint64 supplyUid)
{
    const QModelIndex supply = supplyIndex(supplyUid);
    if (!supply.isValid())
        return;
    m_model->setData(supply, 0, DeviceItem::AddressableRole);
    for (int p = 0; p < m_model->rowCount(supply); ++p) {
        const QModelIndex portIndex = m_model->index(p, 0, supply);
        m_model->setData(portIndex, 0, DeviceItem::AddressableRole);
        for (int f = 0; f < m_model->rowCount(portIndex); ++f)
            m_model->setData(m_model->index(f, 0, portIndex), 0, DeviceItem::AddressableRole);
    }
}

// Marks the supply with 1, then gives a port and its fixtures 1 if the port is listed and 2 if
// not. With ports {1, 3}, the row with uid 2 is number 3 and gets 1, while uid 1 is number 2 and
// gets 2. Ports without fixtures keep the flag they had.
void DeviceManagementWidget::setAddressableStates(quint64 supplyUid, QList<quint8> ports)
{
    const QModelIndex supply = supplyIndex(supplyUid);
    if (!supply.isValid())
        return;
    m_model->setData(supply, 1, DeviceItem::AddressableRole);
    for (int p = 0; p < m_model->rowCount(supply); ++p) {
        const QModelIndex portIndex = m_model->index(p, 0, supply);
        const int fixtures = m_model->rowCount(portIndex);
        if (fixtures == 0)
            continue;
        const quint64 number = portIndex.data(DeviceItem::UidRole).toULongLong() + 1;
        // The range test comes before the narrowing to 8 bits: number 257 would otherwise wrap to
        // 1 and be taken for port 1.
        const int value = number <= 255 && ports.contains(quint8(number)) ? 1 : 2;
        m_model->setData(portIndex, value, DeviceItem::AddressableRole);
        for (int f = 0; f < fixtures; ++f)
            m_model->setData(m_model->index(f, 0, portIndex), value, DeviceItem::AddressableRole);
    }
}

// --- networks ---

QModelIndex DeviceManagementWidget::findNetwork(const QString &name) const
{
    // With no rows there is no valid index to start matching from. The match covers top-level
    // proxy rows, ignores case and stops at the first row whose display text begins with the name;
    // the result is a proxy index.
    if (m_proxyModel->rowCount() == 0)
        return {};
    const QModelIndexList hits =
        m_proxyModel->match(m_proxyModel->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchStartsWith | Qt::MatchWrap);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

void DeviceManagementWidget::enableNetwork(const QString &name, bool enable)
{
    m_model->flushPendingLights();
    const QModelIndex network = findNetwork(name);
    if (!network.isValid())
        return;
    // The proxy index is used for expanding before the status is written, since that write may
    // lead the proxy to sort or filter again.
    expandCollapseChildren(network, enable);
    m_model->setData(m_proxyModel->mapToSource(network), enable ? 2 : 1, DeviceItem::StatusRole);
}

void DeviceManagementWidget::setNetworkMapName(QString networkName, QString mapName)
{
    const QModelIndex network = findNetwork(networkName);
    if (!network.isValid())
        return;
    // Mapped once up front, so the second write reaches the same row even if the first one moves
    // it in the proxy.
    const QModelIndex source = m_proxyModel->mapToSource(network);
    m_model->setData(source, mapName, DeviceItem::NetworkMapNameRole);
    m_model->setData(source, mapName, Qt::ToolTipRole);
}

// --- search, filters, sorting and the result count ---

void DeviceManagementWidget::handleSearchTextChanged(QString searchText)
{
    m_searchText = searchText;
    QRegularExpression expression;
    // A wildcard pattern has to cover the whole text, so LED* matches texts that begin with LED.
    // Without a star the text is used directly as an unanchored expression, so LED also matches in
    // the middle.
    if (searchText.contains(QLatin1Char('*')))
        expression = QRegularExpression(QRegularExpression::wildcardToRegularExpression(searchText),
                                        QRegularExpression::CaseInsensitiveOption);
    else
        expression = QRegularExpression(searchText, QRegularExpression::CaseInsensitiveOption);
    m_proxyModel->setFilterRegularExpression(expression);
    // Called directly because a new search may leave the rows as they were, in which case the
    // proxy has no row change to signal. Clearing the text also has to bring the count back to -1.
    handleTreeCountChanged();
}

// Appends the new filter to the end of the chain. Its options come from the rows shown now, so
// they are already narrowed by the filters above it.
void DeviceManagementWidget::handleFilterAdded(int type)
{
    auto *filter = new FilterWidget(m_filterArea, type);
    filter->setOptions(getListOfOptions(type));
    m_filterLayout->addWidget(filter);
    m_filterWidgets.append(filter);
    connect(filter, &FilterWidget::signalFilterChanged, this, &DeviceManagementWidget::handleFilterChanged);
    connect(filter, &FilterWidget::signalFilterRemoved, this, &DeviceManagementWidget::handleFilterRemoved);
}

// Filters form a chain in which later ones depend on earlier ones. With filters A, B and C,
// changing B leaves A alone, applies the new value to B and resets C, whose choice was made from
// the old rows.
void DeviceManagementWidget::handleFilterChanged(int type, QVariant value)
{
    bool after = false;
    for (FilterWidget *filter : m_filterWidgets) {
        if (after) {
            m_proxyModel->removeFilter(filter->getType());
            filter->setInvalid();
        } else if (filter->getType() == type) {
            m_proxyModel->changeFilter(type, value);
            after = true;
        }
    }
    m_proxyModel->filterTree();
    // Has to follow filterTree, because the option lists are gathered from the rows that remain
    // shown.
    refreshUnselectedFilterOptions();
}

void DeviceManagementWidget::handleFilterRemoved(int type)
{
    if (m_filterWidgets.isEmpty())
        return;
    FilterWidget *removed = nullptr;
    for (FilterWidget *filter : m_filterWidgets) {
        if (removed) {
            m_proxyModel->removeFilter(filter->getType());
            filter->setInvalid();
        } else if (filter->getType() == type) {
            m_proxyModel->removeFilter(type);
            m_searchWidget->addFilterMenuOption(type);
            // Deletion is deferred because this slot is run by a signal of that very widget, which
            // is still on the call stack.
            filter->deleteLater();
            removed = filter;
        }
    }
    if (!removed)
        return;
    // Taken out of the list only after the loop, so the list does not change while it is being
    // iterated. Filters below the removed one were reset on the way, as in handleFilterChanged.
    m_filterWidgets.removeOne(removed);
    m_proxyModel->filterTree();
    refreshUnselectedFilterOptions();
}

void DeviceManagementWidget::refreshUnselectedFilterOptions()
{
    for (FilterWidget *filter : m_filterWidgets) {
        // Index -1 means nothing is chosen yet. A filter with a choice keeps its list, so that its
        // selection is not disturbed.
        if (filter->getSelectedIndex() == -1)
            filter->setOptions(getListOfOptions(filter->getType()));
    }
}

// Uses an explicit stack with one frame per level instead of recursion. The frames hold plain
// model indexes, so the visitor must not change the proxy or the source model during the walk.
template <typename Visit>
void DeviceManagementWidget::walkShownRows(Visit visit) const
{
    // Depth first, parents before children, over networks, supplies, ports
    // and fixtures.
    struct Frame
    {
        QModelIndex parent;
        int row;
        int level;
    };
    QList<Frame> stack{{QModelIndex(), 0, 0}};
    while (!stack.isEmpty()) {
        Frame &frame = stack.last();
        if (frame.row >= m_proxyModel->rowCount(frame.parent)) {
            stack.removeLast();
            continue;
        }
        // The row counter moves on before the children are pushed, so the walk resumes at the next
        // sibling once they are done.
        const QModelIndex index = m_proxyModel->index(frame.row++, 0, frame.parent);
        // Copied out because appending to the stack may move its storage and leave the frame
        // reference dangling.
        const int level = frame.level;
        visit(index);
        if (level + 1 < kTreeLevels)
            stack.append({index, 0, level + 1});
    }
}

QList<QString> DeviceManagementWidget::getListOfOptions(int type) const
{
    if (type == DeviceSortFilterProxyModel::FilterDeviceState)
        return {QStringLiteral("0"), QStringLiteral("5")};
    QList<QString> options;
    walkShownRows([&](const QModelIndex &index) {
        // Parents shown only for the sake of a matching descendant add no values.
        if (!m_proxyModel->rowAccepted(index))
            return;
        // The filter type doubles as the data role to read. Empty values are dropped and
        // duplicates kept once, in the order in which they are first met.
        const QString value = m_proxyModel->mapToSource(index).data(type).toString();
        if (!value.isEmpty() && !options.contains(value))
            options.append(value);
    });
    return options;
}

int DeviceManagementWidget::countResults() const
{
    if (m_proxyModel->getActiveFilterCount() == 0 && m_searchText.isEmpty())
        return -1;
    int count = 0;
    walkShownRows([&](const QModelIndex &index) {
        // If one fixture matches and its port, supply and network are shown only because of it,
        // the result is 1, not 4.
        if (m_proxyModel->rowAccepted(index))
            ++count;
    });
    return count;
}

void DeviceManagementWidget::handleTreeCountChanged()
{
    if (m_proxyModel->getActiveFilterCount() == 0 && m_searchText.isEmpty()) {
        // Nothing to count: no walk, and no recount left waiting.
        m_countTimer.stop();
        applyResultCount();
        return;
    }
    // An already waiting recount is left as it is, since it will see the later changes too.
    if (!m_countTimer.isActive())
        m_countTimer.start();
}

void DeviceManagementWidget::applyResultCount()
{
    const int count = countResults();
    // The sort bar is told only about a new value. The stored count starts at -1, so nothing is
    // sent until a search or filter gives a real count.
    if (count == m_resultCount)
        return;
    m_resultCount = count;
    m_sortWidget->setResults(count);
}

void DeviceManagementWidget::handleSortOrderChanged(bool ascending)
{
    // The sort bar drives the proxy through this slot and handleSortRoleChanged; the proxy never
    // writes back to the bar from here.
    m_proxyModel->setSortOrder(ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void DeviceManagementWidget::handleSortRoleChanged(int type, int role)
{
    m_proxyModel->setSortRoleForType(type, role);
}

void DeviceManagementWidget::sortTree()
{
    m_model->flushPendingLights();
    if (m_proxyModel)
        m_proxyModel->sortTree();
}

void DeviceManagementWidget::setSortOrder(bool ascending)
{
    // Only the sort bar is set here. The proxy's order is changed in handleSortOrderChanged, when
    // the bar signals a change.
    m_sortWidget->setSortOrder(ascending);
}

bool DeviceManagementWidget::sortAscending() const
{
    return m_sortWidget->sortAscending();
}

void DeviceManagementWidget::setSortRoles(int ethernetRole, int fixtureRole)
{
    m_sortWidget->setSortRoles(ethernetRole, fixtureRole);
}
