/*
 * Hands the parent to QObject, which then owns the engine.
 */
#include "TaskScanEngine.h"

TaskScanEngine::TaskScanEngine(QObject *parent)
    : QObject(parent)
{
}
