/*
 * Builds a GET with three bytes of parameter data, which are set on the RDM message after the base
 * constructor has made it with none.
 */
#include "protocol/VexaRdmGetManufacturerUploadParam.h"

VexaRdmGetManufacturerUploadParam::VexaRdmGetManufacturerUploadParam(quint32 sequenceNumber,
                                                                     const QString &destinationUid, quint8 selector,
                                                                     quint16 value)
    : VexaRdmGet(sequenceNumber, destinationUid, PARAMETER_ID, QByteArray(), 1)
{
    // Value 0x1234 with selector 5 gives the bytes 12 34 05.
    QByteArray data;
    data.append(char(value >> 8));
    data.append(char(value));
    data.append(char(selector));
    rdmMessage().setParameterData(data);
}

VexaRdmGetManufacturerUploadParam::VexaRdmGetManufacturerUploadParam(const QByteArray &bytes)
    : VexaRdmGet(bytes)
{
}

VexaRdmGetManufacturerUploadParam::~VexaRdmGetManufacturerUploadParam() = default;
