/*
 * Holds a light's settings twice, as user-form text in the property table and as typed fields, and
 * derives from them how many DMX channels the light takes. A property write passes through
 * setProperty, which updates the typed field and, for names that shape the layout, runs
 * recomputeLightConfiguration; the typed setters write the field and the property directly and
 * then run it too. That step sizes the channels, asks the dictionary for name and profile, and
 * last resets the output colour and its cache key. The colour cache is static, shared by the
 * lights and used on the application thread. Updates go to the model's signals first and then to
 * the light's own.
 */
#include "Light.h"

#include "ColorUtils.h"
#include "DataSupply.h"
#include "LightArena.h"
#include "MapElementForm.h"
#include "MapModel.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"
#include "dictionary/PropertyNames.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QThread>

#include <algorithm>

namespace {

// Counts as no name: applyDeviceInfo may replace it with the dictionary's.
const QString kDefaultName = QStringLiteral("Default Light");
const QString kStartupChannel = QStringLiteral("Startup Channel");
// Having this key in the additional data makes a light a node; a primary light lacks it.
const QString kNodeId = QStringLiteral("node_id");
// Model and category in hexadecimal, then the footprint in decimal; processProperties reads the
// footprint back from behind the last dot.
const QString kDeviceInfoForm = QStringLiteral("D.%1-P.%2-F.%3");
// Written into the device info text while no device has reported a footprint.
constexpr int kDefaultFootprint = 4;
// A larger count is taken as no footprint at all.
constexpr int kMaxFootprint = 512;

// Names whose change re-derives the channel layout.
const QStringList kRecomputeNames = {PROPERTY_LED_CHEMISTRY,      PROPERTY_YW_INPUT_MODE,    PROPERTY_YW_XW_INPUT_MODE,
                                     PROPERTY_COLOR_CONTROL_MODE, PROPERTY_RESOLUTION,       PROPERTY_TINTLOCK,
                                     PROPERTY_EASYLOCK_MODE,      PROPERTY_PIXEL_CELL_COUNT, PROPERTY_HALF_FULL_MODE,
                                     PROPERTY_MODEL_ID,           PROPERTY_PRODUCT_CATEGORY, PROPERTY_STARTUP_COLORS};

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Raw colour channels of a LED chemistry, as a colour control mode may
// override them.
int rawChannelsOf(unsigned ledChemistry, unsigned colorControlMode)
{
    int count;
    switch (ledChemistry) {
    case 1:
    case 2:
    case 13:
    case 15:
        count = 4;
        break;
    case 3:
    case 4:
        count = 5;
        break;
    case 5:
        count = 2;
        break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        count = 1;
        break;
    default: // 0, 6, 12, 14, 16 and above
        count = 3;
        break;
    }
    // A listed mode wins over the chemistry: chemistry 1 gives 4 channels, but with mode 6 it
    // gives 1. Modes not listed, such as 0 and 3, keep the chemistry's count.
    switch (colorControlMode) {
    case 6:
        count = 1;
        break;
    case 10:
        count = 2;
        break;
    case 9:
    case 11:
        count = 4;
        break;
    case 1:
    case 2:
    case 4:
    case 5:
    case 7:
    case 8:
        count = 3;
        break;
    default:
        break;
    }
    return count;
}

} // namespace

QCache<ColorCacheKey, QByteArray> *Light::s_colorCache = nullptr;

void Light::ensureColorCache()
{
    // Made once and then shared; calls after the first do nothing.
    if (!s_colorCache)
        s_colorCache = new QCache<ColorCacheKey, QByteArray>(ColorCacheMaxCost);
}

namespace {

bool onApplicationThread()
{
    // Without an application object no thread qualifies, so the answer is false.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

Light::Light(QDomElement *element)
    : m_name(kDefaultName)
    , m_propertyMapper(PropertyMapper::getInstance())
    , m_dictionary(DeviceDictionary::getInstance())
{
    // The cache is made on the GUI thread only; lights built by discovery
    // workers leave it alone.
    if (onApplicationThread())
        ensureColorCache();
    if (element)
        load(element);
}

Light::~Light()
{
    // QCache does no locking, so a light destroyed on a worker thread leaves its entry alone.
    if (s_colorCache && onApplicationThread())
        s_colorCache->remove(m_cacheKey);
}

void *Light::operator new(std::size_t size)
{
    // Both sizes are passed because a derived class inherits this operator and asks for more than
    // sizeof(Light). Release must receive the same pair.
    return LightArena::allocate(size, sizeof(Light));
}

void Light::operator delete(void *pointer, std::size_t size) noexcept
{
    LightArena::release(pointer, size, sizeof(Light));
}

// --- Identity and addressing -------------------------------------------------

void Light::setChannel(int channel)
{
    // Channels count from 0, while the DMX address property counts from 1.
    m_channel = channel;
    recomputeLightConfiguration();
    if (m_map) {
        // Runs after the layout is derived, because the last channel depends on the count: channel
        // 10 with 4 channels ends at 13.
        if (DataSupply *supply = m_map->getDataSupply(m_supplyUid))
            supply->setMaxChannel(m_channel + m_channelCount - 1);
    }
    notifyUpdated();
}

void Light::setGeometry(const Geometry &geometry)
{
    // A NaN compares unequal, so it counts as a move.
    const bool moved = !(geometry.x == m_geometry.x) || !(geometry.y == m_geometry.y);
    // Only x and y decide whether the position signal is sent; z and rotation are stored with
    // them.
    m_geometry = geometry;
    if (moved)
        notifyPositionUpdated();
}

int Light::getMaxChannel()
{
    // Derives the layout first so the count is current. This also resets the output colour, so the
    // call is more than a read.
    recomputeLightConfiguration();
    return m_channel + m_channelCount - 1;
}

// --- Configuration -----------------------------------------------------------

void Light::writeConfigProperty(const QString &name, unsigned value)
{
    // Writes the table directly, past setProperty, so the value is not parsed again and no
    // property signal is sent.
    m_properties.insert(name, m_propertyMapper->toPropertyUserFormat(name, QString::number(value)));
}

// A setting the channel layout follows: stored, written as its property in
// user form, and the layout derived again.
template <typename T>
void Light::setLayoutValue(T &field, const QString &name, T value)
{
    // The field is set before the layout is derived, since recomputeLightConfiguration reads
    // fields, not this property.
    field = value;
    writeConfigProperty(name, unsigned(value));
    recomputeLightConfiguration();
    notifyUpdated();
}

void Light::setResolution(unsigned resolution)
{
    setLayoutValue(m_resolution, PROPERTY_RESOLUTION, resolution);
}

void Light::setDimmingCurve(unsigned curve)
{
    m_dimmingCurve = curve;
    writeConfigProperty(PROPERTY_DIMMING_CURVE, curve);
    notifyUpdated();
}

void Light::setColorControlMode(unsigned mode)
{
    setLayoutValue(m_colorControlMode, PROPERTY_COLOR_CONTROL_MODE, mode);
}

void Light::setLedChemistry(unsigned chemistry)
{
    // Chemistry 5 implies input mode 0, which fixes the layout at two raw channels; it is set
    // first so that the derivation sees it.
    if (chemistry == 5)
        m_ywInputMode = 0;
    setLayoutValue(m_ledChemistry, PROPERTY_LED_CHEMISTRY, chemistry);
}

void Light::setYWInputMode(int mode)
{
    setLayoutValue(m_ywInputMode, PROPERTY_YW_XW_INPUT_MODE, mode);
}

void Light::setTrevikMultiChannelEnabled(bool on)
{
    m_duplication = on;
    writeConfigProperty(PROPERTY_HALF_FULL_MODE, on ? 1 : 0);
    // Switching on turns chemistry 0 into 253, and switching off turns 253 or 254 back into 0.
    // Another chemistry, such as 3, keeps its value both ways.
    if (on && m_ledChemistry == 0) {
        m_ledChemistry = 253;
        writeConfigProperty(PROPERTY_LED_CHEMISTRY, 253);
    } else if (!on && (m_ledChemistry == 253 || m_ledChemistry == 254)) {
        m_ledChemistry = 0;
        writeConfigProperty(PROPERTY_LED_CHEMISTRY, 0);
    }
    recomputeLightConfiguration();
    notifyUpdated();
}

ZQColor Light::transparentBlack() const
{
    ZQColor color;
    if (m_rawChannelCount > 3) {
        // Round brackets make this a list of zeros, one more than there are raw channels; braces
        // would make a list of two numbers.
        const QList<double> values(m_rawChannelCount + 1, 0.0);
        color.setNChannelF(
            values, ColorUtils::nChannelConfigurationForTintlockProfileID(ColorUtils::TintlockProfileID(m_profileId)),
            ColorUtils::TintlockProfileID(m_profileId), m_tintlockEnabled);
    } else {
        color.setRgbF(0, 0, 0, 0, ColorUtils::TintlockProfileID(m_profileId));
        color.setChannelConfiguration(ColorUtils::RGB);
        color.setTintlockEnabled(false);
    }
    return color;
}

void Light::recomputeLightConfiguration()
{
    // Input mode 0 means two raw channels whatever the chemistry and colour control mode say.
    m_rawChannelCount = m_ywInputMode != 0 ? rawChannelsOf(m_ledChemistry, m_colorControlMode) : 2;
    // Resolution 0 takes two bytes per channel, any other value one.
    m_bytesPerChannel = m_resolution == 0 ? 2 : 1;
    // An RDM device gives its own footprint in its device info; the
    // chemistry and modes above describe the maker's memory fixtures.
    const bool footprint = reservesFootprint();
    if (footprint)
        m_rawChannelCount = std::min(m_footprint, int(MaxRawChannels));
    // Four raw channels at two bytes, duplicated, take 4 * 2 * 2 = 16 DMX channels.
    m_channelCount = m_rawChannelCount * m_bytesPerChannel * (m_duplication ? 2 : 1);
    // The colours drive at most MaxRawChannels of them; the device listens
    // on all it reported.
    if (footprint)
        m_channelCount = std::max(m_channelCount, m_footprint);

    // Startup channels the light does not have lose their property: with 4 channels, numbers 5, 6
    // and 7 go. The name list starts at 0 so that its index equals the channel number.
    if (m_channelCount <= 6) {
        static const QStringList startupChannels = [] {
            QStringList names;
            for (int n = 0; n <= 7; ++n)
                names.append(kStartupChannel + QLatin1Char(' ') + QString::number(n));
            return names;
        }();
        for (int n = m_channelCount + 1; n <= 7; ++n)
            m_properties.remove(startupChannels.at(n));
    }

    m_tintlockEnabled = m_colorControlMode >= 2;
    // Has to come before resetOutputColor: it can change the profile and the tintlock mode, which
    // go into both the colour and the cache key.
    applyDeviceInfo();
    resetOutputColor();
}

// An RDM device's reported footprint sizes its place on the port.
bool Light::reservesFootprint() const
{
    // Both parts are needed: a footprint on a device of another kind does not size the light.
    return m_footprint > 0 && DeviceDictionary::isRDMDevice(m_dictionary->getDeviceType(m_serialNumber));
}

// The device info, the name and the tintlock profile the dictionary gives
// for the model, category and chemistry the light holds.
void Light::applyDeviceInfo()
{
    const QString deviceInfo = m_properties.value(PROPERTY_DEVICE_INFO);
    if (m_properties.contains(PROPERTY_MODEL_ID) && m_properties.contains(PROPERTY_PRODUCT_CATEGORY)) {
        // Cut to 16 bits so that each fits its four hexadecimal digits. Model 18 and category 5
        // without a reported footprint give "D.0012-P.0005-F.0004"; if either is 0 the device info
        // stays as it was.
        const quint16 model = quint16(MapElementForm::toUnsigned32(m_properties.value(PROPERTY_MODEL_ID)));
        const quint16 category = quint16(MapElementForm::toUnsigned32(m_properties.value(PROPERTY_PRODUCT_CATEGORY)));
        QString text;
        if (model != 0 && category != 0) {
            // The footprint a device reported stays in the text.
            const int footprint = m_footprint > 0 ? m_footprint : kDefaultFootprint;
            text = kDeviceInfoForm.arg(model, 4, 16, QLatin1Char('0'))
                       .arg(category, 4, 16, QLatin1Char('0'))
                       .arg(footprint, 4, 10, QLatin1Char('0'));
            m_properties.insert(PROPERTY_DEVICE_INFO, text);
        }
        // A name the user gave (one a device did not report) stays.
        const QString deviceName = m_dictionary->getDeviceName(m_serialNumber, text);
        const bool named = !m_reported.has(ReportedValues::name()) && !m_name.isEmpty() && m_name != kDefaultName;
        if (!deviceName.isEmpty() && !named) {
            m_name = deviceName;
            notifyUpdated();
        }
    }

    // Makes sure the property exists, empty if unknown. An empty chemistry skips the lookup, which
    // keeps the profile the light already had.
    auto chemistry = m_properties.find(PROPERTY_LED_CHEMISTRY);
    if (chemistry == m_properties.end())
        chemistry = m_properties.insert(PROPERTY_LED_CHEMISTRY, QString());
    if (!chemistry.value().isEmpty())
        m_profileId = int(m_dictionary->getTintlockProfileId(m_serialNumber, deviceInfo, chemistry.value()));

    // For the four-white profile, modes 0 and 5 choose the tintlock mode; with other modes the
    // earlier choice stays.
    if (m_profileId == ColorUtils::ProfileFourWhite) {
        if (m_colorControlMode == 0)
            m_tintlockIoMode = ColorUtils::IOModeFourWhite;
        else if (m_colorControlMode == 5)
            m_tintlockIoMode = ColorUtils::IOModeFourWhite3toN;
    }
}

// A transparent black of the new layout, and the cache key of its runs.
void Light::resetOutputColor()
{
    m_color = transparentBlack();
    // transparentBlack leaves tintlock off for up to three channels, so the light's setting is
    // applied here; with more channels it was already passed in.
    if (m_rawChannelCount <= 3)
        m_color.setTintlockEnabled(m_tintlockEnabled);

    m_lastOutputColor = ZQColor();
    // The key must carry whatever shapes the output bytes. A new setting of that sort belongs here
    // too, or two lights that differ only in it would share a cached run.
    m_cacheKey.color = m_color;
    m_cacheKey.tintlockEnabled = m_tintlockEnabled;
    m_cacheKey.rawChannelCount = m_rawChannelCount;
    m_cacheKey.bytesPerChannel = m_bytesPerChannel;
    m_cacheKey.dimmingCurve = int(m_dimmingCurve);
    m_cacheKey.profileId = m_profileId;
    // Input mode 0 has its own fixed mode and overrides the one chosen by profile.
    m_cacheKey.inputMode = m_ywInputMode == 0 ? ColorUtils::IOMode2ChYW2 : m_tintlockIoMode;
    m_cacheKey.duplication = m_duplication;
    m_cacheKey.ledChemistry = int(m_ledChemistry);
}

// --- Properties ----------------------------------------------------------------

void Light::setProperty(QString name, const QString &value)
{
    // A value set here counts as the user's until DeviceReply marks it again, which it does after
    // this call.
    m_reported.unmark(name);
    m_properties.insert(name, value);
    // Must precede the layout step below, which works from the typed fields this call fills.
    processProperties(name);
    for (const QString &recompute : kRecomputeNames) {
        if (sameName(name, recompute)) {
            recomputeLightConfiguration();
            break;
        }
    }
    // Sent last, so listeners find the typed fields and the layout already up to date.
    notifyPropertyUpdated(name, value);
}

void Light::processProperties(const QString &name)
{
    const QString value = m_properties.value(name);
    // Turns the user-form text into the device's number, using the canonical name whatever case
    // the caller wrote.
    auto numeric = [&](const QString &canonical) {
        return MapElementForm::toUnsigned32(m_propertyMapper->toPropertyDeviceFormat(canonical, value));
    };
    if (sameName(name, PROPERTY_DMX_ADDRESS)) {
        bool ok = false;
        const qulonglong address = value.toULongLong(&ok, 10);
        // Address "1" becomes channel 0. "0", unreadable text and numbers beyond 32 bits become
        // -1, meaning no channel.
        m_channel = ok && address <= 0xFFFFFFFFull ? int(qint64(address) - 1) : -1;
    } else if (sameName(name, PROPERTY_RESOLUTION)) {
        m_resolution = numeric(PROPERTY_RESOLUTION);
    } else if (sameName(name, PROPERTY_DIMMING_CURVE)) {
        m_dimmingCurve = numeric(PROPERTY_DIMMING_CURVE);
    } else if (sameName(name, PROPERTY_COLOR_CONTROL_MODE)) {
        m_colorControlMode = numeric(PROPERTY_COLOR_CONTROL_MODE);
    } else if (sameName(name, PROPERTY_EASYLOCK_MODE)) {
        // Shares its field with the colour control mode, so whichever property was written last
        // decides.
        m_colorControlMode = numeric(PROPERTY_EASYLOCK_MODE);
    } else if (sameName(name, PROPERTY_LED_CHEMISTRY)) {
        m_ledChemistry = numeric(PROPERTY_LED_CHEMISTRY);
    } else if (sameName(name, PROPERTY_HALF_FULL_MODE)) {
        m_duplication = numeric(PROPERTY_HALF_FULL_MODE) != 0;
    } else if (sameName(name, PROPERTY_YW_XW_INPUT_MODE)) {
        m_ywInputMode = int(numeric(PROPERTY_YW_XW_INPUT_MODE));
    } else if (sameName(name, PROPERTY_DEVICE_INFO)) {
        bool ok = false;
        // "D.0012-P.0005-F.0004" gives "0004" and so 4. Without a dot, lastIndexOf returns -1 and
        // the whole text is read.
        const int count = value.mid(value.lastIndexOf(QLatin1Char('.')) + 1).toInt(&ok, 10);
        // The count sizes the light's DMX run: keep it within what a light
        // can output. The whole count is the footprint placement reserves.
        m_footprint = ok && count >= 1 && count <= kMaxFootprint ? count : 0;
        // An unreadable or zero count still gives one raw channel, so the run is never empty; the
        // footprint is 0 in that case.
        m_rawChannelCount = std::clamp(ok ? count : 0, 1, MaxRawChannels);
        m_channelCount = m_rawChannelCount * m_bytesPerChannel * (m_duplication ? 2 : 1);
        if (reservesFootprint())
            m_channelCount = std::max(m_channelCount, m_footprint);
    } else if (name.startsWith(kStartupChannel) && m_properties.contains(PROPERTY_STARTUP_COLORS)) {
        packStartupChannel(name);
    }
}

// Carries a single startup channel over into the combined startup colours number, so that both
// properties agree. The combined property must exist already, which processProperties checks.
void Light::packStartupChannel(const QString &name)
{
    bool ok = false;
    const int n = name.mid(kStartupChannel.size()).trimmed().toInt(&ok, 10);
    // The size counts bytes, and more than eight would not fit the 64-bit number.
    const int size = m_propertyMapper->getPropertyPayloadSize(PROPERTY_STARTUP_COLORS);
    // Channels beyond the payload (or before its first byte) have no byte
    // to land in.
    if (!ok || n < 1 || n > size || size > 8)
        return;
    // Channel 1 lands in the highest byte: with a size of 4, channel 1 is shifted by 24 bits and
    // channel 4 by 0.
    const int shift = (size - n) * 8;
    quint64 colors = m_properties.value(PROPERTY_STARTUP_COLORS).toULongLong();
    // Only the low byte counts, so 300 is stored as 44.
    const quint64 v = m_properties.value(name).toULongLong() & 0xFFu;
    // The channel's old byte is cleared before the new one is put in, leaving the others alone.
    // From 0 with size 4, channel 2 at 255 gives 255 << 16 = 16711680.
    colors = (colors & ~(quint64(0xFF) << shift)) | (v << shift);
    m_properties.insert(PROPERTY_STARTUP_COLORS, QString::number(colors));
}

bool Light::hasPropertiesOfCategories(const QList<QString> &categories)
{
    return missingPropertiesOfCategories(categories).isEmpty();
}

QStringList Light::missingPropertiesOfCategories(const QList<QString> &categories)
{
    // Candidates come from the general, secondary and static token lists; the secondary one can be
    // asked for only once device info is known.
    QStringList tokens = m_dictionary->getTokenList(m_serialNumber);
    if (m_properties.contains(PROPERTY_DEVICE_INFO))
        tokens += m_dictionary->getSecondaryTokenList(m_serialNumber, m_properties.value(PROPERTY_DEVICE_INFO));
    tokens += m_dictionary->getStaticTokenList(m_serialNumber);

    QStringList names;
    for (const QString &token : tokens) {
        const QString name = m_propertyMapper->getPropertyName(token);
        // No categories given means that properties of all categories are wanted.
        if (categories.isEmpty()) {
            names.append(name);
            continue;
        }
        // The device's own categories for a token come first; the mapper's general ones serve when
        // it has none.
        QList<QString> tokenCategories = m_dictionary->getCategories(m_serialNumber, token);
        if (tokenCategories.isEmpty())
            tokenCategories = m_propertyMapper->getPropertyValueCategory(name);
        for (const QString &category : tokenCategories) {
            if (categories.contains(category)) {
                names.append(name);
                break;
            }
        }
    }
    // Startup channels beyond the light's count are not missing: the layout step removes them on
    // purpose, and asking for them would never end.
    if (m_channelCount < 7) {
        for (int n = m_channelCount + 1; n <= 7; ++n)
            names.removeOne(kStartupChannel + QLatin1Char(' ') + QString::number(n));
    }
    // Its absence does not count as missing.
    names.removeOne(PROPERTY_BOOTLOADER_VERSION);
    QStringList missing;
    for (const QString &name : names) {
        if (!m_properties.contains(name))
            missing.append(name);
    }
    return missing;
}

// Resets fields and their properties together so that they agree. Resolution and input mode go to
// 1, not 0, because 0 would mean two bytes per channel and a two-channel layout.
void Light::resetPropertyValues()
{
    m_tintlockEnabled = false;
    m_dimmingCurve = 0;
    m_resolution = 1;
    m_colorControlMode = 0;
    m_ledChemistry = 0;
    m_ywInputMode = 1;
    m_duplication = false;
    m_channelCount = 3;
    m_rawChannelCount = 3;
    m_profileId = 0;
    m_tintlockIoMode = 0;
    writeConfigProperty(PROPERTY_RESOLUTION, 1);
    writeConfigProperty(PROPERTY_DIMMING_CURVE, 0);
    writeConfigProperty(PROPERTY_COLOR_CONTROL_MODE, 0);
    writeConfigProperty(PROPERTY_LED_CHEMISTRY, 0);
    writeConfigProperty(PROPERTY_HALF_FULL_MODE, 0);
    writeConfigProperty(PROPERTY_YW_XW_INPUT_MODE, 1);
}

// --- Node identity and queries ---------------------------------------------------

bool Light::isPrimaryLight() const
{
    return !m_additionalData.contains(kNodeId);
}

void Light::createNodeID()
{
    // Turns the light into a node, since isPrimaryLight goes by this key. A second call replaces
    // the id.
    m_additionalData.insert(kNodeId, QUuid::createUuid().toString(QUuid::WithBraces));
}

QUuid Light::getNodeID() const
{
    // A primary light has no id and gives a null QUuid.
    return QUuid::fromString(m_additionalData.value(kNodeId));
}

bool Light::isFixture() const
{
    const auto it = m_properties.constFind(PROPERTY_DEVICE_INFO);
    // A footprint of 0 marks a device that is not a fixture; a light without device info is taken
    // as one.
    return it == m_properties.constEnd() || !it.value().contains(QStringLiteral("F.0000"), Qt::CaseInsensitive);
}

QString Light::getSerialNumberString() const
{
    DeviceEntryTypes::DeviceType type = m_dictionary->getDeviceType(m_serialNumber);
    // If the hexadecimal serial number contains the supply's uid, as 1a2b3c contains 1a2b, the
    // supply's type decides how the number is written.
    if (QString::number(m_serialNumber, 16).contains(QString::number(m_supplyUid, 16)))
        type = m_dictionary->getDeviceType(m_supplyUid);
    const bool networkForm = m_dictionary->isEthernetFixture(type) || m_dictionary->isPowerDataSupply(type);
    return ZQUtilities::serialNumberToStringByDeviceType(m_serialNumber, networkForm);
}

Light *Light::clone()
{
    // A copy needs a fresh uid, which only the model can give.
    if (!m_map)
        return nullptr;
    // The caller owns the copy, which has no map or supply yet, so the setters below announce
    // nothing to the model.
    Light *copy = new Light();
    copy->setUID(m_map->getUniqueID());
    copy->setChannel(m_channel);
    copy->setSerialNumber(m_serialNumber);
    copy->setName(m_name);
    copy->setLightNumber(m_lightNumber);
    copy->setPortNumber(m_portNumber);
    copy->setGeometry(m_geometry);
    copy->setResolution(m_resolution);
    copy->setDimmingCurve(m_dimmingCurve);
    copy->setColorControlMode(m_colorControlMode);
    copy->setLedChemistry(m_ledChemistry);
    copy->setTintlockProfileId(m_profileId);
    copy->setTintlockIoMode(m_tintlockIoMode);
    // Set after the chemistry, because chemistry 5 resets the input mode to 0.
    copy->setYWInputMode(m_ywInputMode);
    copy->setLightNamePrefix(m_namePrefix);
    copy->setFixtureCode(m_fixtureCode);
    // The copy is its own fixture, so it takes its new uid and not the original's fixture uid.
    copy->setFixtureUID(copy->uid());
    // Goes through setProperty so that the typed fields follow the text, footprint included.
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it)
        copy->setProperty(it.key(), it.value());
    copy->recomputeLightConfiguration();
    return copy;
}

void Light::copyProperties(Light *other)
{
    if (!other)
        return;
    // Works on a copy of the table, since setProperty changes the light's own table and sends
    // signals; `other` may even be this light. Properties that `other` lacks are kept.
    const PropertyTable properties = other->m_properties;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        setProperty(it.key(), it.value());
}

void Light::copySyncProperties(Light *other)
{
    // Without the test for itself, clearing the properties below would wipe the source.
    if (!other || other == this)
        return;
    // Takes over serial number, channel and port as well as settings, but not uid, supply or
    // geometry.
    m_name = other->m_name;
    m_serialNumber = other->m_serialNumber;
    m_channel = other->m_channel;
    m_portNumber = other->m_portNumber;
    m_dimmingCurve = other->m_dimmingCurve;
    m_resolution = other->m_resolution;
    m_colorControlMode = other->m_colorControlMode;
    m_ledChemistry = other->m_ledChemistry;
    m_duplication = other->m_duplication;
    m_ywInputMode = other->m_ywInputMode;
    m_profileId = other->m_profileId;
    m_color = other->m_color;
    m_namePrefix = other->m_namePrefix;
    m_properties.clear();
    // Copied before the properties, because setProperty can derive the layout, which reads the
    // footprint.
    m_footprint = other->m_footprint;
    const PropertyTable properties = other->m_properties;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        setProperty(it.key(), it.value());
    // Includes the node id, so the light becomes a node or a primary light just as `other` is.
    m_additionalData = other->m_additionalData;
    recomputeLightConfiguration();
    notifyUpdated();
}

// The model repeats its lights' updates by a direct call rather than by
// connections of every light to it: four connections per light cost more
// heap than the light's own fields.
void Light::setMap(MapModel *model)
{
    m_map = model;
}

void Light::notifyUpdated()
{
    if (m_map)
        emit m_map->updatedLight(m_uid);
    emit updatedLight(m_uid);
}

void Light::notifyPositionUpdated()
{
    if (m_map)
        emit m_map->updatedLightPosition(m_uid);
    emit updatedLightPosition(m_uid);
}

void Light::notifyPropertyUpdated(const QString &name, const QString &value)
{
    if (m_map)
        emit m_map->updatedLightProperty(m_uid, name, value);
    emit updatedLightProperty(m_uid, name, value);
}

// Orders by supply address, then port, DMX address and serial number. Without a map or either
// supply the answer is false both ways, so such lights count as equal.
bool Light::operator<(Light &other)
{
    if (!m_map)
        return false;
    DataSupply *mine = m_map->getDataSupply(m_supplyUid);
    DataSupply *theirs = m_map->getDataSupply(other.m_supplyUid);
    if (!mine || !theirs)
        return false;
    const quint32 ipA = QHostAddress(mine->getIPAddress()).toIPv4Address();
    const quint32 ipB = QHostAddress(theirs->getIPAddress()).toIPv4Address();
    if (ipA != ipB)
        return ipA < ipB;
    if (m_portNumber != other.m_portNumber)
        return m_portNumber < other.m_portNumber;
    const quint32 dmxA = MapElementForm::toUnsigned32(m_properties.value(PROPERTY_DMX_ADDRESS));
    const quint32 dmxB = MapElementForm::toUnsigned32(other.m_properties.value(PROPERTY_DMX_ADDRESS));
    if (dmxA != dmxB)
        return dmxA < dmxB;
    return m_serialNumber < other.m_serialNumber;
}

// This and the two comparisons below are strict, as sorting requires, and expect non-null lights.
bool Light::compareX(const Light *a, const Light *b)
{
    return a->m_geometry.x < b->m_geometry.x;
}

bool Light::compareY(const Light *a, const Light *b)
{
    return a->m_geometry.y < b->m_geometry.y;
}

bool Light::compareDMX(const Light *a, const Light *b)
{
    // Looks at the start channel alone, so it gives a meaningful order among lights of one port.
    return a->m_channel < b->m_channel;
}
