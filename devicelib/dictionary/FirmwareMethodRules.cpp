/*
 * Picks an update method by testing serial ranges first, then the device type, and for two types
 * also the model name. The ranges are converted once in the constructor and afterwards only read.
 */
#include "dictionary/FirmwareMethodRules.h"

#include "dictionary/DeviceModelConstants.h"
#include "dictionary/ZQUtilities.h"

FirmwareMethodRules::FirmwareMethodRules()
{
    // The order is fixed: methodFor() addresses the ranges by index, and treats the last one apart
    // from the first three.
    const char *const zqdmx[][2] = {
        {"5A51A0000000", "5A51A000FFFF"},
        {"5A51A0010000", "5A51A0012FFF"},
        {"5A51A0020000", "5A51A0022FFF"},
        {"5A5102400000", "5A510240FFFF"},
    };
    for (const auto &range : zqdmx) {
        m_zqdmxRanges.append({ZQUtilities::serialNumberToInt(QString::fromLatin1(range[0])),
                              ZQUtilities::serialNumberToInt(QString::fromLatin1(range[1]))});
    }
}

bool FirmwareMethodRules::inRange(int index, quint64 serial) const
{
    const std::pair<quint64, quint64> &range = m_zqdmxRanges.at(index);
    // Both ends belong to the range.
    return range.first <= serial && serial <= range.second;
}

bool FirmwareMethodRules::isZQDMX2Fixture(quint64 serial) const
{
    for (int i = 0; i < m_zqdmxRanges.size(); ++i) {
        if (inRange(i, serial))
            return true;
    }
    return false;
}

FirmwareUpdateType FirmwareMethodRules::methodFor(DeviceEntryTypes::DeviceType type, const QString &name,
                                                  quint64 serial) const
{
    const bool inRange4 = inRange(3, serial);
    // These ranges win over any type, so even a KEYPAD with such a serial number gets ZQDMX.
    if (inRange(0, serial) || inRange(1, serial) || inRange(2, serial))
        return FirmwareUpdateType::ZQDMX;
    // Must come before the ZQDMX test below: an RDM_FIXTURE gets PATHWAY2 unless its serial number
    // lies in the fourth range, in which case it falls through to ZQDMX.
    if (type == DeviceEntryTypes::RDM_FIXTURE && !inRange4)
        return FirmwareUpdateType::PATHWAY2;
    if (type == DeviceEntryTypes::FIXTURE || inRange4)
        return FirmwareUpdateType::ZQDMX;

    switch (type) {
    case DeviceEntryTypes::HXU:
        // The name decides between two methods for this type; case is ignored, but spaces and the
        // slash must match.
        return name.compare(RVR_HXU_MODEL_NAME, Qt::CaseInsensitive) == 0 ? FirmwareUpdateType::RVR
                                                                          : FirmwareUpdateType::TFTP;
    case DeviceEntryTypes::ETHERNET:
        return FirmwareUpdateType::TFTP;
    case DeviceEntryTypes::ETHERNET_FIXTURE:
        return name.compare(RVR_ETHERNET_FIXTURE_MODEL_NAME, Qt::CaseInsensitive) == 0 ? FirmwareUpdateType::RVR
                                                                                       : FirmwareUpdateType::TFTP;
    case DeviceEntryTypes::RVR_DEVICE:
    case DeviceEntryTypes::RDM_HXU:
        return FirmwareUpdateType::RVR;
    case DeviceEntryTypes::KEYPAD:
        return FirmwareUpdateType::TFTP;
    default:
        return FirmwareUpdateType::NONE;
    }
}
