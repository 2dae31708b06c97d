/*
 * Ends a worker thread together with the object living on it, in the caller's thread, which must
 * not be that worker.
 */
#include "WorkerThreadEnd.h"

#include <QMetaObject>
#include <QThread>

void WorkerThreadEnd::deleteWithThread(QObject *object, QThread *thread)
{
    // The thread is deleted directly below, so a pending deleteLater() must not free it a second
    // time.
    QObject::disconnect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isRunning()) {
        // Blocks until the worker's event loop has run the delete; called on the worker itself,
        // this would deadlock.
        QMetaObject::invokeMethod(
            object, [object] { delete object; }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
    } else {
        delete object;
    }
    delete thread;
}
