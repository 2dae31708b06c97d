#include "NoticeBox.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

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
    route(Notice{icon, title, text});
}

void NoticeBox::setRoute(Route route)
{
    QMutexLocker lock(&s_lock);
    s_route = std::move(route);
}
