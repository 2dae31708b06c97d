#pragma once

#include <QMap>
#include <QString>

// Port number to text, carried by the port-discovery reply signals.
using IntToStringMap = QMap<quint8, QString>;
