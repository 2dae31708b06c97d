/*
 * Lays one DMX universe out as base cells with the cells of placed lights over them, handles
 * selection and keys, and builds the frame from cell values. createBaseChannels refills the
 * channel map, the cell array and the offset groups together, and the value slots and fillBuffer
 * rely on all three agreeing. On the Test page an offset's value times the brightness goes into
 * the base cells, which fillBuffer reads later. Positions follow from the scale and the first
 * view's width, so a change of either needs a reflow.
 */
#include "DmxMapScene.h"

#include "DmxMapChannel.h"
#include "DmxMapFixture.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <iterator>

namespace {
DmxMapScene::MenuRunner s_menuRunner;
} // namespace

DmxMapScene::DmxMapScene(bool forTestPage, QObject *parent)
    : QGraphicsScene(parent)
    , m_forTestPage(forTestPage)
{
    connect(this, &QGraphicsScene::selectionChanged, this, &DmxMapScene::handleSelectionStateChanged);
    // Offsets 0 to 11 begin at 255 and higher ones read as 0 until set, so at a width of 16 the
    // last four channels of a base fixture have the test value 0.
    if (m_forTestPage) {
        for (int offset = 0; offset < 12; ++offset)
            m_offsetValues.insert(offset, 255);
    }
}

DmxMapScene::~DmxMapScene()
{
    // Cells belong to their fixtures, not to the scene: they leave it before
    // the scene would delete its items.
    const QList<QGraphicsItem *> all = items();
    // The loop walks a copy, as removeItem changes the scene's own list. Child items are passed
    // over because they leave together with their parent.
    for (QGraphicsItem *item : all) {
        if (item->type() == DmxMapChannel::Type && !item->parentItem())
            removeItem(item);
    }
}

QAction *DmxMapScene::runMenu(QMenu *menu, const QPoint &screenPos)
{
    if (s_menuRunner)
        return s_menuRunner(menu, screenPos);
    return menu->exec(screenPos);
}

void DmxMapScene::setMenuRunner(MenuRunner runner)
{
    s_menuRunner = std::move(runner);
}

// Base grid

void DmxMapScene::createBaseChannels(int width)
{
    // A width of 0 would divide by zero below. A width of 12 gives 512 / 12 = 42 full fixtures on
    // channels 0 to 503, and the remaining 8 channels from 504 on form a shorter one.
    width = qMax(1, width);
    const QMap<int, DmxMapChannel *> previous = m_baseChannels;
    m_baseChannels.clear();
    m_channelsByOffset.clear();
    std::fill(std::begin(m_baseCellArray), std::end(m_baseCellArray), nullptr);
    const int full = 512 / width;
    const int rest = 512 % width;
    for (int i = 0; i < full; ++i)
        createBaseFixture(i, i * width, width);
    if (rest != 0)
        createBaseFixture(full, full * width, rest);

    if (m_forTestPage) {
        for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
            DmxMapChannel *now = m_baseChannels.value(it.key());
            DmxMapChannel *before = it.value();
            if (!now || !before)
                continue;
            // Values are carried over by channel. A user's value is kept as it is, while any other
            // cell takes the value of its new offset: at width 12, channel 26 has offset 2.
            if (before->hasUserInputValue()) {
                now->setHasUserInputValue(true);
                now->setUserInputValue(before->getUserInputValue());
            } else {
                now->setSelectedOutputValue(quint32(m_offsetValues.value(it.key() % m_channelWidth) * m_brightness));
            }
            now->updateCurrentOutputValue();
        }
    }

    // The old cells must leave the scene before reflowAllItems, which places every cell it finds
    // there. deleteLater keeps their fixtures alive until control is back in the event loop, so a
    // rebuild started by a signal from an old cell doesn't delete its sender.
    QSet<QObject *> oldFixtures;
    for (DmxMapChannel *cell : previous) {
        removeItem(cell);
        oldFixtures.insert(cell->parent());
    }
    for (QObject *fixture : qAsConst(oldFixtures))
        fixture->deleteLater();
    reflowAllItems();
}

// Creates one fixture of base cells and enters each cell in all three lookups. Its uid and serial
// number stay 0, which makes getSelectedFixtures skip it.
void DmxMapScene::createBaseFixture(int index, int startChannel, int count)
{
    const QString name = DmxMapScene::tr("Fixture %1").arg(index + 1);
    auto *fixture = new DmxMapFixture(this, name, 0, 0, count, startChannel);
    for (DmxMapChannel *cell : qAsConst(fixture->m_channels)) {
        connect(cell, &DmxMapChannel::signalResetUserValue, this, &DmxMapScene::handleResetUserValue);
        connect(cell, &DmxMapChannel::signalHasUserValue, this, &DmxMapScene::handleHasUserValue);
        connect(cell, &DmxMapChannel::signalUpdateLightData, this, &DmxMapScene::signalUpdateLightData);
        cell->setEnableOutputText(m_forTestPage);
        cell->setScale(m_scale);
        cell->m_isBaseChannel = true;
        cell->setFlag(QGraphicsItem::ItemIsMovable, false);
        cell->setZValue(0);
        m_baseChannels.insert(cell->m_channel, cell);
        m_baseCellArray[cell->m_channel] = cell;
        m_channelsByOffset[cell->m_channel % m_channelWidth].insert(cell);
        addItem(cell);
    }
}

void DmxMapScene::addChannel(DmxMapChannel *channel)
{
    addItem(channel);
    if (channel->m_fixture) {
        // Cells of one fixture share a single list entry. The QPointer turns null when the fixture
        // is deleted, and such entries are cleared out here and in fillBuffer.
        QPointer<DmxMapFixture> fixture(channel->m_fixture);
        m_placedFixtures.removeAll(nullptr);
        if (!m_placedFixtures.contains(fixture))
            m_placedFixtures.append(fixture);
    }
}

void DmxMapScene::setBaseChannelsAreSelectable(bool selectable)
{
    for (DmxMapChannel *cell : qAsConst(m_baseChannels))
        cell->setFlag(QGraphicsItem::ItemIsSelectable, selectable);
}

void DmxMapScene::setCollidingBaseChannelsSelectable()
{
    // Only base cells whose channel number a placed cell also has end up selectable. Qt deselects
    // an item that loses the flag, so base cells lose their selection here even if the loop gives
    // the flag back.
    setBaseChannelsAreSelectable(false);
    for (DmxMapChannel *cell : channelCells()) {
        if (cell->m_isBaseChannel)
            continue;
        if (DmxMapChannel *base = m_baseChannels.value(cell->m_channel))
            base->setFlag(QGraphicsItem::ItemIsSelectable, true);
    }
}

QList<DmxMapChannel *> DmxMapScene::channelCells() const
{
    QList<DmxMapChannel *> cells;
    const QList<QGraphicsItem *> all = items(Qt::AscendingOrder);
    cells.reserve(all.size());
    for (QGraphicsItem *item : all) {
        if (item->type() == DmxMapChannel::Type)
            cells.append(static_cast<DmxMapChannel *>(item));
    }
    return cells;
}

// Layout

int DmxMapScene::columns() const
{
    // A view 1050 pixels wide at scale 1 gives 10 columns. Without a view the size is invalid and
    // its width is -1, so the result falls back to 1, which also keeps the divisor in
    // channelToPoint above zero.
    const int w = cellWidth();
    if (w <= 0)
        return 1;
    return qMax(1, getMapViewSize().width() / w);
}

QSize DmxMapScene::getMapViewSize() const
{
    const QList<QGraphicsView *> shown = views();
    if (shown.isEmpty())
        return QSize();
    return shown.first()->viewport()->rect().size();
}

QPointF DmxMapScene::reflowItem(DmxMapChannel *channel) const
{
    // A channel of 512 or more, such as NoAddress, is drawn on cell 0 while m_channel keeps its
    // number. m_placing is raised around setPos so that code run by the move can tell it from a
    // drag.
    int i = channel->m_channel;
    if (i >= 512)
        i = 0;
    const QPointF position(channelToPoint(i));
    m_placing = true;
    channel->setPos(position);
    m_placing = false;
    return position;
}

void DmxMapScene::setSceneRectFrom(qreal maxX, qreal maxY)
{
    setSceneRect(0, 0, maxX + 100 * m_scale + 2, maxY + 50 * m_scale + 1);
}

void DmxMapScene::reflowAllItems()
{
    qreal maxX = 0, maxY = 0;
    for (DmxMapChannel *cell : channelCells()) {
        const QPointF p = reflowItem(cell);
        maxX = qMax(maxX, p.x());
        maxY = qMax(maxY, p.y());
    }
    setSceneRectFrom(maxX, maxY);
}

void DmxMapScene::setScale(double inNewScale)
{
    // The scale has to be stored before the loop, because reflowItem computes every position from
    // it.
    m_scale = inNewScale;
    qreal maxX = 0, maxY = 0;
    for (DmxMapChannel *cell : channelCells()) {
        cell->setScale(inNewScale);
        const QPointF p = reflowItem(cell);
        maxX = qMax(maxX, p.x());
        maxY = qMax(maxY, p.y());
    }
    setSceneRectFrom(maxX, maxY);
}

int DmxMapScene::pointToChannel(QPoint point) const
{
    const int w = qMax(1, cellWidth());
    const int h = qMax(1, cellHeight());
    // At scale 1 with 10 columns, the point (250, 120) lies in row 2, column 2, which is channel
    // 22. The result has no upper limit, and a point right of the last column counts on into the
    // next row, so callers must bound it.
    return (point.y() / h) * columns() + point.x() / w;
}

QPoint DmxMapScene::channelToPoint(int channel) const
{
    const int c = columns();
    return QPoint((channel % c) * cellWidth(), (channel / c) * cellHeight());
}

QRect DmxMapScene::channelToRect(int channel) const
{
    const QPoint p = channelToPoint(channel);
    // Both corners are inclusive: channel 0 at scale 1 covers 1 to 99 across and 1 to 49 down.
    return QRect(QPoint(p.x() + 1, p.y() + 1), QPoint(p.x() + int(100 * m_scale - 1), p.y() + int(50 * m_scale - 1)));
}

// Selection

void DmxMapScene::setSelectedAllBaseChannels(bool select)
{
    for (DmxMapChannel *cell : qAsConst(m_baseChannels))
        cell->setSelected(select);
}

void DmxMapScene::setSelectedAllNonBaseChannels(bool select)
{
    for (DmxMapChannel *cell : channelCells()) {
        if (!cell->m_isBaseChannel)
            cell->setSelected(select);
    }
}

void DmxMapScene::selectAll()
{
    for (QGraphicsItem *item : items())
        item->setSelected(true);
}

void DmxMapScene::deselectAll()
{
    for (QGraphicsItem *item : selectedItems())
        item->setSelected(false);
}

void DmxMapScene::countNonBaseChannels(int &total, int &selected)
{
    total = 0;
    selected = 0;
    for (DmxMapChannel *cell : channelCells()) {
        if (cell->m_isBaseChannel)
            continue;
        ++total;
        if (cell->isSelected())
            ++selected;
    }
}

DmxMapChannel *DmxMapScene::findLowestChannel(bool base, int from, bool selected)
{
    DmxMapChannel *found = nullptr;
    for (DmxMapChannel *cell : channelCells()) {
        // Cells without the selectable flag don't count, which keeps key steps off base cells that
        // can't be selected.
        if (!(cell->flags() & QGraphicsItem::ItemIsSelectable) || cell->m_isBaseChannel != base
            || cell->isSelected() != selected || cell->m_channel < from)
            continue;
        if (!found || cell->m_channel < found->m_channel)
            found = cell;
    }
    return found;
}

DmxMapChannel *DmxMapScene::findHighestChannel(bool base, int upTo, bool selected)
{
    DmxMapChannel *found = nullptr;
    for (DmxMapChannel *cell : channelCells()) {
        if (!(cell->flags() & QGraphicsItem::ItemIsSelectable) || cell->m_isBaseChannel != base
            || cell->isSelected() != selected || cell->m_channel > upTo)
            continue;
        if (!found || cell->m_channel > found->m_channel)
            found = cell;
    }
    return found;
}

// Steps from the edge of the selection that faces the direction. With 4 to 6 selected, step 1
// takes the first unselected cell from 7 up and step -1 the nearest from 3 down; if there is none,
// the edge cell itself is returned and the selection stops there. With nothing selected the base
// layer gives null, so that the caller can try the placed cells, beginning at their lowest.
DmxMapChannel *DmxMapScene::findNextChannelToSelect(bool base, int step)
{
    DmxMapChannel *lo = findLowestChannel(base, 0, true);
    DmxMapChannel *hi = findHighestChannel(base, 511, true);
    if (!lo)
        return base ? nullptr : findLowestChannel(false, 0, false);
    if (step > 0) {
        const int t = qMin(hi->m_channel + step, 511);
        DmxMapChannel *next = findLowestChannel(base, t, false);
        return next ? next : hi;
    }
    const int t = qMax(lo->m_channel + step, 0);
    DmxMapChannel *next = findHighestChannel(base, t, false);
    return next ? next : lo;
}

void DmxMapScene::removeSelectedChannelsFromScene()
{
    QList<DmxMapChannel *> cells;
    for (QGraphicsItem *item : selectedItems()) {
        if (item->type() == DmxMapChannel::Type && !static_cast<DmxMapChannel *>(item)->m_isBaseChannel)
            cells.append(static_cast<DmxMapChannel *>(item));
    }
    // Nothing is removed here; that is left to the receiver of the signal.
    if (!cells.isEmpty())
        emit deleteChannelsRequested(cells);
}

QSet<quint64> DmxMapScene::getSelectedFixtures() const
{
    QSet<quint64> uids;
    for (QGraphicsItem *item : selectedItems()) {
        if (item->type() != DmxMapChannel::Type)
            continue;
        const DmxMapFixture *fixture = static_cast<DmxMapChannel *>(item)->m_fixture;
        if (fixture && fixture->m_uid != 0 && fixture->m_serialNum != 0)
            uids.insert(fixture->m_uid);
    }
    return uids;
}

void DmxMapScene::handleSelectionStateChanged()
{
    emit signalFixtureSelectionChanged(getSelectedFixtures());
}

void DmxMapScene::handleFixtureZRaiseRequested(DmxMapFixture *fixture)
{
    // Placed cells that meet a cell of this fixture are deselected before that cell is selected.
    // Base cells keep their state, and no z value is set here.
    for (DmxMapChannel *cell : qAsConst(fixture->m_channels)) {
        for (QGraphicsItem *item : collidingItems(cell, Qt::IntersectsItemBoundingRect)) {
            if (item->type() == DmxMapChannel::Type && !static_cast<DmxMapChannel *>(item)->m_isBaseChannel)
                item->setSelected(false);
        }
        cell->setSelected(true);
    }
}

// Keys

bool DmxMapScene::step(int step, bool wraps, bool shift)
{
    DmxMapChannel *c = findNextChannelToSelect(true, step);
    if (!c)
        c = findNextChannelToSelect(false, step);
    // Reached without a cell only if no base cell is selected and the placed cells offer none
    // either. At the end of the grid the search returns the edge cell, so this doesn't jump from
    // the last channel to the first.
    if (!c && wraps)
        c = findLowestChannel(true, 0, false);
    if (!c)
        return false;
    // The target depends on the old selection, so clearing it has to wait until here. With Shift
    // the old cells stay selected and the range grows.
    if (!shift)
        deselectAll();
    c->setSelected(true);
    const QList<QGraphicsView *> shown = views();
    if (!shown.isEmpty())
        shown.first()->ensureVisible(QRectF(channelToRect(c->m_channel)), 50, 50);
    return true;
}

void DmxMapScene::keyPressEvent(QKeyEvent *event)
{
    // A value being typed takes every key: Control+A then selects its text,
    // not the map's cells.
    const auto *editor = dynamic_cast<const QGraphicsTextItem *>(focusItem());
    if (editor && (editor->textInteractionFlags() & Qt::TextEditable)) {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_forTestPage)
            setSelectedAllBaseChannels(false);
        else
            setSelectedAllNonBaseChannels(false);
        event->accept();
        return;
    case Qt::Key_Period:
        // Acts as a toggle: base cells are selected if nothing at all was selected, and deselected
        // otherwise.
        setSelectedAllBaseChannels(selectedItems().isEmpty());
        event->accept();
        return;
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier) {
            if (m_forTestPage)
                setSelectedAllBaseChannels(true);
            else
                setSelectedAllNonBaseChannels(true);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        if (step(-1, false, shift)) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        if (step(1, true, shift)) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QGraphicsScene::keyPressEvent(event);
}

void DmxMapScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mousePressEvent(event);
}

void DmxMapScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mouseReleaseEvent(event);
}

void DmxMapScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mouseDoubleClickEvent(event);
}

// Test values and frame

double DmxMapScene::offsetTestValue(int channel) const
{
    return m_offsetValues.value(channel % qMax(1, m_channelWidth), 0);
}

void DmxMapScene::handleChannelOutputValueChanged(quint32 offset, quint32 value)
{
    // Stored so that a later change of width or brightness starts from this value. The groups hold
    // base cells only: at width 12, offset 2 reaches channels 2, 14, 26 and so on.
    m_offsetValues[int(offset)] = value;
    const QSet<DmxMapChannel *> cells = m_channelsByOffset.value(int(offset));
    for (DmxMapChannel *cell : cells) {
        cell->setSelectedOutputValue(quint32(m_brightness * value));
        cell->updateCurrentOutputValue();
    }
}

void DmxMapScene::handleChannelWidthChanged(int width)
{
    // The width has to be set before the rebuild, as createBaseFixture groups the new cells by it.
    m_channelWidth = qMax(1, width);
    createBaseChannels(m_channelWidth);
}

void DmxMapScene::handleResetAllChannelsClicked()
{
    // A copy is needed because handleResetUserValue removes channels from the member set.
    const QSet<quint32> channels = m_userValueChannels;
    for (quint32 channel : channels)
        handleResetUserValue(channel);
    emit signalEnableResetButton(false);
}

void DmxMapScene::handleBrightnessChanged(double brightness)
{
    m_brightness = brightness;
    for (DmxMapChannel *cell : qAsConst(m_baseChannels)) {
        cell->setSelectedOutputValue(brightness == 0 ? 0 : quint32(offsetTestValue(cell->m_channel) * brightness));
        cell->updateCurrentOutputValue();
    }
}

void DmxMapScene::handleResetUserValue(quint32 channel)
{
    if (DmxMapChannel *cell = m_baseChannels.value(int(channel))) {
        cell->setHasUserInputValue(false);
        // The conversion drops the fraction: 255 at brightness 0.5 gives 127.
        cell->setSelectedOutputValue(quint32(offsetTestValue(cell->m_channel) * m_brightness));
        cell->updateCurrentOutputValue();
        m_userValueChannels.remove(channel);
        emit signalEnableResetButton(!m_userValueChannels.isEmpty());
    }
    emit signalUpdateLightData();
}

void DmxMapScene::handleHasUserValue(quint32 channel)
{
    m_userValueChannels.insert(channel);
    emit signalEnableResetButton(true);
}

// Writes 512 bytes, so the buffer must have room for them. remap holds the channel to which each
// grid slot is sent and begins as the identity. A light of 4 channels with address 100, laid at
// 20, sets slots 20 to 23 to 100 to 103: the base cell at 21 is then sent on channel 101, and byte
// 21 stays 0 unless another slot maps to it.
void DmxMapScene::fillBuffer(unsigned char *buffer)
{
    std::fill(buffer, buffer + 512, 0);
    int remap[512];
    for (int p = 0; p < 512; ++p)
        remap[p] = p;
    m_placedFixtures.removeAll(nullptr);
    for (const QPointer<DmxMapFixture> &fixture : qAsConst(m_placedFixtures)) {
        // Fixtures whose cells have left this scene no longer redirect anything.
        if (fixture->m_channels.isEmpty() || fixture->m_channels.first()->scene() != this)
            continue;
        const int a = fixture->m_dmxAddress;
        if (a == DmxMapFixture::NoAddress || a < 0 || a == fixture->m_proxyDmxAddress)
            continue;
        for (int i = 0; i < fixture->m_numChannels; ++i) {
            const int p = fixture->m_proxyDmxAddress + i;
            // Where two displaced blocks overlap, the one later in the list decides.
            if (p >= 0 && p < 512)
                remap[p] = a + i;
        }
    }
    // Cells on their own channel first, so that a block laid away from its
    // address sends what its cells hold to where the light still listens.
    DmxMapChannel *remapped[512];
    int remappedCount = 0;
    for (DmxMapChannel *cell : m_baseCellArray) {
        if (!cell)
            continue;
        const int a = cell->m_fixture->m_dmxAddress;
        if (a == DmxMapFixture::NoAddress || a < 0)
            continue;
        const int p = a + cell->m_fixtureChannelIndex;
        if (p < 0 || p >= 512)
            continue;
        if (remap[p] != p && remappedCount < 512) {
            remapped[remappedCount++] = cell;
            continue;
        }
        buffer[p] = static_cast<unsigned char>(cell->getCurrentOutputValue() & 0xFF);
    }
    // In the example above, base cell 101 has already written byte 101, and cell 21 now replaces
    // it. The first pass has checked the index into remap, and the limit of 511 keeps the write
    // inside the buffer.
    for (int k = 0; k < remappedCount; ++k) {
        DmxMapChannel *cell = remapped[k];
        const int o = qMin(remap[cell->m_fixture->m_dmxAddress + cell->m_fixtureChannelIndex], 511);
        if (o >= 0)
            buffer[o] = static_cast<unsigned char>(cell->getCurrentOutputValue() & 0xFF);
    }
}
