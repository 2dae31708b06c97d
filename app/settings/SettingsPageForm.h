/*
 * Groups the layout, scroll area and container pointers that belong to SettingsPage in one nested
 * struct. Forward declarations are enough because it holds just pointers, so code that uses a
 * member must include that Qt class's header. Every pointer starts null, and the struct itself
 * deletes nothing.
 */
#pragma once

#include "SettingsPage.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The page's layouts: the banner row, the add-devices form and the
// scrolled property area with its columns.
struct SettingsPage::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayoutNotificationBanner = nullptr;
    QScrollArea *scrollAreaAddDevices = nullptr;
    QWidget *addDevicesWindowScrollArea = nullptr;
    QVBoxLayout *verticalLayoutAddDeviceMain = nullptr;
    QVBoxLayout *verticalLayout_addDevices = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QVBoxLayout *verticalLayoutMain = nullptr;
    QVBoxLayout *verticalLayoutProperties = nullptr;
    QVBoxLayout *verticalLayoutStartupColors = nullptr;
    QVBoxLayout *verticalLayoutFirmware = nullptr;
    QHBoxLayout *layoutNICContainer = nullptr;
    QVBoxLayout *verticalLayoutNIC = nullptr;
};
