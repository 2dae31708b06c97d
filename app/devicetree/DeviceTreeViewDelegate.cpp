/*
 * Paints the rows of the device tree and turns mouse presses and releases on them into signals.
 * rowLook works out a row's texts, colours and picture names from its DeviceItem, and paint lays
 * them out and draws them. This needs an index of a DeviceSortFilterProxyModel whose source is a
 * DeviceModel; for other indexes paint hands over to the base delegate. Pixmaps are loaded once
 * per path and kept in two caches, one for row pictures and one for arrows. paint and editorEvent
 * share kArrowBand, which keeps the drawn arrow and its click area in line.
 */
#include "DeviceTreeViewDelegate.h"

#include "DeviceItem.h"
#include "DeviceModel.h"
#include "DeviceSortFilterProxyModel.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTreeView>

namespace {

const QColor kWhite(QStringLiteral("#FFFFFF"));
const QColor kBlack(QStringLiteral("#000000"));
const QColor kSelected(QStringLiteral("#2C94F7"));
const QColor kSelectedHover(QStringLiteral("#0057A8"));
const QColor kHover(QStringLiteral("#E5F2FE"));
const QColor kAddressable(QStringLiteral("#F0F8FA"));
const QColor kNotAddressable(QStringLiteral("#F5F5F5"));
const QColor kEnabledNetwork(QStringLiteral("#E8E8E8"));
const QColor kGrayText(QStringLiteral("#636367"));
const QColor kBoxFrame(QStringLiteral("#D8D8D9"));

constexpr int kIconWidth = 25;
// Distances in pixels from the row's right edge. With the edge at 299, paint puts the arrow at x =
// 268 and editorEvent takes left presses from 268 to 287 as arrow clicks.
constexpr int kArrowBand = 31;
constexpr int kArrowBandEnd = 12;

QString iconPath(const QString &name, const char *extension = ".png")
{
    return QStringLiteral(":/Resources/") + name + QLatin1String(extension);
}

bool matches(const QRegularExpression &expression, const QString &text)
{
    // An empty pattern would match every text, so it is ruled out first and nothing is highlighted
    // without a search.
    return !expression.pattern().isEmpty() && expression.isValid() && text.contains(expression);
}

// What the row's look is worked out from.
struct RowFacts
{
    const DeviceSortFilterProxyModel *proxy;
    const DeviceModel *source;
    QModelIndex index;
    // Both indexes name the same row; the counts need the pair, one for the rows shown and one for
    // all rows.
    QModelIndex sourceIndex;
    const DeviceItem *item;
    bool selected = false;
    bool showsChildren = false;
    int state = 0; // a port shows its supply's
};

using RowLook = DeviceTreeViewDelegate::RowLook;

// The device picture: inverted when selected, grey until the device is read.
QString deviceIcon(const QString &name, const RowFacts &row)
{
    if (row.selected)
        return name + QStringLiteral("-invert");
    return row.state == 2 ? name : name + QStringLiteral("-gray");
}

// A spinner while the device is being read.
QString busyOrDeviceIcon(const QString &name, const RowFacts &row)
{
    if (row.state == 1)
        return row.selected ? QStringLiteral("spinner-invert") : QStringLiteral("spinner");
    return deviceIcon(name, row);
}

// " (shown/total)" of the row's children, or of their children.
QString childCount(const RowFacts &row, bool grandChildren = false)
{
    if (grandChildren)
        return DeviceTreeViewDelegate::getCountString(row.proxy->getGrandChildCount(row.index),
                                                      row.source->getGrandChildCount(row.sourceIndex));
    return DeviceTreeViewDelegate::getCountString(row.proxy->rowCount(row.index),
                                                  row.source->rowCount(row.sourceIndex));
}

// Each kind fills its texts and indent and returns its picture's name.
QString networkTexts(RowLook &look, const RowFacts &row)
{
    look.firstLine += row.showsChildren ? childCount(row) : DeviceTreeViewDelegate::getCountString(0, 0);
    const QString ip = row.item->getIPAddress();
    look.secondLine = ip.isEmpty() ? row.item->data(DeviceItem::NetworkMapNameRole, 0).toString()
                                   : ip + QStringLiteral("  ") + row.item->data(DeviceItem::SubnetRole, 0).toString();
    look.indent = 12;
    if (row.selected)
        return QStringLiteral("device-network-invert");
    return row.showsChildren ? QStringLiteral("device-network") : QStringLiteral("device-network-gray");
}

QString supplyTexts(RowLook &look, const RowFacts &row)
{
    look.secondLine = row.item->getIPAddress();
    // A supply's direct children are ports, so its count of fixtures is taken one level further
    // down.
    if (row.showsChildren)
        look.secondLine += childCount(row, true);
    look.indent = 24;
    return busyOrDeviceIcon(QStringLiteral("device-hxu"), row);
}

QString portTexts(RowLook &look, const RowFacts &row)
{
    // There is no second line here, so paint gives the first line the full height of the row.
    if (row.showsChildren)
        look.firstLine += childCount(row);
    look.indent = 36;
    return deviceIcon(QStringLiteral("device-port"), row);
}

QString fixtureTexts(RowLook &look, const RowFacts &row)
{
    look.secondLine = row.item->serialNumber();
    const int address = row.item->dmxAddress();
    // An address of 0 or less leaves the text empty, and paint then draws no box.
    look.thirdText = address > 0 ? QString::number(address) : QString();
    look.thirdTextUnconfirmed = address > 0 && (row.item->unconfirmed() & DeviceItem::UnconfirmedAddress);
    look.indent = 48;
    return busyOrDeviceIcon(QStringLiteral("device-quarn"), row);
}

// Background by addressing state, then selection and hover over it.
void applyColours(RowLook &look, const RowFacts &row, int addressable, bool hovered)
{
    switch (addressable) {
    case 0:
        if (row.item->data(DeviceItem::StatusRole, 0).toInt() == 2)
            look.background = kEnabledNetwork;
        break;
    case 1:
        look.background = kAddressable;
        break;
    case 2:
        look.textColor = kGrayText;
        look.background = kNotAddressable;
        break;
    default:
        break;
    }
    // Selection comes after the addressing colours so that it replaces them: a selected row with
    // addressable 2 gets white text, not grey, or black in state 1. Hover alone changes just the
    // background.
    if (row.selected) {
        look.font.setFamily(QStringLiteral("Open Sans SemiBold"));
        look.textColor = row.state == 1 ? kBlack : kWhite;
        look.background = hovered ? kSelectedHover : kSelected;
    } else if (hovered) {
        look.background = kHover;
    }
}

} // namespace

// The pixel ratio is read once and cut to a whole number, so 1.5 counts as 1 and the switch to a
// point size in rowLook starts at 2.
DeviceTreeViewDelegate::DeviceTreeViewDelegate(QTreeView *view, QWidget *parent)
    : QStyledItemDelegate(parent)
    , m_devicePixelRatio(int(qGuiApp->devicePixelRatio()))
{
    Q_UNUSED(view)
}

QString DeviceTreeViewDelegate::getCountString(int shown, int total)
{
    // For example, 8 of 8 gives " (8)" and 3 of 8 gives " (3/8)".
    if (shown == total)
        return QStringLiteral(" (%1)").arg(total);
    return QStringLiteral(" (%1/%2)").arg(shown).arg(total);
}

QPixmap DeviceTreeViewDelegate::icon(const QString &path) const
{
    auto it = m_icons.constFind(path);
    if (it != m_icons.constEnd())
        return *it;
    QPixmap pixmap(path);
    if (!pixmap.isNull())
        pixmap = pixmap.scaledToWidth(kIconWidth, Qt::FastTransformation);
    // A pixmap that failed to load is stored too, so a bad path is tried once and not at every
    // paint.
    m_icons.insert(path, pixmap);
    return pixmap;
}

QPixmap DeviceTreeViewDelegate::arrow(const QString &path) const
{
    // Arrows keep their own size, hence a cache apart from the icons, which are scaled to
    // kIconWidth.
    auto it = m_arrows.constFind(path);
    if (it != m_arrows.constEnd())
        return *it;
    const QPixmap pixmap(path);
    m_arrows.insert(path, pixmap);
    return pixmap;
}

DeviceTreeViewDelegate::RowLook DeviceTreeViewDelegate::rowLook(const QStyleOptionViewItem &option,
                                                                const QModelIndex &index) const
{
    RowLook look;
    const auto *proxy = qobject_cast<const DeviceSortFilterProxyModel *>(index.model());
    const auto *source = proxy ? qobject_cast<const DeviceModel *>(proxy->sourceModel()) : nullptr;
    if (!proxy || !source)
        return look;
    const QModelIndex sourceIndex = proxy->mapToSource(index);
    look.textColor = kBlack;
    look.background = kWhite;
    look.font = option.font;
    look.font.setPixelSize(12);
    if (m_devicePixelRatio >= 2)
        look.font.setPointSize(12);

    // getItem gives the root for an invalid index, so the type can be read before the validity
    // test. The range test leaves four kinds, which is why the default case further down can stand
    // for fixtures.
    const DeviceItem *item = source->getItem(sourceIndex);
    const int type = item->getDeviceType();
    if (!sourceIndex.isValid() || type < DeviceItem::NETWORK || type > DeviceItem::FIXTURE)
        return look;
    look.valid = true;

    RowFacts row{proxy, source, index, sourceIndex, item};
    row.selected = option.state.testFlag(QStyle::State_Selected);
    row.showsChildren = option.state.testFlag(QStyle::State_Children);
    row.state = type == DeviceItem::PORT && item->parent() ? item->parent()->state() : item->state();
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const int addressable = item->data(DeviceItem::AddressableRole, 0).toInt();
    look.selected = row.selected;

    look.firstLine = item->displayName();
    look.firstLineUnconfirmed = item->unconfirmed() & DeviceItem::UnconfirmedName;
    QString iconName;
    switch (type) {
    case DeviceItem::NETWORK:
        iconName = networkTexts(look, row);
        break;
    case DeviceItem::DATA_SUPPLY:
        iconName = supplyTexts(look, row);
        break;
    case DeviceItem::PORT:
        iconName = portTexts(look, row);
        break;
    default:
        iconName = fixtureTexts(look, row);
        break;
    }
    // This replaces the picture chosen above, even a spinner. A DragDropRole value counts only
    // where addressable is 1.
    if (item->data(DeviceItem::ModifiedRole, 0).toBool()
        || (item->data(DeviceItem::DragDropRole, 0).toInt() != 0 && addressable == 1))
        iconName = row.selected ? QStringLiteral("device-unsaved-invert") : QStringLiteral("device-unsaved");
    // The extension follows from the name: spinners are SVG files, so a new picture whose name
    // starts with "spinner" must be one as well.
    look.iconFile = iconName.startsWith(QLatin1String("spinner")) ? iconPath(iconName, ".svg") : iconPath(iconName);

    applyColours(look, row, addressable, hovered);
    if (row.showsChildren) {
        const QString name =
            option.state.testFlag(QStyle::State_Open) ? QStringLiteral("collapse") : QStringLiteral("expand");
        look.arrowFile = iconPath(row.selected ? name + QStringLiteral("-invert") : name, ".svg");
    }
    return look;
}

void DeviceTreeViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const RowLook look = rowLook(option, index);
    if (!look.valid) {
        const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(index.model());
        QStyledItemDelegate::paint(painter, option, proxy ? proxy->mapToSource(index) : index);
        return;
    }
    // A valid look proves that the cast in rowLook succeeded, so the type needs no second check.
    const auto *proxy = static_cast<const DeviceSortFilterProxyModel *>(index.model());
    const QRegularExpression expression = proxy->filterRegularExpression();

    // The painter also serves the rows drawn after this one, so pen, brush and font must be put
    // back by restore().
    painter->save();
    QRect rect = option.rect;
    painter->fillRect(rect, look.background);

    const QPixmap iconPixmap = icon(look.iconFile);
    if (!iconPixmap.isNull()) {
        // A pixmap's height counts device pixels; dividing by its ratio gives the logical height
        // needed to centre it in the row.
        const int height = qRound(iconPixmap.height() / iconPixmap.devicePixelRatio());
        painter->drawPixmap(rect.left() + look.indent, rect.top() + (rect.height() - height) / 2, iconPixmap);
    }
    const QPixmap arrowPixmap = look.arrowFile.isEmpty() ? QPixmap() : arrow(look.arrowFile);
    if (!arrowPixmap.isNull()) {
        // Cutting the right edge keeps the text clear of the arrow. The arrow is drawn at the new
        // edge, so the order matters.
        rect.setRight(rect.right() - kArrowBand);
        painter->drawPixmap(rect.right(), rect.top() + 20, arrowPixmap);
    }

    painter->setFont(look.font);
    // The 33 pixels clear the picture of 25 and leave a gap of 8: a network, with indent 12, has
    // its text start 45 pixels into the row.
    const QRect textArea(QPoint(rect.left() + look.indent + 33, rect.top()), rect.bottomRight());
    QRect firstArea = textArea;
    if (!look.secondLine.isEmpty()) {
        const int half = textArea.height() / 2;
        firstArea = QRect(textArea.topLeft(), QPoint(textArea.right(), textArea.top() + half));
        // The two areas overlap to bring the lines closer together. In a row 40 high, half is 20,
        // the first line is centred near 10, and the second area runs from 12 to 39, so its text
        // is centred near 25 and not 30.
        QRect secondArea(QPoint(textArea.left(), textArea.top() + (half + 1) / 2 + 2), textArea.bottomRight());
        if (!look.thirdText.isEmpty()) {
            const int r = secondArea.right();
            const int b = secondArea.bottom();
            const QRect box(QPoint(r - 44, b - 23), QPoint(r - 9, b - 7));
            // The second line ends where the box begins, and the eliding below uses that width.
            // With r at 200 the box covers 156 to 191 and the text area stops at 156.
            secondArea.setRight(r - 44);
            painter->setPen(look.selected ? look.textColor : kBoxFrame);
            painter->setBrush(Qt::NoBrush);
            // The outline on the box's own edge pixels.
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            painter->setPen(look.selected ? look.textColor : kGrayText);
            QFont boxFont = look.font;
            boxFont.setItalic(look.thirdTextUnconfirmed);
            painter->setFont(boxFont);
            painter->drawText(box, Qt::AlignCenter, look.thirdText);
            painter->setFont(look.font);
        }
        QColor secondColor = look.selected ? look.textColor : kGrayText;
        if (matches(expression, look.secondLine))
            secondColor = kSelected;
        painter->setPen(secondColor);
        const QString elided = QFontMetrics(look.font).elidedText(look.secondLine, Qt::ElideRight, secondArea.width());
        painter->drawText(secondArea, Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
    painter->setPen(matches(expression, look.firstLine) ? kSelected : look.textColor);
    QFont firstFont = look.font;
    firstFont.setItalic(look.firstLineUnconfirmed);
    painter->setFont(firstFont);
    painter->drawText(firstArea, Qt::AlignLeft | Qt::AlignVCenter, look.firstLine);
    painter->restore();
}

QSize DeviceTreeViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QModelIndex sourceIndex = index;
    if (const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(index.model()))
        sourceIndex = proxy->mapToSource(index);
    // The width comes from the source row's data, while the height is the same for every row.
    return QSize(QStyledItemDelegate::sizeHint(option, sourceIndex).width(), RowHeight);
}

bool DeviceTreeViewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    // Returning true tells the view that the event is used up, so events other than press and
    // release start no editing.
    Q_UNUSED(model)
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return true;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const QPoint globalPos = mouse->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        const int right = option.rect.right();
        const bool inArrow = pos.x() >= right - kArrowBand && pos.x() <= right - kArrowBandEnd
            && pos.y() >= option.rect.top() && pos.y() <= option.rect.bottom();
        if (mouse->button() == Qt::LeftButton && inArrow) {
            emit itemArrowClicked(index, mouse->modifiers().testFlag(Qt::AltModifier));
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            emit itemRightClicked(index, globalPos);
            return false;
        }
        emit itemClicked(index);
        return false;
    }
    // The release reports the row again, so a click outside the arrow emits its signal twice and
    // receivers must cope with that. Every button but the right one counts as a plain click.
    if (mouse->button() == Qt::RightButton)
        emit itemRightClicked(index, globalPos);
    else
        emit itemClicked(index);
    return false;
}
