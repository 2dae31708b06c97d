#include "DeviceControlTask.h"

DeviceControlTask::DeviceControlTask(QObject *parent)
    : QObject(parent)
{
}
