#include "NoticeBox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace {

QMutex s_lock;
NoticeBox::Route s_route;

} // namespace

void NoticeBox::show(Icon icon, const QString &title, const QString &text)
{
    Route route;
    {
        QMutexLocker lock(&s_lock);
        route = s_route;
    }
    if (!route) {
        qWarning().noquote() << title << ":" << text;
        return;
    }
    const Notice notice{icon, title, text};
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [route, notice] { route(notice); }, Qt::QueuedConnection);
        return;
    }
    route(notice);
}

void NoticeBox::setRoute(Route route)
{
    QMutexLocker lock(&s_lock);
    s_route = std::move(route);
}
