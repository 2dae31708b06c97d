#pragma once

namespace KEYSTRA_JSON_MESSAGES {

// Kinds of queued keypad request: 0 to 6 go out as POST, 7 to 11 as GET,
// 12 to 14 are the queue's own entries.
enum SendDataType : int {
    POST_DATA = 0,
    POST_RESERVED_1 = 1,
    POST_SCENE = 2,
    POST_SCENE_PARAMS = 3,
    POST_RESERVED_4 = 4,
    POST_BRIGHTNESS = 5,
    POST_RESERVED_6 = 6,
    GET_SCENE = 7,
    GET_STATUS = 8,
    GET_CONFIG = 9,
    GET_AMBIENT = 10,
    GET_SUPPORT = 11,
    DELAY = 12,
    SAVE_ACTIVE_SCENE = 13,
    RESTORE_ACTIVE_SCENE = 14
};

} // namespace KEYSTRA_JSON_MESSAGES
