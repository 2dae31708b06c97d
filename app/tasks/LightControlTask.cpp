#include "LightControlTask.h"

LightControlTask::LightControlTask(QObject *parent)
    : QObject(parent)
{
}
