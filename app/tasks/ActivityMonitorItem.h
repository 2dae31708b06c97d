/*
 * Declares the row that the model links into a tree and the delegate paints. The model creates
 * rows and hands them to their parent, setTaskState moves a state through the tree, and data()
 * gives the results to the view. The rectangles go the other way: painting stores them, and mouse
 * handling asks whether a click falls inside.
 */
#pragma once

#include "DeviceControlTaskTypes.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariant>

// One row of the activity monitor: the root, the title row, a task row or a
// sub-task row. A row owns its children.
class ActivityMonitorItem
{
public:
    // These numbers leave the class as plain ints through data() and decide which setTaskState
    // rules apply to a row.
    enum ItemType : int {
        ROOT = 0,
        TITLE = 1,
        TASK = 2,
        SUB_TASK = 3
    };

    // PAUSED and PAUSED_BY_USER differ in the button a task shows: pause for the first, resume for
    // the second.
    enum TaskState : int {
        RUNNING = 0,
        PAUSED = 1,
        PAUSED_BY_USER = 2,
        PENDING = 3,
        COMPLETE = 4,
        ERROR_STATE = 5
    };

    // Seconds since the Unix epoch; tests put their own clock here.
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

    ActivityMonitorItem(const QList<QVariant> &data, int itemType, ActivityMonitorItem *parent);
    virtual ~ActivityMonitorItem();

    // A copy would hold the same child pointers, and both destructors would delete them.
    ActivityMonitorItem(const ActivityMonitorItem &) = delete;
    ActivityMonitorItem &operator=(const ActivityMonitorItem &) = delete;

    void appendChild(ActivityMonitorItem *child);
    void removeChild(ActivityMonitorItem *child);
    void removeAllChildren();
    ActivityMonitorItem *child(int row) const;
    int childCount() const;
    ActivityMonitorItem *parentItem() const;
    int row() const;

    virtual QVariant data(int role, int column) const;
    virtual bool setData(const QVariant &value, int role, int column);

    int getItemType() const;
    int getTaskId() const;
    void setTaskId(int taskId);
    DeviceControlTaskTypes::DeviceControlType getTaskType() const;
    void setTaskType(DeviceControlTaskTypes::DeviceControlType taskType);
    DeviceControlTaskTypes::DeviceType getDeviceType() const;
    void setDeviceType(DeviceControlTaskTypes::DeviceType deviceType);
    QString getTitle() const;
    void setTitle(const QString &title);
    QString getDescription() const;
    void setDescription(const QString &description);
    int getTaskState() const;
    void setTaskState(int state);
    // While set, a running task is not given the pause image; an image it already has stays.
    void setInDiscoveryState(bool inDiscovery);
    void endChildTasks();

    ActivityMonitorItem *getTask(int taskId) const;
    ActivityMonitorItem *getTask(DeviceControlTaskTypes::DeviceType deviceType,
                                 DeviceControlTaskTypes::DeviceControlType taskType) const;

    void setStartTimestamp();
    void setFinished();
    qint64 getStartTimestamp() const;
    qint64 getFinishedTimestamp() const;
    int getEndTimeEstimateInSeconds(int remaining, int total) const;

    void setCmdBtnRect(int x, int y, int width, int height);
    void setCancelBtnRect(int x, int y, int width, int height);
    void clearItemCmdBtnY();
    bool cmdButtonContains(const QPoint &point) const;
    bool cancelButtonContains(const QPoint &point) const;

    // QImage shares its pixels between copies, so returning by value is cheap.
    QImage commandImage() const { return m_commandImage; }
    QImage stateImage() const { return m_stateImage; }

private:
    void setCommandImage(const QString &path, const QSize &size);
    void setStateImage(const QString &path, const QSize &size);
    void walkUp(int state);
    void askParentComplete();
    void reevaluateFromChildren();

    // Owned; the position in this list is the row number the model uses.
    QList<ActivityMonitorItem *> m_childItems;
    // Not owned; the way up for state changes.
    ActivityMonitorItem *m_parentItem = nullptr;
    QString m_title;
    QString m_description;
    QImage m_commandImage;
    QImage m_stateImage;
    int m_itemType = ROOT;
    int m_taskId = 0;
    DeviceControlTaskTypes::DeviceControlType m_taskType = DeviceControlTaskTypes::DISCOVER;
    DeviceControlTaskTypes::DeviceType m_deviceType = DeviceControlTaskTypes::ALL;
    int m_taskState = PENDING;
    qint64 m_finishedTimestamp = 0;
    // While this is 0, no end time is estimated.
    qint64 m_startTimestamp = 0;
    // Both rectangles are in the coordinates the row was painted in, and null until a button has
    // been drawn.
    QRect m_cmdBtnRect;
    QRect m_cancelBtnRect;
    bool m_inDiscoveryState = false;
};
