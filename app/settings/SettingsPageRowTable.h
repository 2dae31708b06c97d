#pragma once

#include "SettingsPageNames.h"
#include "dictionary/PropertyNames.h"

#include <QString>

// The property rows the Settings page chooses by display name. Every other
// row follows from the catalogue's value kind (SettingsPageRows.cpp).
namespace SettingsPageRowTable {

// Where a named row applies: the pass and what the catalogue must say.
enum class RowPass {
    SupplyUncatalogued, // supply pass, a name the catalogue does not hold
    SupplyRange,        // supply pass, catalogue kind "Range"
    SupplyList,         // supply pass, catalogue kind "List"
    Usb,                // USB pass, the catalogue is not consulted
    LineEdit,           // the validator of any line-edit row of the name
};

// What the named row gets.
enum class RowEditor {
    VexaUniverse,   // spin box 0 to 65535 named VEXA_UNIVERSE_NAME
    ConfigButton,   // push button: buttonId, buttonLabel
    KeystraButtons, // the keypad's show buttons
    FixtureType,    // the fixture colour profiles
    NetworkMode,    // Broadcast/Unicast and the unicast address
    DateTime,       // date and time edit
    DifferLine,     // line edit showing DIFFER
    TimeZones,      // combo box of TIME_ZONE_NAMES
    ActiveShows,    // combo box of ACTIVE_SHOW_NAMES
    AddressCheck,   // addAddressValidator
    MaskCheck,      // addMaskValidator
    NameCheck,      // addValidator(NAME_REGEX)
};

struct NamedRow {
    QString name;
    RowPass pass;
    RowEditor editor;
    int buttonId = -1;
    const char *buttonLabel = nullptr;
};

// In the order the page tries them.
inline const NamedRow NAMED_ROWS[] = {
    {SettingsPageNames::VEXA_UNIVERSE_KEY, RowPass::SupplyUncatalogued, RowEditor::VexaUniverse},
    {"Open Configuration File", RowPass::SupplyUncatalogued, RowEditor::ConfigButton, 0, "Select..."},
    {"Save Configuration File", RowPass::SupplyUncatalogued, RowEditor::ConfigButton, 1, "Save.."},
    {"Factory Default Settings", RowPass::SupplyUncatalogued, RowEditor::ConfigButton, 2, "Restore"},
    {PROPERTY_BUTTONS_ENABLED, RowPass::SupplyUncatalogued, RowEditor::KeystraButtons},
    {PROPERTY_KEYSTRA_TINTLOCK_PROFILE, RowPass::SupplyRange, RowEditor::FixtureType},
    {PROPERTY_NETWORK_MODE, RowPass::SupplyList, RowEditor::NetworkMode},
    {"Date and Time", RowPass::Usb, RowEditor::DateTime},
    {"Latitude", RowPass::Usb, RowEditor::DifferLine},
    {"Longitude", RowPass::Usb, RowEditor::DifferLine},
    {"Time Zone", RowPass::Usb, RowEditor::TimeZones},
    {"Active Show", RowPass::Usb, RowEditor::ActiveShows},
    {PROPERTY_IP_ADDRESS, RowPass::LineEdit, RowEditor::AddressCheck},
    {PROPERTY_DEFAULT_GATEWAY, RowPass::LineEdit, RowEditor::AddressCheck},
    {PROPERTY_SUBNET_MASK, RowPass::LineEdit, RowEditor::MaskCheck},
    {SettingsPageNames::NAME, RowPass::LineEdit, RowEditor::NameCheck},
};

// The first row of the pass whose name equals name (letter case counts),
// or nullptr: the page then chooses by the catalogue's value kind.
inline const NamedRow *findNamedRow(const QString &name, RowPass pass)
{
    for (const NamedRow &row : NAMED_ROWS) {
        if (row.pass == pass && name == row.name)
            return &row;
    }
    return nullptr;
}

} // namespace SettingsPageRowTable
