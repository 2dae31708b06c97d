/*
 * Draws one cell of a DMX map and passes drags, selection and typed values on to its fixture or
 * out as signals. For a drag, itemChange turns the proposed position into a channel, has the
 * fixture shift its whole block and returns the grid point of that channel. Painting fills and
 * frames the cell, then draws a slice of a name image that the fixture renders once for the block.
 * The output value functions forward to an optional text item and have no effect, or return zero
 * or false, while it is absent or disabled.
 */
#include "DmxMapChannel.h"

#include "DmxMapChannelTextItem.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>

#include <cmath>

namespace {
const QColor SelectedColor(0x2C, 0x94, 0xF7);
const QColor InnerEdgeColor(0xE5, 0xF2, 0xFE);
const QColor NumberColor(0x63, 0x63, 0x67);
const QColor OverlapColor(0xFF, 0x40, 0x40);
const QColor DefaultBorder(0xD8, 0xD8, 0xD9);
} // namespace

// The parent has to be a DmxMapFixture, because painting and dragging use m_fixture without
// checking it. No scene is attached yet, so setChannel and setScale place nothing here.
DmxMapChannel::DmxMapChannel(QObject *parent, int channel, int fixtureChannelIndex, bool outputTextEnabled)
    : QObject(parent)
    , m_fixture(qobject_cast<DmxMapFixture *>(parent))
    , m_fixtureChannelIndex(fixtureChannelIndex)
    , m_borderColor(DefaultBorder)
    , m_fillColor(Qt::white)
    , m_outputTextEnabled(outputTextEnabled)
{
    Q_ASSERT(m_fixture);
    setChannel(channel);
    setScale(1.0);
    // Without ItemSendsGeometryChanges itemChange would not hear of a drag, and this cell would
    // move alone and off the grid.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
}

DmxMapChannel::~DmxMapChannel() = default;

// A fixture cell starts below the number strip, so the base cell's channel number stays visible
// above it. At scale 1 with a line spacing of 16 its top is 18 and its height 32.
QRectF DmxMapChannel::boundingRect() const
{
    if (m_isBaseChannel)
        return m_rect;
    QRectF r = m_rect;
    r.setTop(lineSpacing() + 2 * m_scale);
    return r;
}

void DmxMapChannel::setChannel(int channel)
{
    m_channel = qBound(0, channel, 511);
    m_channelText = QString::number(m_channel + 1);
    if (auto *map = qobject_cast<DmxMapScene *>(scene()))
        map->reflowItem(this);
}

void DmxMapChannel::setScale(double s)
{
    // The scene has to be told while the old bounds still hold, or its item index goes stale.
    prepareGeometryChange();
    m_scale = s;
    m_font = QApplication::font();
    // Below a scale of about 0.08 int(12 * s) is 0, and QFont takes no point size under 1.
    m_font.setPointSize(qMax(1, int(12 * s)));
    m_lineSpacing = QFontMetricsF(m_font).lineSpacing();
    const qreal L = m_lineSpacing;
    m_rect = QRectF(0, 0, 100 * s, 50 * s);
    m_channelNumberRect = QRectF(2 * s, 2 * s, 96 * s, L);
    if (m_outputTextEnabled && m_textItem)
        placeTextItem();
    m_overlapMarker = QPolygonF(
        {QPointF(98 * s - 0.8 * L, 4 * s), QPointF(98 * s, 4 * s), QPointF(98 * s - 0.4 * L, 2 * s + 0.8 * L)});
    // A cell not yet on a map cuts its name slice when first painted.
    m_segmentValid = false;
    if (scene())
        createNameSegmentPixmap();
    update();
}

void DmxMapChannel::placeTextItem()
{
    m_textItem->setFont(m_font);
    m_textItem->setPos(10 + 25 * m_scale, 12.5 * m_scale - 3);
}

void DmxMapChannel::createNameSegmentPixmap()
{
    if (!m_fixture)
        return;
    // A one-cell base channel or a cell standing alone for a wider fixture
    // draws no slice.
    if (m_isFirstChannel && m_isLastChannel && (m_isBaseChannel || m_fixture->m_numChannels != 1)) {
        m_nameSegmentPixmap = QPixmap();
        m_segmentValid = false;
        return;
    }
    const qreal L = lineSpacing();
    const qreal w1 = 100 * m_scale + 1;
    const qreal h1 = m_rect.height() - L - 2 * m_scale - 1;
    m_nameSegmentRect = QRectF(0, 0, w1, h1);
    m_nameSegmentTargetRect = QRectF(0, L + 2 * m_scale, w1, h1);
    // At small scales the number strip uses up the cell: scale 0.3 with a line spacing of 14 gives
    // h1 = 15 - 14 - 0.6 - 1 = -0.6, which leaves nothing to cut.
    if (int(w1) <= 0 || int(h1) <= 0) {
        m_nameSegmentPixmap = QPixmap();
        m_segmentValid = false;
        return;
    }
    // The fixture renders its name image once per look; each cell cuts its
    // slice and keeps it until that image changes.
    const DmxMapFixture::NameImage &image = m_fixture->nameImage(m_fixture->isSelected(), m_scale, m_font, L);
    // The generation changes whenever the fixture renders again, and the index sits in the low 16
    // bits, so the key stands for one slice of one image. Generation 2 and index 3 give 131075.
    const quint64 key = (image.generation << 16) ^ quint64(m_fixtureChannelIndex);
    if (m_segmentValid && m_segmentKey == key)
        return;
    QImage slice(int(w1), int(h1), QImage::Format_ARGB32_Premultiplied);
    slice.fill(Qt::transparent);
    {
        QPainter p(&slice);
        // Cell 2 at scale 0.5 copies from x = 100 of the fixture's image.
        p.drawImage(QPointF(0, 0), image.image, QRectF(m_fixtureChannelIndex * 100 * m_scale, 0, w1, h1));
    }
    m_nameSegmentPixmap = QPixmap::fromImage(slice);
    m_segmentKey = key;
    m_segmentValid = true;
}

void DmxMapChannel::fixtureChangedSize()
{
    m_segmentValid = false;
    if (scene())
        createNameSegmentPixmap();
}

void DmxMapChannel::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    createNameSegmentPixmap();
}

// collidingItems leaves out the item itself and asks collidesWithItem, which matches equal
// positions. One fixture cell on a base cell is a single hit and no overlap; a second one makes it
// an overlap.
bool DmxMapChannel::isOverlapped() const
{
    if (!scene())
        return false;
    return scene()->collidingItems(this, Qt::IntersectsItemBoundingRect).size() >= 2;
}

void DmxMapChannel::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const bool overlapped = m_isBaseChannel && isOverlapped();
    const bool selected = option->state & QStyle::State_Selected;
    const QColor brush = selected ? SelectedColor : m_fillColor;
    const QColor inner = selected ? SelectedColor : InnerEdgeColor;

    const QRectF r = boundingRect();
    painter->fillRect(r, brush);
    const qreal x = std::floor(r.x()), y = std::floor(r.y());
    const qreal w = std::floor(r.width()), h = std::floor(r.height());
    // The outer ends of a block get the border colour and the joints inside it a pale one, so its
    // cells read as one fixture. A pen of width 0 stays one pixel wide at any zoom.
    painter->setPen(QPen(m_isFirstChannel ? m_borderColor : inner, 0));
    painter->drawLine(QPointF(x, y), QPointF(x, y + h));
    painter->setPen(QPen(m_isLastChannel ? m_borderColor : inner, 0));
    painter->drawLine(QPointF(x + w, y), QPointF(x + w, y + h));
    painter->setPen(QPen(m_borderColor, 0));
    painter->drawLine(QPointF(x, y), QPointF(x + w, y));
    painter->drawLine(QPointF(x, y + h), QPointF(x + w, y + h));

    if (m_scale < 0.5)
        return;
    if (m_isBaseChannel) {
        m_font.setPointSize(qMax(1, int(12 * m_scale)));
        m_font.setWeight(QFont::Bold);
        painter->setFont(m_font);
        painter->setPen(NumberColor);
        painter->drawText(m_channelNumberRect, Qt::AlignTop | Qt::AlignLeft, m_channelText);
        if (overlapped) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(QPen(OverlapColor, 0));
            painter->setBrush(brush);
            painter->drawPolygon(m_overlapMarker, Qt::OddEvenFill);
            painter->restore();
            m_overlapMarkerShown = true;
        }
    }
    const bool single = m_isFirstChannel && m_isLastChannel;
    if (single && (m_isBaseChannel || m_fixture->m_numChannels != 1))
        return;
    // A new selection state, name or font reaches the cell here: the fixture renders again, the
    // key no longer matches and a new slice is cut. Otherwise the call returns early.
    createNameSegmentPixmap();
    if (!m_nameSegmentPixmap.isNull())
        painter->drawPixmap(m_nameSegmentTargetRect, m_nameSegmentPixmap, m_nameSegmentRect);
}

// Qt calls this before the change takes effect, and the returned value replaces the proposed one.
// While m_inFixtureUpdate is set the fixture is already moving or selecting this cell, so the cell
// must not drive the block in turn; otherwise the two could keep calling each other.
QVariant DmxMapChannel::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange) {
        auto *map = qobject_cast<DmxMapScene *>(scene());
        if (m_isBaseChannel || !map || map->isPlacing())
            return value;
        const QPointF proposed = value.toPointF();
        const QPoint p(qRound(proposed.x()), qRound(proposed.y()));
        const qreal W = m_rect.width(), H = m_rect.height();
        // The channel under the middle of the dragged cell decides. At scale 1 a position of (130,
        // 60) probes (179, 85); left of the map the probe goes half a cell further out instead.
        const QPoint probe = p.x() < 0 ? QPoint(int(p.x() - 0.5 * W), int(p.y() + 0.5 * H))
                                       : QPoint(int(p.x() + 0.5 * W - 1), int(p.y() + 0.5 * H));
        const int c = map->pointToChannel(probe);
        const int i = m_fixtureChannelIndex;
        const int n = m_fixture->m_numChannels;
        // Keeps the whole block within 0 to 511. Cell 1 of a 4-channel fixture may take 1 to 509,
        // so a probe on channel 0 gives 1 and one on 511 gives 509.
        const int t = qMax(i, qMin(c, 512 - n + i));
        // Saved first, because moveAllChannels rewrites m_channel.
        const int previous = m_channel;
        if (!m_inFixtureUpdate)
            m_fixture->moveAllChannels(t - m_channel);
        // The second test also reports a drag that ends on its old channel if the fixture's stored
        // start disagrees with this cell. The block has moved by now, so the fixture's handler can
        // read the new start from its first cell.
        if (t != previous || (!m_inFixtureUpdate && m_fixture->m_proxyDmxAddress != previous - i))
            emit channelDragged(this, t);
        map->setCollidingBaseChannelsSelectable();
        return QPointF(map->channelToPoint(t));
    }
    if (change == ItemSelectedChange) {
        // isSelected() still returns the old state here, so the new one is handed on as sel.
        const bool sel = value.toBool();
        if (!m_inFixtureUpdate && m_fixture && sel != m_fixture->isSelected())
            m_fixture->selectAllChannels(sel);
        if (m_outputTextEnabled && m_textItem)
            applySelectionToOutput(sel);
        return value;
    }
    return QGraphicsItem::itemChange(change, value);
}

bool DmxMapChannel::collidesWithItem(const QGraphicsItem *other, Qt::ItemSelectionMode) const
{
    // Cells on the same channel share a grid point, so equal positions mean overlap and touching
    // edges do not count. The mode plays no part.
    return other && other->pos() == pos();
}

void DmxMapChannel::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The press ends here, so opening the overlap menu neither selects nor drags the base cell.
    if (m_isBaseChannel && m_overlapMarkerShown && m_overlapMarker.containsPoint(event->pos(), Qt::OddEvenFill)) {
        handleOverlapWidgetPress(event->screenPos());
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void DmxMapChannel::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
}

void DmxMapChannel::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_outputTextEnabled && m_textItem) {
        m_textItem->enableUserInput();
        event->accept();
    }
    QGraphicsItem::mouseDoubleClickEvent(event);
}

void DmxMapChannel::handleOverlapWidgetPress(const QPoint &screenPos)
{
    auto *map = qobject_cast<DmxMapScene *>(scene());
    if (!map)
        return;
    const QList<QGraphicsItem *> colliding = map->collidingItems(this, Qt::IntersectsItemBoundingRect);
    if (colliding.size() < 2)
        return;
    QMenu menu;
    QHash<QAction *, DmxMapFixture *> targets;
    QSet<QString> texts;
    for (QGraphicsItem *item : colliding) {
        if (item->type() != Type)
            continue;
        auto *cell = static_cast<DmxMapChannel *>(item);
        if (cell->m_isBaseChannel)
            continue;
        const QString text = DmxMapChannel::tr("%1, %2").arg(cell->m_fixture->m_name, cell->m_fixture->m_serialNumText);
        // Several hits with the same name and serial text give one entry, which leads to the first
        // fixture found.
        if (texts.contains(text))
            continue;
        texts.insert(text);
        targets.insert(menu.addAction(text), cell->m_fixture);
    }
    QAction *chosen = DmxMapScene::runMenu(&menu, screenPos);
    if (chosen && targets.contains(chosen))
        map->handleFixtureZRaiseRequested(targets.value(chosen));
}

void DmxMapChannel::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    if (!(m_outputTextEnabled && m_textItem && m_textItem->hasUserInputValue()))
        return;
    QMenu menu;
    QAction *reset = menu.addAction(tr("Reset Channel"));
    if (DmxMapScene::runMenu(&menu, event->screenPos()) == reset)
        emit signalResetUserValue(quint32(m_channel));
}

// Output value

void DmxMapChannel::setEnableOutputText(bool enabled)
{
    // The text item is created once, as a child item that is deleted with the cell. Disabling
    // keeps it, but the value setters and getters then act as if it were absent.
    m_outputTextEnabled = enabled;
    if (enabled && !m_textItem) {
        m_textItem = new DmxMapChannelTextItem(QStringLiteral("255"), this);
        m_textItem->setPos(35, 15);
        m_textItem->setFont(m_font);
        connect(m_textItem, &DmxMapChannelTextItem::signalUserInputChanged, this,
                &DmxMapChannel::handleUserInputChanged);
        connect(m_textItem, &DmxMapChannelTextItem::signalTextItemSelected, this,
                &DmxMapChannel::handleTextItemClicked);
    }
}

void DmxMapChannel::setSelectedOutputValue(quint32 value)
{
    if (m_outputTextEnabled && m_textItem)
        m_selectedOutputValue = value;
}

quint32 DmxMapChannel::getSelectedOutputValue() const
{
    return m_outputTextEnabled && m_textItem ? m_selectedOutputValue : 0;
}

void DmxMapChannel::setCurrentOutputValue(quint32 value)
{
    if (!(m_outputTextEnabled && m_textItem))
        return;
    m_currentOutputValue = value;
    m_textItem->setValue(value);
}

quint32 DmxMapChannel::getCurrentOutputValue() const
{
    return m_outputTextEnabled && m_textItem ? m_currentOutputValue : 0;
}

void DmxMapChannel::updateCurrentOutputValue()
{
    if (!(m_outputTextEnabled && m_textItem))
        return;
    // A typed value beats the selection value, which beats 0. With 40 typed and 255 for selection
    // the cell shows 40, selected or not.
    if (m_textItem->hasUserInputValue())
        setCurrentOutputValue(m_textItem->getUserInputValue());
    else if (isSelected())
        setCurrentOutputValue(m_selectedOutputValue);
    else
        setCurrentOutputValue(0);
}

void DmxMapChannel::setUserInputValue(quint32 value)
{
    if (!(m_outputTextEnabled && m_textItem))
        return;
    // Neither the shown text nor the user flag changes here; setHasUserInputValue(true) followed
    // by updateCurrentOutputValue brings the value into view.
    m_currentOutputValue = value;
    m_textItem->setUserInputValue(value);
}

bool DmxMapChannel::hasUserInputValue() const
{
    return m_outputTextEnabled && m_textItem && m_textItem->hasUserInputValue();
}

quint32 DmxMapChannel::getUserInputValue() const
{
    return m_outputTextEnabled && m_textItem ? m_textItem->getUserInputValue() : 0;
}

void DmxMapChannel::setHasUserInputValue(bool has)
{
    if (m_outputTextEnabled && m_textItem)
        m_textItem->setHasUserInputValue(has);
}

void DmxMapChannel::enableUserInput()
{
    if (m_outputTextEnabled && m_textItem)
        m_textItem->enableUserInput();
}

// Takes the state as an argument because itemChange calls it before isSelected() has changed.
// Callers check m_textItem first. Deselecting leaves a typed value standing.
void DmxMapChannel::applySelectionToOutput(bool selected)
{
    if (selected) {
        setCurrentOutputValue(m_textItem->hasUserInputValue() ? m_textItem->getUserInputValue()
                                                              : m_selectedOutputValue);
    } else if (!m_textItem->hasUserInputValue()) {
        setCurrentOutputValue(0);
    }
}

void DmxMapChannel::handleUserInputChanged(const QString &valueText)
{
    // An empty text means the field was cleared and asks for a reset. A new value is stored before
    // the signals go out, so receivers already read it.
    if (!valueText.isEmpty()) {
        bool ok = false;
        const uint value = valueText.toUInt(&ok);
        m_currentOutputValue = ok ? value : 0;
        emit signalHasUserValue(quint32(m_channel));
    } else {
        emit signalResetUserValue(quint32(m_channel));
    }
    emit signalUpdateLightData();
}

void DmxMapChannel::handleTextItemClicked()
{
    if (m_outputTextEnabled && m_textItem)
        applySelectionToOutput(true);
}
