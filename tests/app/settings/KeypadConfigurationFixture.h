#pragma once

#include "SystemConfiguration.h"

#include <QString>

// The keypad configuration is one process-wide object that is never freed:
// each test case puts it back into a known state.
namespace KeypadConfigurationFixture {

inline void reset(int buttonMode = 1, const QString &unicastAddress = QString())
{
    SystemConfiguration *configuration = SystemConfiguration::Instance();
    configuration->setDMXUnicastIpAddress(unicastAddress, false);
    for (int index = 0; index < 6; ++index)
        configuration->setButtonEnabledState(index + 1, true, false);
    configuration->setButtonMode(buttonMode, false);
}

// Scene states of keys 1 to 6 from a text such as "001000".
inline void setScenes(const char *states)
{
    SystemConfiguration *configuration = SystemConfiguration::Instance();
    for (int index = 0; index < 6; ++index)
        configuration->setButtonEnabledState(index + 1, states[index] == '1', false);
}

} // namespace KeypadConfigurationFixture
