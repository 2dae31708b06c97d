#include "JSONHandler.h"

JSONHandler::JSONHandler(bool requestScenesBack)
    : m_requestScenesBack(requestScenesBack)
{
}

bool JSONHandler::loadSavedFileToDevice(const QString &path)
{
    if (path.isEmpty())
        return false;
    m_calls.append(QStringLiteral("load ") + path);
    return false;
}

bool JSONHandler::saveDeviceConfigToFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    m_calls.append(QStringLiteral("save ") + path);
    return false;
}

bool JSONHandler::requestsScenesBack() const
{
    return m_requestScenesBack;
}

QStringList JSONHandler::recordedCalls() const
{
    return m_calls;
}
