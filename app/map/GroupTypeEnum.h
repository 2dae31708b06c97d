#pragma once

#include <QtGlobal>

// Kind of a group: how its children form chase nodes.
enum GroupTypeEnum : qint32 {
    MULTI_NODE_GROUP = 1, // children are chased one after another
    SINGLE_NODE_GROUP = 2, // all lights of all children form one node
    LIGHT_GROUP = 3 // a light's own group, carrying the light's uid
};
