#pragma once

#include <QString>

// Display names of the properties the programs look up by name, beside the
// catalogue: the map's device mark, address programming, the CSV exchange,
// the read-back of writes, the pages and the USB layer spell them from here.
// A name the code looks up in more than one place gets its constant here.

// Addressing and network.
inline const QString PROPERTY_DMX_ADDRESS = QStringLiteral("DMX Address");
inline const QString PROPERTY_BASE_LIGHT_NUMBER = QStringLiteral("Base Light Number");
inline const QString PROPERTY_SACN_UNIVERSE = QStringLiteral("sACN Universe");
inline const QString PROPERTY_IP_ADDRESS = QStringLiteral("IP Address");
inline const QString PROPERTY_SUBNET_MASK = QStringLiteral("Subnet Mask");
inline const QString PROPERTY_DEFAULT_GATEWAY = QStringLiteral("Default Gateway");
inline const QString PROPERTY_NETWORK_MODE = QStringLiteral("Network Mode");
inline const QString PROPERTY_UNICAST_IP_ADDRESS = QStringLiteral("Unicast IP Address");

// Identity and versions.
inline const QString PROPERTY_PROTOCOL_VERSION = QStringLiteral("Protocol Version");
inline const QString PROPERTY_FIRMWARE_VERSION = QStringLiteral("Firmware Version");
inline const QString PROPERTY_SFT_VERSION = QStringLiteral("SFT Version");
inline const QString PROPERTY_BOOTLOADER_VERSION = QStringLiteral("Bootloader Version");
inline const QString PROPERTY_DEVICE_INFO = QStringLiteral("Device Info");
inline const QString PROPERTY_DEVICE_MODEL_DESCRIPTION = QStringLiteral("Device Model Description");
inline const QString PROPERTY_MODEL_ID = QStringLiteral("Model ID");
inline const QString PROPERTY_PRODUCT_CATEGORY = QStringLiteral("Product Category");

// Light output: what decides a light's channels and colours.
inline const QString PROPERTY_LED_CHEMISTRY = QStringLiteral("LED Chemistry");
inline const QString PROPERTY_CONNECTED_LED_CHEMISTRY = QStringLiteral("Connected LED Chemistry");
inline const QString PROPERTY_RESOLUTION = QStringLiteral("Resolution");
inline const QString PROPERTY_DIMMING_CURVE = QStringLiteral("Dimming Curve");
inline const QString PROPERTY_DMX_PERSONALITY = QStringLiteral("DMX Personality");
inline const QString PROPERTY_COLOR_CONTROL_MODE = QStringLiteral("Color Control Mode");
inline const QString PROPERTY_EASYLOCK_MODE = QStringLiteral("EasyLock Mode");
inline const QString PROPERTY_TINTLOCK = QStringLiteral("Tintlock");
inline const QString PROPERTY_YW_INPUT_MODE = QStringLiteral("yW Input Mode");
inline const QString PROPERTY_YW_XW_INPUT_MODE = QStringLiteral("yW/xW Input Mode");
inline const QString PROPERTY_HALF_FULL_MODE = QStringLiteral("Half / Full Mode");
inline const QString PROPERTY_PIXEL_CELL_COUNT = QStringLiteral("Pixel Cell Count");
inline const QString PROPERTY_PHYSICAL_PIXEL_COUNT = QStringLiteral("Physical Pixel Count");
inline const QString PROPERTY_STARTUP_COLORS = QStringLiteral("Startup Colors");
inline const QString PROPERTY_VEXA_OUTPUT_LIGHTS_PER_PORT = QStringLiteral("Vexa Output Lights per Port");

// Keypads.
inline const QString PROPERTY_PANEL_MODE = QStringLiteral("Panel Mode");
inline const QString PROPERTY_START_UP_SHOW = QStringLiteral("Start Up Show");
inline const QString PROPERTY_KEYSTRA_TINTLOCK_PROFILE = QStringLiteral("Keystra Tintlock Profile");
inline const QString PROPERTY_SOUND_ON_KEYPRESS = QStringLiteral("Sound on Keypress");
inline const QString PROPERTY_PROXIMITY_SENSOR = QStringLiteral("Proximity Sensor");
inline const QString PROPERTY_NIGHT_MODE = QStringLiteral("Night Mode");
inline const QString PROPERTY_PANEL_LOCKOUT = QStringLiteral("Panel Lockout");
// A keypad web setting, not in the catalogue.
inline const QString PROPERTY_BUTTONS_ENABLED = QStringLiteral("Buttons Enabled");
