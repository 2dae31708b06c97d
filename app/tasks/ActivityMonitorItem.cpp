/*
 * Keeps a tree of progress rows and works out, from a state change on one row, what it and its
 * relatives show: a state number, a state image and a command image. Changes on a sub-task climb
 * through its task to the title row, where COMPLETE makes each level judge its own children again,
 * while a pause goes down from a task to its sub-tasks. Images come from a cache shared by all
 * rows, and times from one replaceable clock. Button rectangles are only stored here; the painting
 * code has to set them before a click can match.
 */
#include "ActivityMonitorItem.h"

#include <QDateTime>
#include <QHash>
#include <QImageReader>

namespace {
const QString PAUSE_IMAGE = QStringLiteral(":/Resources/pause.svg");
const QString RESUME_IMAGE = QStringLiteral(":/Resources/resume.svg");
const QString COMPLETE_IMAGE = QStringLiteral(":/Resources/task-complete.svg");
const QString PENDING_IMAGE = QStringLiteral(":/Resources/task-pending.svg");
const QString SPINNER_IMAGE = QStringLiteral(":/Resources/spinner.svg");
const QString PAUSED_SPINNER_IMAGE = QStringLiteral(":/Resources/spinner-pause.svg");
const QString CANCEL_IMAGE = QStringLiteral(":/Resources/cancel.svg");
const QString ERROR_IMAGE = QStringLiteral(":/Resources/task-error.svg");

constexpr QSize PAUSE_SIZE(20, 20);
constexpr QSize RESUME_SIZE(20, 20);
constexpr QSize COMPLETE_SIZE(12, 12);
constexpr QSize PENDING_SIZE(14, 14);
constexpr QSize SPINNER_SIZE(30, 30);
constexpr QSize PAUSED_SPINNER_SIZE(16, 16);
constexpr QSize CANCEL_SIZE(14, 14);
constexpr QSize ERROR_SIZE(14, 13);

// Rows are used from the GUI thread only, so the cache needs no lock.
QImage loadImage(const QString &path, const QSize &size)
{
    // The key joins path and size, such as ":/Resources/pause.svg@20x20", so one picture at two
    // sizes gets two entries.
    static QHash<QString, QImage> cache;
    const QString key =
        path + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QImageReader reader(path);
    // Asking for the size before reading lets an SVG be rendered at that size; the scaling below
    // covers a reader that returned some other size.
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A failed read is stored as a null image too, so a missing picture is tried once and then
    // stays blank.
    cache.insert(key, image);
    return image;
}

qint64 systemClock()
{
    return QDateTime::currentSecsSinceEpoch();
}

// One clock serves all rows, so a replacement also affects later readings on rows that already
// exist.
ActivityMonitorItem::Clock s_clock = &systemClock;
} // namespace

// A null pointer puts the system clock back, so s_clock can be called without a check.
void ActivityMonitorItem::setClock(Clock clock)
{
    s_clock = clock ? clock : &systemClock;
}

// Takes title and description from the first two values, leaves a missing one empty and ignores
// the rest. The parent pointer is only stored: the caller must also call appendChild on the
// parent, or row() gives -1 and the parent does not delete this row.
ActivityMonitorItem::ActivityMonitorItem(const QList<QVariant> &data, int itemType, ActivityMonitorItem *parent)
    : m_parentItem(parent)
    , m_title(data.isEmpty() ? QString() : data.at(0).toString())
    , m_description(data.size() < 2 ? QString() : data.at(1).toString())
    , m_itemType(itemType)
{
}

// Deletes the whole subtree but does not take this row out of its parent's list, so call
// removeChild on the parent before deleting a single row.
ActivityMonitorItem::~ActivityMonitorItem()
{
    qDeleteAll(m_childItems);
}

void ActivityMonitorItem::appendChild(ActivityMonitorItem *child)
{
    m_childItems.append(child);
}

// Takes the row out of the list without deleting it; this row's destructor no longer frees it
// afterwards. A pointer that is not in the list changes nothing.
void ActivityMonitorItem::removeChild(ActivityMonitorItem *child)
{
    m_childItems.removeOne(child);
}

void ActivityMonitorItem::removeAllChildren()
{
    m_childItems.clear();
}

ActivityMonitorItem *ActivityMonitorItem::child(int row) const
{
    if (row < 0 || row >= m_childItems.size())
        return nullptr;
    return m_childItems.at(row);
}

int ActivityMonitorItem::childCount() const
{
    return int(m_childItems.size());
}

ActivityMonitorItem *ActivityMonitorItem::parentItem() const
{
    return m_parentItem;
}

// Searches the parent's list, so the cost grows with the number of siblings. A row without a
// parent counts as row 0, and one its parent does not list gives -1.
int ActivityMonitorItem::row() const
{
    if (!m_parentItem)
        return 0;
    return int(m_parentItem->m_childItems.indexOf(const_cast<ActivityMonitorItem *>(this)));
}

// Standard Qt roles carry the row's own values here: EditRole the state image, CheckStateRole the
// task state, AccessibleDescriptionRole the row type. The delegate reads them by these roles, so
// both sides must change together.
QVariant ActivityMonitorItem::data(int role, int column) const
{
    Q_UNUSED(column)
    switch (role) {
    case Qt::DisplayRole:
        return m_title;
    case Qt::DecorationRole:
        return m_commandImage;
    case Qt::EditRole:
        return m_stateImage;
    case Qt::StatusTipRole:
        return m_description;
    case Qt::CheckStateRole:
        return m_taskState;
    case Qt::AccessibleDescriptionRole:
        return m_itemType;
    case Qt::UserRole + 1:
        return int(m_taskType);
    default:
        return {};
    }
}

bool ActivityMonitorItem::setData(const QVariant &value, int role, int column)
{
    Q_UNUSED(column)
    switch (role) {
    case Qt::DisplayRole:
        m_title = value.toString();
        return true;
    case Qt::StatusTipRole:
        m_description = value.toString();
        return true;
    // Stores the number alone: no image changes and neither parent nor children hear of it, unlike
    // setTaskState.
    case Qt::CheckStateRole:
        m_taskState = value.toInt();
        return true;
    case Qt::AccessibleDescriptionRole:
        m_itemType = value.toInt();
        return true;
    case Qt::DecorationRole:
        m_commandImage = QImage(value.toString());
        return false;
    case Qt::EditRole:
        m_stateImage = QImage(value.toString());
        return false;
    default:
        return false;
    }
}

int ActivityMonitorItem::getItemType() const
{
    return m_itemType;
}

int ActivityMonitorItem::getTaskId() const
{
    return m_taskId;
}

void ActivityMonitorItem::setTaskId(int taskId)
{
    m_taskId = taskId;
}

DeviceControlTaskTypes::DeviceControlType ActivityMonitorItem::getTaskType() const
{
    return m_taskType;
}

void ActivityMonitorItem::setTaskType(DeviceControlTaskTypes::DeviceControlType taskType)
{
    m_taskType = taskType;
}

DeviceControlTaskTypes::DeviceType ActivityMonitorItem::getDeviceType() const
{
    return m_deviceType;
}

void ActivityMonitorItem::setDeviceType(DeviceControlTaskTypes::DeviceType deviceType)
{
    m_deviceType = deviceType;
}

QString ActivityMonitorItem::getTitle() const
{
    return m_title;
}

void ActivityMonitorItem::setTitle(const QString &title)
{
    m_title = title;
}

QString ActivityMonitorItem::getDescription() const
{
    return m_description;
}

void ActivityMonitorItem::setDescription(const QString &description)
{
    m_description = description;
}

int ActivityMonitorItem::getTaskState() const
{
    return m_taskState;
}

void ActivityMonitorItem::setInDiscoveryState(bool inDiscovery)
{
    m_inDiscoveryState = inDiscovery;
}

void ActivityMonitorItem::setCommandImage(const QString &path, const QSize &size)
{
    m_commandImage = loadImage(path, size);
}

void ActivityMonitorItem::setStateImage(const QString &path, const QSize &size)
{
    m_stateImage = loadImage(path, size);
}

// The parent applies its own rules to the state and may pass it on in turn, which is how a
// sub-task's change reaches the title row.
void ActivityMonitorItem::walkUp(int state)
{
    if (m_parentItem)
        m_parentItem->setTaskState(state);
}

void ActivityMonitorItem::askParentComplete()
{
    if (m_parentItem)
        m_parentItem->setTaskState(COMPLETE);
}

// Derives this row's state from its children: one failure outweighs everything, then a child that
// is not complete keeps the row RUNNING, and otherwise it is COMPLETE. With children COMPLETE,
// ERROR_STATE and PENDING, failed is 1 and open is 1, so the result is ERROR_STATE. Having no
// children also means COMPLETE.
void ActivityMonitorItem::reevaluateFromChildren()
{
    int failed = 0;
    int open = 0;
    for (const ActivityMonitorItem *child : std::as_const(m_childItems)) {
        if (child->m_taskState == ERROR_STATE)
            ++failed;
        else if (child->m_taskState != COMPLETE)
            ++open;
    }
    if (failed > 0) {
        setStateImage(ERROR_IMAGE, ERROR_SIZE);
        setCommandImage(CANCEL_IMAGE, CANCEL_SIZE);
        m_taskState = ERROR_STATE;
    } else if (open > 0) {
        if (m_itemType == TASK && !m_inDiscoveryState)
            setCommandImage(PAUSE_IMAGE, PAUSE_SIZE);
        setStateImage(SPINNER_IMAGE, SPINNER_SIZE);
        m_taskState = RUNNING;
    } else {
        m_taskState = COMPLETE;
        if (m_itemType == TASK)
            m_stateImage = QImage();
    }
    // Runs after m_taskState is set, because the parent counts this row's state in its own pass.
    // The climb ends at the root, which does nothing on COMPLETE.
    askParentComplete();
}

// Applies a requested state by row type, so the state a row ends up in can differ from the
// request. An unknown number is ignored.
void ActivityMonitorItem::setTaskState(int state)
{
    switch (state) {
    case RUNNING:
        // Set before walkUp: the title row looks at its children's states and could otherwise
        // still count this task as ended.
        m_taskState = RUNNING;
        if (m_itemType == TASK) {
            if (!m_inDiscoveryState)
                setCommandImage(PAUSE_IMAGE, PAUSE_SIZE);
            walkUp(RUNNING);
        } else if (m_itemType == TITLE) {
            // The title row spins only while some child has not ended; without children it counts
            // as ended and shows no state image.
            bool allEnded = true;
            for (const ActivityMonitorItem *child : std::as_const(m_childItems)) {
                if (child->m_taskState != COMPLETE && child->m_taskState != ERROR_STATE) {
                    allEnded = false;
                    break;
                }
            }
            if (allEnded)
                m_stateImage = QImage();
            else
                setStateImage(SPINNER_IMAGE, SPINNER_SIZE);
        } else {
            setStateImage(SPINNER_IMAGE, SPINNER_SIZE);
            walkUp(RUNNING);
        }
        break;
    case PAUSED:
    case PAUSED_BY_USER:
        // Only a task takes on a paused state here. Sub-tasks keep theirs and just change picture,
        // so a running one stays RUNNING with the paused spinner and still counts as open. Pending
        // and failed ones keep their picture.
        if (m_itemType == TASK) {
            m_taskState = state;
            if (state == PAUSED)
                setCommandImage(PAUSE_IMAGE, PAUSE_SIZE);
            else
                setCommandImage(RESUME_IMAGE, RESUME_SIZE);
            for (ActivityMonitorItem *child : std::as_const(m_childItems))
                child->setTaskState(state);
        } else if (m_taskState == COMPLETE) {
            setStateImage(COMPLETE_IMAGE, COMPLETE_SIZE);
        } else if (m_taskState == RUNNING) {
            setStateImage(PAUSED_SPINNER_IMAGE, PAUSED_SPINNER_SIZE);
        }
        break;
    case PENDING:
        m_taskState = PENDING;
        setStateImage(PENDING_IMAGE, PENDING_SIZE);
        setCommandImage(CANCEL_IMAGE, CANCEL_SIZE);
        break;
    case COMPLETE:
        // Only a sub-task is completed outright. For a task or the title row COMPLETE is a
        // question: a task with one COMPLETE and one RUNNING sub-task comes out as RUNNING.
        if (m_itemType == SUB_TASK) {
            m_taskState = COMPLETE;
            setStateImage(COMPLETE_IMAGE, COMPLETE_SIZE);
            walkUp(COMPLETE);
        } else if (m_itemType == TASK || m_itemType == TITLE) {
            reevaluateFromChildren();
        }
        break;
    case ERROR_STATE:
        m_taskState = ERROR_STATE;
        setStateImage(ERROR_IMAGE, ERROR_SIZE);
        setCommandImage(CANCEL_IMAGE, CANCEL_SIZE);
        // A failure climbs without looking at siblings; the root takes it as well but goes no
        // further.
        if (m_itemType != ROOT)
            walkUp(ERROR_STATE);
        break;
    default:
        break;
    }
}

// Failed sub-tasks are turned to COMPLETE as well. Each one makes its task judge its children
// again, so a task with just three running sub-tasks stays RUNNING twice and completes at the
// third.
void ActivityMonitorItem::endChildTasks()
{
    const QList<ActivityMonitorItem *> children = m_childItems;
    for (ActivityMonitorItem *child : children) {
        if (child->m_taskState != COMPLETE)
            child->setTaskState(COMPLETE);
    }
}

ActivityMonitorItem *ActivityMonitorItem::getTask(int taskId) const
{
    if (m_childItems.isEmpty())
        return nullptr;
    // -1 stands for the first child whatever its id. Otherwise the first match wins when ids
    // repeat, and a row that was never given an id has 0.
    if (taskId == -1)
        return m_childItems.first();
    for (ActivityMonitorItem *child : m_childItems) {
        if (child->m_taskId == taskId)
            return child;
    }
    return nullptr;
}

ActivityMonitorItem *ActivityMonitorItem::getTask(DeviceControlTaskTypes::DeviceType deviceType,
                                                  DeviceControlTaskTypes::DeviceControlType taskType) const
{
    for (ActivityMonitorItem *child : m_childItems) {
        if (child->m_deviceType == deviceType && child->m_taskType == taskType)
            return child;
    }
    return nullptr;
}

void ActivityMonitorItem::setStartTimestamp()
{
    m_startTimestamp = s_clock();
}

void ActivityMonitorItem::setFinished()
{
    m_finishedTimestamp = s_clock();
}

qint64 ActivityMonitorItem::getStartTimestamp() const
{
    return m_startTimestamp;
}

qint64 ActivityMonitorItem::getFinishedTimestamp() const
{
    return m_finishedTimestamp;
}

// Projects the total time from the pace so far and takes off what has passed, in whole seconds; -1
// means no estimate yet. With total 10, remaining 6 and 20 seconds elapsed, done is 4 and the
// result is 10 * 20 / 4 - 20 = 30.
int ActivityMonitorItem::getEndTimeEstimateInSeconds(int remaining, int total) const
{
    if (m_startTimestamp <= 0)
        return -1;
    const qint64 done = qint64(total) - remaining;
    if (done < 2)
        return -1;
    const qint64 elapsed = s_clock() - m_startTimestamp;
    // With no whole second elapsed the formula would give 0, which would read as no time left.
    if (elapsed == 0)
        return -1;
    // The product is formed in 64 bits, since a large total and a long run could overflow an int.
    return int((qint64(total) * elapsed) / done - elapsed);
}

void ActivityMonitorItem::setCmdBtnRect(int x, int y, int width, int height)
{
    m_cmdBtnRect = QRect(x, y, width, height);
}

void ActivityMonitorItem::setCancelBtnRect(int x, int y, int width, int height)
{
    m_cancelBtnRect = QRect(x, y, width, height);
}

// Moves only the top edge while the bottom stays: a rectangle covering y 80 to 119 then covers y 0
// to 119.
void ActivityMonitorItem::clearItemCmdBtnY()
{
    m_cmdBtnRect.setTop(0);
}

bool ActivityMonitorItem::cmdButtonContains(const QPoint &point) const
{
    // A row that has had no rectangle set matches no point.
    return !m_cmdBtnRect.isNull() && m_cmdBtnRect.contains(point);
}

bool ActivityMonitorItem::cancelButtonContains(const QPoint &point) const
{
    return !m_cancelBtnRect.isNull() && m_cancelBtnRect.contains(point);
}
