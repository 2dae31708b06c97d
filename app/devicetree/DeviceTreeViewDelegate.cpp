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
constexpr int kArrowBand = 31;
constexpr int kArrowBandEnd = 12;

QString iconPath(const QString &name, const char *extension = ".png")
{
    return QStringLiteral(":/Resources/") + name + QLatin1String(extension);
}

bool matches(const QRegularExpression &expression, const QString &text)
{
    return !expression.pattern().isEmpty() && expression.isValid() && text.contains(expression);
}

} // namespace

DeviceTreeViewDelegate::DeviceTreeViewDelegate(QTreeView *view, QWidget *parent)
    : QStyledItemDelegate(parent)
    , m_devicePixelRatio(int(qGuiApp->devicePixelRatio()))
{
    Q_UNUSED(view)
}

QString DeviceTreeViewDelegate::getCountString(int shown, int total)
{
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
    m_icons.insert(path, pixmap);
    return pixmap;
}

QPixmap DeviceTreeViewDelegate::arrow(const QString &path) const
{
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

    const DeviceItem *item = source->getItem(sourceIndex);
    const int type = item->getDeviceType();
    if (!sourceIndex.isValid() || type < DeviceItem::NETWORK || type > DeviceItem::FIXTURE)
        return look;
    look.valid = true;

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool showsChildren = option.state.testFlag(QStyle::State_Children);
    const bool expanded = option.state.testFlag(QStyle::State_Open);
    const int state = type == DeviceItem::PORT && item->parent() ? item->parent()->state() : item->state();
    const int addressable = item->data(DeviceItem::AddressableRole, 0).toInt();
    look.selected = selected;

    QString iconName;
    look.firstLine = item->displayName();
    switch (type) {
    case DeviceItem::NETWORK: {
        const int shown = showsChildren ? proxy->rowCount(index) : 0;
        const int total = showsChildren ? source->rowCount(sourceIndex) : 0;
        look.firstLine += getCountString(shown, total);
        const QString ip = item->getIPAddress();
        look.secondLine = ip.isEmpty() ? item->data(DeviceItem::NetworkMapNameRole, 0).toString()
                                       : ip + QStringLiteral("  ") + item->data(DeviceItem::SubnetRole, 0).toString();
        iconName = selected
            ? QStringLiteral("device-network-invert")
            : (showsChildren ? QStringLiteral("device-network") : QStringLiteral("device-network-gray"));
        look.indent = 12;
        break;
    }
    case DeviceItem::DATA_SUPPLY:
        look.secondLine = item->getIPAddress();
        if (showsChildren)
            look.secondLine +=
                getCountString(proxy->getGrandChildCount(index), source->getGrandChildCount(sourceIndex));
        if (state == 1)
            iconName = selected ? QStringLiteral("spinner-invert") : QStringLiteral("spinner");
        else
            iconName = selected ? QStringLiteral("device-hxu-invert")
                                : (state == 2 ? QStringLiteral("device-hxu") : QStringLiteral("device-hxu-gray"));
        look.indent = 24;
        break;
    case DeviceItem::PORT:
        if (showsChildren)
            look.firstLine += getCountString(proxy->rowCount(index), source->rowCount(sourceIndex));
        iconName = selected ? QStringLiteral("device-port-invert")
                            : (state == 2 ? QStringLiteral("device-port") : QStringLiteral("device-port-gray"));
        look.indent = 36;
        break;
    default: // fixture
        look.secondLine = item->serialNumber();
        look.thirdText = QString::number(item->dmxAddress());
        if (state == 1)
            iconName = selected ? QStringLiteral("spinner-invert") : QStringLiteral("spinner");
        else
            iconName = selected ? QStringLiteral("device-quarn-invert")
                                : (state == 2 ? QStringLiteral("device-quarn") : QStringLiteral("device-quarn-gray"));
        look.indent = 48;
        break;
    }
    if (item->data(DeviceItem::ModifiedRole, 0).toBool()
        || (item->data(DeviceItem::DragDropRole, 0).toInt() != 0 && addressable == 1))
        iconName = selected ? QStringLiteral("device-unsaved-invert") : QStringLiteral("device-unsaved");
    look.iconFile = iconName.startsWith(QLatin1String("spinner")) ? iconPath(iconName, ".svg") : iconPath(iconName);

    switch (addressable) {
    case 0:
        if (item->data(DeviceItem::StatusRole, 0).toInt() == 2)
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
    if (selected) {
        look.font.setFamily(QStringLiteral("Open Sans SemiBold"));
        look.textColor = state == 1 ? kBlack : kWhite;
        look.background = hovered ? kSelectedHover : kSelected;
    } else if (hovered) {
        look.background = kHover;
    }
    if (showsChildren) {
        const QString name = expanded ? QStringLiteral("collapse") : QStringLiteral("expand");
        look.arrowFile = iconPath(selected ? name + QStringLiteral("-invert") : name, ".svg");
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
    const auto *proxy = static_cast<const DeviceSortFilterProxyModel *>(index.model());
    const QRegularExpression expression = proxy->filterRegularExpression();

    painter->save();
    QRect rect = option.rect;
    painter->fillRect(rect, look.background);

    const QPixmap iconPixmap = icon(look.iconFile);
    if (!iconPixmap.isNull()) {
        const int height = qRound(iconPixmap.height() / iconPixmap.devicePixelRatio());
        painter->drawPixmap(rect.left() + look.indent, rect.top() + (rect.height() - height) / 2, iconPixmap);
    }
    const QPixmap arrowPixmap = look.arrowFile.isEmpty() ? QPixmap() : arrow(look.arrowFile);
    if (!arrowPixmap.isNull()) {
        rect.setRight(rect.right() - kArrowBand);
        painter->drawPixmap(rect.right(), rect.top() + 20, arrowPixmap);
    }

    painter->setFont(look.font);
    const QRect textArea(QPoint(rect.left() + look.indent + 33, rect.top()), rect.bottomRight());
    QRect firstArea = textArea;
    if (!look.secondLine.isEmpty()) {
        const int half = textArea.height() / 2;
        firstArea = QRect(textArea.topLeft(), QPoint(textArea.right(), textArea.top() + half));
        QRect secondArea(QPoint(textArea.left(), textArea.top() + (half + 1) / 2 + 2), textArea.bottomRight());
        if (!look.thirdText.isEmpty()) {
            const int r = secondArea.right();
            const int b = secondArea.bottom();
            const QRect box(QPoint(r - 44, b - 23), QPoint(r - 9, b - 7));
            secondArea.setRight(r - 44);
            painter->setPen(look.selected ? look.textColor : kBoxFrame);
            painter->setBrush(Qt::NoBrush);
            // The outline on the box's own edge pixels.
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            painter->setPen(look.selected ? look.textColor : kGrayText);
            painter->drawText(box, Qt::AlignCenter, look.thirdText);
        }
        QColor secondColor = look.selected ? look.textColor : kGrayText;
        if (matches(expression, look.secondLine))
            secondColor = kSelected;
        painter->setPen(secondColor);
        const QString elided = QFontMetrics(look.font).elidedText(look.secondLine, Qt::ElideRight, secondArea.width());
        painter->drawText(secondArea, Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
    painter->setPen(matches(expression, look.firstLine) ? kSelected : look.textColor);
    painter->drawText(firstArea, Qt::AlignLeft | Qt::AlignVCenter, look.firstLine);
    painter->restore();
}

QSize DeviceTreeViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QModelIndex sourceIndex = index;
    if (const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(index.model()))
        sourceIndex = proxy->mapToSource(index);
    return QSize(QStyledItemDelegate::sizeHint(option, sourceIndex).width(), RowHeight);
}

bool DeviceTreeViewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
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
    if (mouse->button() == Qt::RightButton)
        emit itemRightClicked(index, globalPos);
    else
        emit itemClicked(index);
    return false;
}
