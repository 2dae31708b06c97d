/*
 * Paints each row by the kind found under Qt::AccessibleDescriptionRole and sorts out mouse
 * presses on it. The row functions draw the text and note in a RowPaint which pictures belong to
 * the row; paintPictures then draws those. Painting also hands the model the areas of the cancel
 * text and the command button, and editorEvent later asks the model whether a press lies in one of
 * them. The areas used for presses therefore come from an earlier paint, and a layout change has
 * to keep the drawing and the recorded areas together.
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

// The cache holds at most two pictures, one for each state, so the SVG is not rendered again for
// each painted row. A failed read is cached as well; its null image makes paintPictures draw no
// arrow.
QImage arrowImage(bool expanded)
{
    static QHash<bool, QImage> cache;
    auto it = cache.constFind(expanded);
    if (it != cache.constEnd())
        return *it;
    QImageReader reader(expanded ? QStringLiteral(":/Resources/expand.svg")
                                 : QStringLiteral(":/Resources/collapse.svg"));
    // Set before read(), so the SVG is rendered directly at this size and not scaled afterwards.
    reader.setScaledSize(ARROW_SIZE);
    const QImage image = reader.read();
    cache.insert(expanded, image);
    return image;
}

// Inclusive corners, as the layout is written.
QRect box(int left, int top, int right, int bottom)
{
    // Both corners belong to the rectangle: box(0, 0, 9, 9) is 10 wide and 10 high.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
// One row being painted: where, with which fonts, and the pictures the row
// kind chose for the command button and the state.
struct RowPaint
{
    // Members are initialised in the order of their declaration, so H has to stay declared after T
    // and B. A rectangle with top 20 and height 40 has its bottom at 59, and H = 59 - 20 + 1 = 40.
    RowPaint(QPainter *p, const QFont &normalFont, const QFont &boldFont, const QRect &rect, const QModelIndex &i)
        : painter(p)
        , index(i)
        , normal(normalFont)
        , bold(boldFont)
        , normalMetrics(normalFont)
        , boldMetrics(boldFont)
        , L(rect.left())
        , T(rect.top())
        , R(rect.right())
        , B(rect.bottom())
        , H(B - T + 1)
        , title(i.data(Qt::DisplayRole).toString())
        , description(i.data(Qt::StatusTipRole).toString())
        , state(i.data(Qt::CheckStateRole).toInt())
    {
    }

    // Leaves its font and pen set on the painter; the save() and restore() in paint() undo them
    // after the row.
    void text(const QRect &area, const QString &text, const QFont &font, const QColor &colour) const
    {
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    QPainter *painter;
    QModelIndex index;
    QFont normal;
    QFont bold;
    QFontMetrics normalMetrics;
    QFontMetrics boldMetrics;
    int L, T, R, B, H;
    QString title;
    QString description;
    int state;
    // An image left null means that nothing is drawn for it. statePoint has a meaning only when
    // stateImage is set, so set the two together.
    QImage commandImage;
    QImage stateImage;
    QPoint statePoint;
};

// Title, line under it, task count with the state picture, and the arrow.
void paintTitleRow(RowPaint &row, bool expanded)
{
    QPen line(TITLE_LINE);
    line.setWidth(1);
    line.setJoinStyle(Qt::MiterJoin);
    row.painter->setPen(line);
    row.painter->drawLine(QPoint(row.L, row.B), QPoint(row.R, row.B));
    row.text(box(row.L + 10, row.T, row.R, row.B), row.title, row.bold, TEXT_DARK);
    const int titleWidth = row.boldMetrics.horizontalAdvance(row.title);
    const int tasks = row.index.model()->rowCount(row.index);
    if (tasks >= 1) {
        QString count = QStringLiteral("%1 task").arg(tasks);
        if (tasks >= 2)
            count += QLatin1Char('s');
        const int countWidth = row.boldMetrics.horizontalAdvance(count);
        // Puts the count near the right edge with room for the arrow, but at least 15 pixels after
        // the title. With L 0, R 399 and a count 50 wide, a title of 100 gives max(304, 115) =
        // 304; a title of 320 gives max(304, 335) = 335.
        const int x = qMax(row.R - countWidth - 45, row.L + titleWidth + 15);
        row.text(box(x, row.T, row.R, row.B), count, row.normal, TEXT_DARK);
        const QImage image = row.index.data(Qt::EditRole).value<QImage>();
        if (row.state != ActivityMonitorItem::COMPLETE && !image.isNull()) {
            row.stateImage = image;
            // The picture is placed from the count's x, 5 pixels to its left, so a title without
            // tasks shows none.
            row.statePoint = QPoint(x - image.width() - 5, row.T + (row.H - image.height()) / 2);
        }
    }
    // Set outside the task check, so a title row without tasks gets its arrow too.
    row.commandImage = arrowImage(expanded);
}

// Title above, description (after an error picture) and "Cancel task" below.
void paintTaskRow(RowPaint &row, bool hovered, ActivityMonitorModel *model)
{
    const int T = row.T;
    const int H = row.H;
    // The title takes the upper half and the second line starts at T + H / 2: for H = 40 that is T
    // to T + 19, then T + 20 onwards.
    row.text(box(row.L + 10, T, row.R, T + H / 2 - 1), row.title, row.normal, TEXT_DARK);
    int descriptionLeft = row.L + 10;
    const QImage image = row.index.data(Qt::EditRole).value<QImage>();
    if (row.state == ActivityMonitorItem::ERROR_STATE && !image.isNull()) {
        row.stateImage = image;
        // Centred on the lower half, at three quarters of the height: with H = 40 and a picture 16
        // high, its top is at T + 30 - 8 = T + 22.
        row.statePoint = QPoint(row.L + 10, T + (3 * H) / 4 - image.height() / 2);
        // Ten pixels before the picture and five after it; a picture 16 wide moves the text to L +
        // 31.
        descriptionLeft = row.L + image.width() + 15;
    }
    row.text(box(descriptionLeft, T + H / 2, row.R, row.B), row.description, row.normal, TEXT_GREY);
    if (row.state != ActivityMonitorItem::COMPLETE && row.state != ActivityMonitorItem::ERROR_STATE) {
        const int x = descriptionLeft + row.normalMetrics.horizontalAdvance(row.description) + 5;
        // The hover flag belongs to the whole row, so the text changes colour wherever the mouse
        // is on the row.
        row.text(box(x, T + H / 2, row.R, row.B), CANCEL_TEXT, row.bold, hovered ? TEXT_HOVER : TEXT_DARK);
        // The recorded area starts at the same x as the drawn text and is as wide as its bold
        // form, so it moves with the length of the description.
        if (model)
            model->setItemCancelBtnRect(row.index, x, T + H / 2, row.boldMetrics.horizontalAdvance(CANCEL_TEXT), H / 2);
    }
    // A task in the error state has no cancel text but still gets its command picture; only a
    // complete one goes without.
    if (row.state != ActivityMonitorItem::COMPLETE)
        row.commandImage = row.index.data(Qt::DecorationRole).value<QImage>();
}

// The state picture, then the step's text.
void paintSubTaskRow(RowPaint &row)
{
    const QImage image = row.index.data(Qt::EditRole).value<QImage>();
    int textLeft = row.L + 40;
    if (!image.isNull()) {
        row.stateImage = image;
        row.statePoint = QPoint(row.L + 10, row.T + (row.H - image.height()) / 2);
        // Leaves 10 pixels on either side of the picture, so one 16 wide puts the text at L + 36.
        // Without a picture it starts at L + 40.
        textLeft = row.L + image.width() + 20;
    }
    row.text(box(textLeft, row.T, row.R, row.B), row.title, row.normal, TEXT_GREY);
}

// The command button at the right end, its area kept for presses, and the
// state picture.
void paintPictures(const RowPaint &row, ActivityMonitorModel *model)
{
    if (!row.commandImage.isNull()) {
        // The picture's centre lies about 20 pixels from the right edge: with R = 399 and a width
        // of 16, p = 399 - 20 - 8 = 371.
        const int p = row.R - 20 - row.commandImage.width() / 2;
        row.painter->drawImage(QPoint(p, row.T + (row.H - row.commandImage.height()) / 2), row.commandImage);
        if (model)
            model->setItemCmdBtnRect(row.index, p, row.T, row.R - row.L - p + 1, row.H);
    }
    if (!row.stateImage.isNull())
        row.painter->drawImage(row.statePoint, row.stateImage);
}
} // namespace

// The ratio is cut to a whole number, so 1.5 counts as 1 and the larger font starts at 2. It is
// read once here; a later change of screen has no effect on this delegate.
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
    // An index gives only a const model, while painting has to record button areas in it, hence
    // the cast. With another model class, such as a proxy, the result is null: rows are still
    // painted, but no areas are recorded.
    auto *model = const_cast<ActivityMonitorModel *>(qobject_cast<const ActivityMonitorModel *>(index.model()));

    // The size is settled before bold is copied from normal, so both fonts share it.
    QFont normal = painter->font();
    normal.setWeight(QFont::Normal);
    if (m_devicePixelRatio >= 2)
        normal.setPointSize(12);
    QFont bold = normal;
    bold.setWeight(QFont::Bold);

    painter->save();
    RowPaint row(painter, normal, bold, option.rect, index);
    // Comes before the row functions, as it would otherwise cover their text.
    painter->fillRect(option.rect, ROW_BACKGROUND);
    if (kind == ActivityMonitorItem::TITLE)
        paintTitleRow(row, option.state.testFlag(QStyle::State_Open));
    else if (kind == ActivityMonitorItem::TASK)
        paintTaskRow(row, option.state.testFlag(QStyle::State_MouseOver), model);
    else
        paintSubTaskRow(row);
    paintPictures(row, model);
    painter->restore();
}

QSize ActivityMonitorViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

// Returns true on every path, which tells the view that the event is handled. The base version,
// which can toggle Qt::CheckStateRole on a press, is not called, so it can't alter the task state
// that this row keeps under that role.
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
    activityModel->clearItemCmdBtnY(index);
    const QPoint position = mouse->position().toPoint();
    const bool left = mouse->button() == Qt::LeftButton;
    // The command button is tested first and wins if the areas overlap. A left press outside both
    // areas counts as a click on the row; other mouse buttons emit nothing in any branch.
    if (left && activityModel->itemCmdButtonContains(index, position)) {
        emit itemCommandButtonClicked(index);
    } else if (activityModel->itemCancelButtonContains(index, position)) {
        if (left)
            emit itemCancelButtonClicked(index);
    } else if (left) {
        emit itemClicked(index);
    }
    return true;
}
