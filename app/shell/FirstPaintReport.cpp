/*
 * Logs the time of a window's first paint and then removes itself. The object is a child of the
 * window, so it also goes if the window is deleted before it has painted.
 */
#include "FirstPaintReport.h"

#include <QEvent>
#include <QWidget>

#include <chrono>

Q_LOGGING_CATEGORY(lcStartup, "lumaset.startup", QtWarningMsg)

void FirstPaintReport::watch(QWidget *window)
{
    if (window && lcStartup().isDebugEnabled())
        new FirstPaintReport(window);
}

FirstPaintReport::FirstPaintReport(QWidget *window)
    : QObject(window)
{
    window->installEventFilter(this);
}

bool FirstPaintReport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        qCDebug(lcStartup, "first paint %lld",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        watched->removeEventFilter(this);
        // Deferred, because the object is still running its own event filter here.
        deleteLater();
    }
    // The paint event goes on to the window.
    return false;
}
