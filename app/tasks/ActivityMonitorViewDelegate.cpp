/*
 * Draws the rows of the activity monitor and turns mouse presses on them into signals. Painting
 * and clicking are tied together through the model: paint stores where it drew the command button
 * and the cancel text, and editorEvent tests the press against those areas. A row therefore has to
 * be painted before its buttons can respond. What is drawn depends on the row type and task state,
 * both read through item roles.
 */
#include "ActivityMonitorViewDelegate.h"

#include "ActivityMonitorItem.h"
#include "ActivityMonitorModel.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QTreeView>

namespace {
const QColor ROW_BACKGROUND(QStringLiteral("#F5F5F5"));
const QColor TITLE_LINE(QStringLiteral("#C4C4C4"));
const QColor TEXT_DARK(QStringLiteral("#000000"));
const QColor TEXT_GREY(QStringLiteral("#636367"));
const QColor TEXT_HOVER(QStringLiteral("#1B578E"));
const QString CANCEL_TEXT = QStringLiteral("Cancel task");
constexpr QSize ARROW_SIZE(16, 9);

QImage arrowImage(bool expanded)
{
    // Keyed by the open state, so it holds two images at most; a failed read is kept as a null
    // image.
    static QHash<bool, QImage> cache;
    auto it = cache.constFind(expanded);
    if (it != cache.constEnd())
        return *it;
    QImageReader reader(expanded ? QStringLiteral(":/Resources/expand.svg")
                                 : QStringLiteral(":/Resources/collapse.svg"));
    reader.setScaledSize(ARROW_SIZE);
    const QImage image = reader.read();
    cache.insert(expanded, image);
    return image;
}

// Inclusive corners, as the layout is written.
QRect box(int left, int top, int right, int bottom)
{
    // Both corners count as inside, so box(0, 0, 9, 9) is 10 pixels wide.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

// The pixel ratio is cut to a whole number once, here: 1.5 becomes 1 and does not get the 12-point
// font that paint uses from 2 upwards. A later change of screen has no effect.
ActivityMonitorViewDelegate::ActivityMonitorViewDelegate(QTreeView *view, QWidget *parent)
    : QStyledItemDelegate(parent)
    , m_view(view)
    , m_devicePixelRatio(int(qApp ? qApp->devicePixelRatio() : 1.0))
{
}

void ActivityMonitorViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const int kind = index.data(Qt::AccessibleDescriptionRole).toInt();
    if (kind != ActivityMonitorItem::TITLE && kind != ActivityMonitorItem::TASK
        && kind != ActivityMonitorItem::SUB_TASK) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Painting stores button areas in the model, hence the const_cast. With another model class,
    // such as a proxy, this is null and the row is drawn without storing any.
    auto *model = const_cast<ActivityMonitorModel *>(qobject_cast<const ActivityMonitorModel *>(index.model()));

    QFont normal = painter->font();
    normal.setWeight(QFont::Normal);
    if (m_devicePixelRatio >= 2)
        normal.setPointSize(12);
    QFont bold = normal;
    bold.setWeight(QFont::Bold);
    const QFontMetrics normalMetrics(normal);
    const QFontMetrics boldMetrics(bold);

    // Pairs with restore() at the end, so the fonts and pens set here do not carry over to the
    // next row.
    painter->save();
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString description = index.data(Qt::StatusTipRole).toString();
    const int state = index.data(Qt::CheckStateRole).toInt();
    const QRect rect = option.rect;
    const int L = rect.left();
    const int T = rect.top();
    const int R = rect.right();
    const int B = rect.bottom();
    // right() and bottom() are inclusive, hence the + 1: a row from y 40 to 69 is 30 high.
    const int H = B - T + 1;
    painter->fillRect(rect, ROW_BACKGROUND);

    QImage commandImage;
    QImage stateImage;
    QPoint statePoint;
    const auto drawText = [painter](const QRect &area, const QString &text, const QFont &font, const QColor &colour) {
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
    };

    if (kind == ActivityMonitorItem::TITLE) {
        QPen line(TITLE_LINE);
        line.setWidth(1);
        line.setJoinStyle(Qt::MiterJoin);
        painter->setPen(line);
        painter->drawLine(QPoint(L, B), QPoint(R, B));
        drawText(box(L + 10, T, R, B), title, bold, TEXT_DARK);
        const int titleWidth = boldMetrics.horizontalAdvance(title);
        const int tasks = index.model()->rowCount(index);
        if (tasks >= 1) {
            QString count = QStringLiteral("%1 task").arg(tasks);
            if (tasks >= 2)
                count += QLatin1Char('s');
            const int countWidth = boldMetrics.horizontalAdvance(count);
            // Leaves 45 pixels right of the count for the arrow, but keeps the count at least 15
            // past the title. With L 0, R 299, title 120 and count 50 wide, x is max(204, 135) =
            // 204; with R 199 it is max(104, 135) = 135.
            const int x = qMax(R - countWidth - 45, L + titleWidth + 15);
            drawText(box(x, T, R, B), count, normal, TEXT_DARK);
            const QImage image = index.data(Qt::EditRole).value<QImage>();
            // The title row keeps its last image when its children complete, so the state has to
            // be tested too or the spinner would stay.
            if (state != ActivityMonitorItem::COMPLETE && !image.isNull()) {
                stateImage = image;
                statePoint = QPoint(x - image.width() - 5, T + (H - image.height()) / 2);
            }
        }
        commandImage = arrowImage(option.state.testFlag(QStyle::State_Open));
    } else if (kind == ActivityMonitorItem::TASK) {
        drawText(box(L + 10, T, R, T + H / 2 - 1), title, normal, TEXT_DARK);
        int descriptionLeft = L + 10;
        const QImage image = index.data(Qt::EditRole).value<QImage>();
        if (state == ActivityMonitorItem::ERROR_STATE && !image.isNull()) {
            stateImage = image;
            // Centres the image in the lower half of the row: with H 40 and a height of 13 it
            // starts at T + 30 - 6 = T + 24.
            statePoint = QPoint(L + 10, T + (3 * H) / 4 - image.height() / 2);
            descriptionLeft = L + image.width() + 15;
        }
        drawText(box(descriptionLeft, T + H / 2, R, B), description, normal, TEXT_GREY);
        if (state != ActivityMonitorItem::COMPLETE && state != ActivityMonitorItem::ERROR_STATE) {
            // The cancel text follows the description, so its place changes with the text and has
            // to be stored again at each painting.
            const int x = descriptionLeft + normalMetrics.horizontalAdvance(description) + 5;
            // This is true for the whole row under the pointer, not just for the cancel text.
            const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
            drawText(box(x, T + H / 2, R, B), CANCEL_TEXT, bold, hovered ? TEXT_HOVER : TEXT_DARK);
            if (model)
                model->setItemCancelBtnRect(index, x, T + H / 2, boldMetrics.horizontalAdvance(CANCEL_TEXT), H / 2);
        }
        // A failed task still gets its command image, although its cancel text is left out above.
        if (state != ActivityMonitorItem::COMPLETE)
            commandImage = index.data(Qt::DecorationRole).value<QImage>();
    } else {
        const QImage image = index.data(Qt::EditRole).value<QImage>();
        // Without an image the text starts at 40. With one it starts 10 pixels after it: 50 for
        // the 30-pixel spinner, 32 for the 12-pixel tick.
        int textLeft = L + 40;
        if (!image.isNull()) {
            stateImage = image;
            statePoint = QPoint(L + 10, T + (H - image.height()) / 2);
            textLeft = L + image.width() + 20;
        }
        drawText(box(textLeft, T, R, B), title, normal, TEXT_GREY);
    }

    if (!commandImage.isNull()) {
        // Puts the image's centre 20 pixels from the right edge, so images of different widths
        // line up: a width of 20 starts at R - 30, a width of 14 at R - 27.
        const int p = R - 20 - commandImage.width() / 2;
        painter->drawImage(QPoint(p, T + (H - commandImage.height()) / 2), commandImage);
        // The click area takes the full row height, not just that of the image.
        if (model)
            model->setItemCmdBtnRect(index, p, T, R - L - p + 1, H);
    }
    if (!stateImage.isNull())
        painter->drawImage(statePoint, stateImage);
    painter->restore();
}

QSize ActivityMonitorViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

// Returns true for every event, so neither the base class nor an editor acts on it. A press gives
// one signal at most, and only the left button gives any.
bool ActivityMonitorViewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                              const QStyleOptionViewItem &option, const QModelIndex &index)
{
    Q_UNUSED(option)
    if (event->type() != QEvent::MouseButtonPress)
        return true;
    auto *activityModel = qobject_cast<ActivityMonitorModel *>(model);
    if (!activityModel)
        return true;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Stretches the command area up to y 0 before the test, so only its sides and lower edge still
    // limit the click; the next painting of the button sets it afresh.
    activityModel->clearItemCmdBtnY(index);
    const QPoint position = mouse->position().toPoint();
    const bool left = mouse->button() == Qt::LeftButton;
    // Tested first, so the command button wins where the two areas overlap. On the title row this
    // button is the arrow.
    if (left && activityModel->itemCmdButtonContains(index, position)) {
        emit itemCommandButtonClicked(index);
    } else if (activityModel->itemCancelButtonContains(index, position)) {
        // Another button pressed on the cancel text ends here without a signal.
        if (left)
            emit itemCancelButtonClicked(index);
    } else if (left) {
        emit itemClicked(index);
    }
    return true;
}
