#pragma once

class Light;

// A group's lights arranged by chase node; owned by the group. The node
// arrays are the group's own; the lights belong to the map model.
struct CollapsedLightArray
{
    int nodeCount = 0;
    int lightCount = 0;
    int *nodeLightCounts = nullptr;
    Light ***nodes = nullptr;

    CollapsedLightArray() = default;
    CollapsedLightArray(const CollapsedLightArray &) = delete;
    CollapsedLightArray &operator=(const CollapsedLightArray &) = delete;
    ~CollapsedLightArray()
    {
        for (int i = 0; i < nodeCount; ++i)
            delete[] nodes[i];
        delete[] nodes;
        delete[] nodeLightCounts;
    }
};
