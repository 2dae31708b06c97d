#pragma once

class QObject;
class QThread;

// Ends an object that lives on a worker thread of its own: the object is
// deleted on that thread, then the thread is stopped, waited for and freed.
class WorkerThreadEnd
{
public:
    static void deleteWithThread(QObject *object, QThread *thread);
};
