/*
 * Specialises VexaRdmSet for one parameter id, passing empty data to the base and replacing it in
 * the constructor body.
 */
#include "protocol/VexaRdmSetManufacturerUploadParam.h"

VexaRdmSetManufacturerUploadParam::VexaRdmSetManufacturerUploadParam(quint32 sequenceNumber,
                                                                     const QString &destinationUid, quint8 selector,
                                                                     quint16 value)
    : VexaRdmSet(sequenceNumber, destinationUid, PARAMETER_ID, QByteArray(), 1)
{
    // High byte first, selector last, although the arguments come the other way round: selector 5
    // with value 0x1234 gives 12 34 05.
    QByteArray data;
    data.append(char(value >> 8));
    data.append(char(value));
    data.append(char(selector));
    rdmMessage().setParameterData(data);
}

VexaRdmSetManufacturerUploadParam::VexaRdmSetManufacturerUploadParam(const QByteArray &bytes)
    : VexaRdmSet(bytes)
{
}

VexaRdmSetManufacturerUploadParam::~VexaRdmSetManufacturerUploadParam() = default;
