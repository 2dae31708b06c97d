#pragma once

#include <QString>

#include <functional>

// A message box with one OK button, asked for by code that links no widget
// library (a model, a worker thread). It goes the road the main window routes
// it (DialogSeam::routeNoticeBoxes); without a route it is only logged. The
// route always runs on the application's thread: called from another thread,
// show() queues the box there and returns at once.
class NoticeBox
{
public:
    enum Icon {
        Information,
        Warning,
        Critical
    };
    struct Notice
    {
        Icon icon;
        QString title;
        QString text;
    };
    using Route = std::function<void(const Notice &)>;

    // Any thread.
    static void show(Icon icon, const QString &title, const QString &text);
    static void setRoute(Route route);

private:
    NoticeBox() = delete;
};
