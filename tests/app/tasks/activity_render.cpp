// Renders the activity monitor with a running, a paused, a failed and a
// completed task to PNG, once at the screen's ratio and once at twice it.
#include "ActivityMonitorItem.h"
#include "ActivityMonitorModel.h"
#include "ActivityMonitorViewDelegate.h"

#include <QApplication>
#include <QDir>
#include <QTreeView>

namespace {
using Item = ActivityMonitorItem;

// A task row is appended before its steps because each step takes the task's item as its parent.
void fill(ActivityMonitorModel &model)
{
    Item *running = model.appendItem(
        QStringLiteral("Discover and read all devices\nReading from 10.0.0.5 HXU. 3 remaining."), Item::TASK);
    running->setTaskId(1);
    Item *found = model.appendItem(QStringLiteral("Discovering Ethernet devices"), Item::SUB_TASK, running);
    found->setTaskState(Item::RUNNING);
    found->setTaskState(Item::COMPLETE);
    model.appendItem(QStringLiteral("Reading properties"), Item::SUB_TASK, running)->setTaskState(Item::RUNNING);

    Item *paused = model.appendItem(QStringLiteral("Read devices\nPaused"), Item::TASK);
    paused->setTaskId(2);
    model.appendItem(QStringLiteral("Reading properties"), Item::SUB_TASK, paused)->setTaskState(Item::RUNNING);
    // Set after the step has gone to RUNNING, so the pause is the last change made to this branch.
    paused->setTaskState(Item::PAUSED_BY_USER);

    Item *failed = model.appendItem(QStringLiteral("Firmware update\nEnded ERROR"), Item::TASK);
    failed->setTaskId(3);
    // The error is set on the step alone; setTaskState is not called on the task itself.
    model.appendItem(QStringLiteral("Updating 10.0.0.7"), Item::SUB_TASK, failed)->setTaskState(Item::ERROR_STATE);

    Item *done = model.appendItem(QStringLiteral("Write properties\nEnded"), Item::TASK);
    done->setTaskId(4);
    Item *step = model.appendItem(QStringLiteral("Writing"), Item::SUB_TASK, done);
    step->setTaskState(Item::RUNNING);
    step->setTaskState(Item::COMPLETE);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    // Declared before the view, so it is destroyed after the view that points to it.
    ActivityMonitorModel model;
    fill(model);
    QTreeView view;
    view.setModel(&model);
    view.setItemDelegate(new ActivityMonitorViewDelegate(&view, &view));
    view.setHeaderHidden(true);
    view.setIndentation(0);
    view.setRootIsDecorated(false);
    view.setSelectionMode(QAbstractItemView::NoSelection);
    view.setStyleSheet(QStringLiteral("QTreeView { background: #F5F5F5; border: none; }"
                                      "QTreeView::item { min-height: 30px; }"));
    view.resize(380, 330);
    // Opens just the rows the model holds now, which is why fill() runs first.
    view.expandAll();
    view.show();
    // Delivers the pending show, layout and paint events, so the grab below sees the finished
    // window.
    app.processEvents();
    // A ratio of 1.5 still gets the plain name; from 2 upwards the name carries @2x. At ratio 2
    // the grab of the 380 x 330 view is 760 x 660 pixels.
    const QString name = app.devicePixelRatio() >= 2 ? QStringLiteral("activity-monitor@2x.png")
                                                     : QStringLiteral("activity-monitor.png");
    // save() returns false when the file cannot be written, and the exit code then becomes 1.
    const bool saved = view.grab().save(folder + QLatin1Char('/') + name);
    return saved ? 0 : 1;
}
