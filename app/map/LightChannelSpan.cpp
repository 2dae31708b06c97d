#include "LightChannelSpan.h"

#include "Light.h"
#include "dictionary/PropertyNames.h"

namespace {

// A property text read as a decimal int; anything else reads as 0.
int decimalProperty(const Light *light, const QString &name)
{
    bool ok = false;
    const int value = light->getProperty(name).toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

int LightChannelSpan::spanFactor(const Light *light)
{
    if (!light || !light->isPrimaryLight() || !light->hasProperty(PROPERTY_PIXEL_CELL_COUNT))
        return 1;
    const int cells = decimalProperty(light, PROPERTY_PIXEL_CELL_COUNT);
    if (cells < 1)
        return 1;
    const int physical =
        light->hasProperty(PROPERTY_PHYSICAL_PIXEL_COUNT) ? decimalProperty(light, PROPERTY_PHYSICAL_PIXEL_COUNT) : 1;
    return qMax(1, physical / cells);
}

int LightChannelSpan::channelCount(const Light *light)
{
    if (!light)
        return 0;
    return spanFactor(light) * light->getChannelCount();
}
