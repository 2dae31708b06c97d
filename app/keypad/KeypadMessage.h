#pragma once

#include "KeystraJsonMessages.h"

#include <QString>

// One entry of the keypad client's queue.
struct KeypadMessage
{
    bool ignoreReply = false;
    KEYSTRA_JSON_MESSAGES::SendDataType type = KEYSTRA_JSON_MESSAGES::POST_DATA;
    QString data;
    QString path;
    // The keypad it is for: the client's address when it was queued.
    QString address;
};
