#include "Light.h"

#include "ColorConversion.h"
#include "ColorUtils.h"
#include "DataSupply.h"
#include "LightColorMemo.h"
#include "MapFileNode.h"
#include "MapFileWriter.h"
#include "MapModel.h"
#include "ZQColorPickerUtils.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace {

const QString kDeviceInfo = QStringLiteral("Device Info");
const QString kDmxAddress = QStringLiteral("DMX Address");
const QString kResolution = QStringLiteral("Resolution");
const QString kDimmingCurve = QStringLiteral("Dimming Curve");
const QString kColorControlMode = QStringLiteral("Color Control Mode");
const QString kEasyLockMode = QStringLiteral("EasyLock Mode");
const QString kLedChemistry = QStringLiteral("LED Chemistry");
const QString kHalfFullMode = QStringLiteral("Half / Full Mode");
const QString kYWInputMode = QStringLiteral("yW/xW Input Mode");
const QString kModelId = QStringLiteral("Model ID");
const QString kProductCategory = QStringLiteral("Product Category");
const QString kStartupColors = QStringLiteral("Startup Colors");
const QString kStartupChannel = QStringLiteral("Startup Channel");
const QString kFirmwareVersion = QStringLiteral("Firmware Version");
const QString kBootloaderVersion = QStringLiteral("Bootloader Version");
const QString kNodeId = QStringLiteral("node_id");
const QString kUnknownDevice = QStringLiteral("Unknown Device");
const QString kDeviceInfoForm = QStringLiteral("D.%1-P.%2-F.0004");

// Names whose change re-derives the channel layout.
const QStringList kRecomputeNames = {
    QStringLiteral("LED Chemistry"),      QStringLiteral("yW Input Mode"),    QStringLiteral("yW/xW Input Mode"),
    QStringLiteral("Color Control Mode"), QStringLiteral("Resolution"),       QStringLiteral("Tintlock"),
    QStringLiteral("EasyLock Mode"),      QStringLiteral("Pixel Cell Count"), QStringLiteral("Half / Full Mode"),
    QStringLiteral("Model ID"),           QStringLiteral("Product Category"), QStringLiteral("Startup Colors")};

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Unsigned decimal in 32 bits, 0 otherwise.
quint32 toUnsigned32(const QString &text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    return ok && value <= 0xFFFFFFFFull ? quint32(value) : 0;
}

QString hexText(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

QString signedHexText(int value)
{
    const qint64 v = value;
    return v < 0 ? QStringLiteral("-") + hexText(quint64(-v)) : hexText(quint64(v));
}

QString fixedText(double value)
{
    return QString::number(value, 'f', 6).toUpper();
}

quint64 readHex64(const QString &text, quint64 fallback)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 16);
    return ok ? value : fallback;
}

// The fixed form the writer gives ("-12.500000") is read directly; any
// other text as QString reads it.
double readDouble(const QString &text)
{
    char digits[48];
    const qsizetype n = text.size();
    bool fixed = n > 0 && n < qsizetype(sizeof digits);
    int points = 0;
    for (qsizetype i = 0; i < n && fixed; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == '.')
            ++points;
        else if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0))
            fixed = false;
        digits[i] = char(c);
    }
    if (fixed && points == 1 && digits[n - 1] != '.' && digits[text.startsWith(QLatin1Char('-')) ? 1 : 0] != '.') {
        double value = 0;
        const auto result = std::from_chars(digits, digits + n, value);
        if (result.ec == std::errc() && result.ptr == digits + n)
            return value;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

int readInt(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

enum LightTag {
    TagLight = 1,
    TagName = 2,
    TagSupply = 3,
    TagFixtureCode = 4,
    TagFixture = 5,
    TagSelf = 6,
    TagPortNumber = 7,
    TagLightNumber = 8,
    TagX = 9,
    TagY = 10,
    TagZ = 11,
    TagQ0 = 12,
    TagQ1 = 13,
    TagQ2 = 14,
    TagQ3 = 15,
    TagChannel = 16,
    TagSerial = 17,
    TagProfileId = 21,
    TagIoMode = 22,
    TagProperties = 26,
    TagAdditionalData = 27,
    TagNodeId = 28
};

// The geometry member a position or rotation tag reads into.
double Geometry::*geometryField(int tag)
{
    switch (tag) {
    case TagX:
        return &Geometry::x;
    case TagY:
        return &Geometry::y;
    case TagZ:
        return &Geometry::z;
    case TagQ0:
        return &Geometry::q0;
    case TagQ1:
        return &Geometry::q1;
    case TagQ2:
        return &Geometry::q2;
    default:
        return &Geometry::q3;
    }
}

} // namespace

QCache<ColorCacheKey, QByteArray> *Light::s_colorCache = nullptr;
const QHash<QString, int> Light::s_parseMap = Light::initParseMap();

QHash<QString, int> Light::initParseMap()
{
    return {{QStringLiteral("l"), TagLight},
            {QStringLiteral("light"), TagLight},
            {QStringLiteral("n"), TagName},
            {QStringLiteral("name"), TagName},
            {QStringLiteral("c"), TagSupply},
            {QStringLiteral("DataSupply"), TagSupply},
            {QStringLiteral("fc"), TagFixtureCode},
            {QStringLiteral("fixturecode"), TagFixtureCode},
            {QStringLiteral("f"), TagFixture},
            {QStringLiteral("fixture"), TagFixture},
            {QStringLiteral("s"), TagSelf},
            {QStringLiteral("self"), TagSelf},
            {QStringLiteral("pn"), TagPortNumber},
            {QStringLiteral("ln"), TagLightNumber},
            {QStringLiteral("lightnumber"), TagLightNumber},
            {QStringLiteral("x"), TagX},
            {QStringLiteral("y"), TagY},
            {QStringLiteral("z"), TagZ},
            {QStringLiteral("q0"), TagQ0},
            {QStringLiteral("q1"), TagQ1},
            {QStringLiteral("q2"), TagQ2},
            {QStringLiteral("q3"), TagQ3},
            {QStringLiteral("ch"), TagChannel},
            {QStringLiteral("channel"), TagChannel},
            {QStringLiteral("sn"), TagSerial},
            {QStringLiteral("tintlockprofileid"), TagProfileId},
            {QStringLiteral("tintlockiomode"), TagIoMode},
            {QStringLiteral("properties"), TagProperties},
            {QStringLiteral("additional_data"), TagAdditionalData},
            {QStringLiteral("node_id"), TagNodeId}};
}

void Light::ensureColorCache()
{
    if (!s_colorCache)
        s_colorCache = new QCache<ColorCacheKey, QByteArray>(ColorCacheMaxCost);
}

namespace {

bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

Light::Light(QDomElement *element)
    : m_name(QStringLiteral("Default Light"))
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
    if (s_colorCache && onApplicationThread())
        s_colorCache->remove(m_cacheKey);
}

// --- Identity and addressing -------------------------------------------------

void Light::setUID(quint64 uid)
{
    m_uid = uid;
    notifyUpdated();
}

void Light::setName(const QString &name)
{
    m_name = name;
    notifyUpdated();
}

void Light::setLightNamePrefix(const QString &prefix)
{
    m_namePrefix = prefix;
    notifyUpdated();
}

void Light::setSerialNumber(quint64 serial)
{
    m_serialNumber = serial;
    notifyUpdated();
}

void Light::setDataSupplyUID(quint64 uid)
{
    m_supplyUid = uid;
    notifyUpdated();
}

void Light::setPortNumber(quint8 port)
{
    m_portNumber = port;
    notifyUpdated();
}

void Light::setLightNumber(quint32 number)
{
    m_lightNumber = number;
    notifyUpdated();
}

void Light::setFixtureUID(quint64 uid)
{
    m_fixtureUid = uid;
    notifyUpdated();
}

void Light::setFixtureCode(int code)
{
    m_fixtureCode = code;
    notifyUpdated();
}

void Light::setTintlockProfileId(int id)
{
    m_profileId = id;
    notifyUpdated();
}

void Light::setTintlockIoMode(int mode)
{
    m_tintlockIoMode = mode;
    notifyUpdated();
}

void Light::setChannel(int channel)
{
    m_channel = channel;
    recomputeLightConfiguration();
    if (m_map) {
        if (DataSupply *supply = m_map->getDataSupply(m_supplyUid))
            supply->setMaxChannel(m_channel + m_channelCount - 1);
    }
    notifyUpdated();
}

void Light::setGeometry(const Geometry &geometry)
{
    // A NaN compares unequal, so it counts as a move.
    const bool moved = !(geometry.x == m_geometry.x) || !(geometry.y == m_geometry.y);
    m_geometry = geometry;
    if (moved)
        notifyPositionUpdated();
}

int Light::getMaxChannel()
{
    recomputeLightConfiguration();
    return m_channel + m_channelCount - 1;
}

// --- Configuration -----------------------------------------------------------

void Light::writeConfigProperty(const QString &name, unsigned value)
{
    m_properties.insert(name, m_propertyMapper->toPropertyUserFormat(name, QString::number(value)));
}

void Light::setResolution(unsigned resolution)
{
    m_resolution = resolution;
    writeConfigProperty(kResolution, resolution);
    recomputeLightConfiguration();
    notifyUpdated();
}

void Light::setDimmingCurve(unsigned curve)
{
    m_dimmingCurve = curve;
    writeConfigProperty(kDimmingCurve, curve);
    notifyUpdated();
}

void Light::setColorControlMode(unsigned mode)
{
    m_colorControlMode = mode;
    writeConfigProperty(kColorControlMode, mode);
    recomputeLightConfiguration();
    notifyUpdated();
}

void Light::setLedChemistry(unsigned chemistry)
{
    m_ledChemistry = chemistry;
    writeConfigProperty(kLedChemistry, chemistry);
    if (chemistry == 5)
        m_ywInputMode = 0;
    recomputeLightConfiguration();
    notifyUpdated();
}

void Light::setYWInputMode(int mode)
{
    m_ywInputMode = mode;
    writeConfigProperty(kYWInputMode, unsigned(mode));
    recomputeLightConfiguration();
    notifyUpdated();
}

void Light::setTrevikMultiChannelEnabled(bool on)
{
    m_duplication = on;
    writeConfigProperty(kHalfFullMode, on ? 1 : 0);
    if (on && m_ledChemistry == 0) {
        m_ledChemistry = 253;
        writeConfigProperty(kLedChemistry, 253);
    } else if (!on && (m_ledChemistry == 253 || m_ledChemistry == 254)) {
        m_ledChemistry = 0;
        writeConfigProperty(kLedChemistry, 0);
    }
    recomputeLightConfiguration();
    notifyUpdated();
}

ZQColor Light::transparentBlack() const
{
    ZQColor color;
    if (m_rawChannelCount > 3) {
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
    int count;
    switch (m_ledChemistry) {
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
    switch (m_colorControlMode) {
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
    m_rawChannelCount = m_ywInputMode != 0 ? count : 2;
    m_bytesPerChannel = m_resolution == 0 ? 2 : 1;
    m_channelCount = m_rawChannelCount * m_bytesPerChannel * (m_duplication ? 2 : 1);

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

    const QString deviceInfo = m_properties.value(kDeviceInfo);
    if (m_properties.contains(kModelId) && m_properties.contains(kProductCategory)) {
        const quint16 model = quint16(toUnsigned32(m_properties.value(kModelId)));
        const quint16 category = quint16(toUnsigned32(m_properties.value(kProductCategory)));
        QString text;
        if (model != 0 && category != 0) {
            text = kDeviceInfoForm.arg(model, 4, 16, QLatin1Char('0')).arg(category, 4, 16, QLatin1Char('0'));
            m_properties.insert(kDeviceInfo, text);
        }
        const QString deviceName = m_dictionary->getDeviceName(m_serialNumber, text);
        if (!deviceName.isEmpty()) {
            m_name = deviceName;
            notifyUpdated();
        }
    }

    auto chemistry = m_properties.find(kLedChemistry);
    if (chemistry == m_properties.end())
        chemistry = m_properties.insert(kLedChemistry, QString());
    if (!chemistry.value().isEmpty())
        m_profileId = int(m_dictionary->getTintlockProfileId(m_serialNumber, deviceInfo, chemistry.value()));

    if (m_profileId == ColorUtils::ProfileFourWhite) {
        if (m_colorControlMode == 0)
            m_tintlockIoMode = ColorUtils::IOModeFourWhite;
        else if (m_colorControlMode == 5)
            m_tintlockIoMode = ColorUtils::IOModeFourWhite3toN;
    }

    m_color = transparentBlack();
    if (m_rawChannelCount <= 3)
        m_color.setTintlockEnabled(m_tintlockEnabled);

    m_lastOutputColor = ZQColor();
    m_cacheKey.color = m_color;
    m_cacheKey.tintlockEnabled = m_tintlockEnabled;
    m_cacheKey.rawChannelCount = m_rawChannelCount;
    m_cacheKey.bytesPerChannel = m_bytesPerChannel;
    m_cacheKey.dimmingCurve = int(m_dimmingCurve);
    m_cacheKey.profileId = m_profileId;
    m_cacheKey.inputMode = m_ywInputMode == 0 ? ColorUtils::IOMode2ChYW2 : m_tintlockIoMode;
    m_cacheKey.duplication = m_duplication;
    m_cacheKey.ledChemistry = int(m_ledChemistry);
}

// --- Properties ----------------------------------------------------------------

void Light::setProperty(QString name, const QString &value)
{
    m_properties.insert(name, value);
    processProperties(name);
    for (const QString &recompute : kRecomputeNames) {
        if (sameName(name, recompute)) {
            recomputeLightConfiguration();
            break;
        }
    }
    notifyPropertyUpdated(name, value);
}

void Light::processProperties(const QString &name)
{
    const QString value = m_properties.value(name);
    auto numeric = [&](const QString &canonical) {
        return toUnsigned32(m_propertyMapper->toPropertyDeviceFormat(canonical, value));
    };
    if (sameName(name, kDmxAddress)) {
        bool ok = false;
        const qulonglong address = value.toULongLong(&ok, 10);
        m_channel = ok && address <= 0xFFFFFFFFull ? int(qint64(address) - 1) : -1;
    } else if (sameName(name, kResolution)) {
        m_resolution = numeric(kResolution);
    } else if (sameName(name, kDimmingCurve)) {
        m_dimmingCurve = numeric(kDimmingCurve);
    } else if (sameName(name, kColorControlMode)) {
        m_colorControlMode = numeric(kColorControlMode);
    } else if (sameName(name, kEasyLockMode)) {
        m_colorControlMode = numeric(kEasyLockMode);
    } else if (sameName(name, kLedChemistry)) {
        m_ledChemistry = numeric(kLedChemistry);
    } else if (sameName(name, kHalfFullMode)) {
        m_duplication = numeric(kHalfFullMode) != 0;
    } else if (sameName(name, kYWInputMode)) {
        m_ywInputMode = int(numeric(kYWInputMode));
    } else if (sameName(name, kDeviceInfo)) {
        bool ok = false;
        const int count = value.mid(value.lastIndexOf(QLatin1Char('.')) + 1).toInt(&ok, 10);
        // The count sizes the light's DMX run: keep it within what a light
        // can output.
        m_rawChannelCount = std::clamp(ok ? count : 0, 1, MaxRawChannels);
        m_channelCount = m_rawChannelCount * m_bytesPerChannel * (m_duplication ? 2 : 1);
    } else if (name.startsWith(kStartupChannel) && m_properties.contains(kStartupColors)) {
        packStartupChannel(name);
    }
}

void Light::packStartupChannel(const QString &name)
{
    bool ok = false;
    const int n = name.mid(kStartupChannel.size()).trimmed().toInt(&ok, 10);
    const int size = m_propertyMapper->getPropertyPayloadSize(kStartupColors);
    // Channels beyond the payload (or before its first byte) have no byte
    // to land in.
    if (!ok || n < 1 || n > size || size > 8)
        return;
    const int shift = (size - n) * 8;
    quint64 colors = m_properties.value(kStartupColors).toULongLong();
    const quint64 v = m_properties.value(name).toULongLong() & 0xFFu;
    colors = (colors & ~(quint64(0xFF) << shift)) | (v << shift);
    m_properties.insert(kStartupColors, QString::number(colors));
}

QStringList Light::tokenList() const
{
    QStringList tokens = m_dictionary->getTokenList(m_serialNumber);
    tokens += m_dictionary->getSecondaryTokenList(m_serialNumber);
    tokens += m_dictionary->getStaticTokenList(m_serialNumber);
    return tokens;
}

bool Light::hasPropertiesOfCategories(const QList<QString> &categories)
{
    QStringList tokens = m_dictionary->getTokenList(m_serialNumber);
    if (m_properties.contains(kDeviceInfo))
        tokens += m_dictionary->getSecondaryTokenList(m_serialNumber, m_properties.value(kDeviceInfo));
    tokens += m_dictionary->getStaticTokenList(m_serialNumber);

    QStringList names;
    for (const QString &token : tokens) {
        const QString name = m_propertyMapper->getPropertyName(token);
        if (categories.isEmpty()) {
            names.append(name);
            continue;
        }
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
    if (m_channelCount < 7) {
        for (int n = m_channelCount + 1; n <= 7; ++n)
            names.removeOne(kStartupChannel + QLatin1Char(' ') + QString::number(n));
    }
    names.removeOne(kBootloaderVersion);
    for (const QString &name : names) {
        if (!m_properties.contains(name))
            return false;
    }
    return true;
}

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
    writeConfigProperty(kResolution, 1);
    writeConfigProperty(kDimmingCurve, 0);
    writeConfigProperty(kColorControlMode, 0);
    writeConfigProperty(kLedChemistry, 0);
    writeConfigProperty(kHalfFullMode, 0);
    writeConfigProperty(kYWInputMode, 1);
}

// --- Node identity and queries ---------------------------------------------------

bool Light::isPrimaryLight() const
{
    return !m_additionalData.contains(kNodeId);
}

void Light::createNodeID()
{
    m_additionalData.insert(kNodeId, QUuid::createUuid().toString(QUuid::WithBraces));
}

QUuid Light::getNodeID() const
{
    return QUuid::fromString(m_additionalData.value(kNodeId));
}

bool Light::isFixture() const
{
    const auto it = m_properties.constFind(kDeviceInfo);
    return it == m_properties.constEnd() || !it.value().contains(QStringLiteral("F.0000"), Qt::CaseInsensitive);
}

QString Light::getSerialNumberString() const
{
    DeviceEntryTypes::DeviceType type = m_dictionary->getDeviceType(m_serialNumber);
    if (QString::number(m_serialNumber, 16).contains(QString::number(m_supplyUid, 16)))
        type = m_dictionary->getDeviceType(m_supplyUid);
    const bool networkForm = m_dictionary->isEthernetFixture(type) || m_dictionary->isPowerDataSupply(type);
    return ZQUtilities::serialNumberToStringByDeviceType(m_serialNumber, networkForm);
}

Light *Light::clone()
{
    if (!m_map)
        return nullptr;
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
    copy->setYWInputMode(m_ywInputMode);
    copy->setLightNamePrefix(m_namePrefix);
    copy->setFixtureCode(m_fixtureCode);
    copy->setFixtureUID(copy->uid());
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it)
        copy->setProperty(it.key(), it.value());
    copy->recomputeLightConfiguration();
    return copy;
}

void Light::copyProperties(Light *other)
{
    if (!other)
        return;
    const PropertyTable properties = other->m_properties;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        setProperty(it.key(), it.value());
}

void Light::copySyncProperties(Light *other)
{
    if (!other || other == this)
        return;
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
    const PropertyTable properties = other->m_properties;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        setProperty(it.key(), it.value());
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
    const quint32 dmxA = toUnsigned32(m_properties.value(kDmxAddress));
    const quint32 dmxB = toUnsigned32(other.m_properties.value(kDmxAddress));
    if (dmxA != dmxB)
        return dmxA < dmxB;
    return m_serialNumber < other.m_serialNumber;
}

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
    return a->m_channel < b->m_channel;
}

// --- Per-frame composition -----------------------------------------------------

namespace {

// Runs converted lately on this thread, in front of the shared cache: a run
// is a pure function of its key, so a remembered run is the run. Each slot
// keeps the last key whose hash picked it.
struct RecentRun
{
    bool used = false;
    ColorCacheKey key;
    unsigned char bytes[Light::MaxOutputBytes];
};

constexpr int kRecentRuns = 256;

RecentRun &recentRun(const ColorCacheKey &key)
{
    thread_local std::unique_ptr<RecentRun[]> runs(new RecentRun[kRecentRuns]);
    const size_t hash = qHash(key, 0) ^ size_t(key.rawChannelCount) ^ size_t(key.bytesPerChannel) << 3
        ^ size_t(key.profileId) << 5 ^ size_t(key.duplication) << 11 ^ size_t(key.tintlock3) << 12;
    return runs[(hash ^ (hash >> 17)) & (kRecentRuns - 1)];
}

void remember(RecentRun &slot, const ColorCacheKey &key, const unsigned char *bytes)
{
    slot.key = key;
    std::memcpy(slot.bytes, bytes, sizeof slot.bytes);
    slot.used = true;
}

} // namespace

ZQColor Light::layOver(const ZQColor &top, const ZQColor &bottom, double weight) const
{
    return LightColorMemo::mix(top, bottom, weight);
}

void Light::addZQColorProperty(const ZQColor &color, int priority, double transparency, double weight)
{
    Q_UNUSED(transparency);
    Q_UNUSED(weight);
    if (m_isFirstColorOfFrame) {
        m_isFirstColorOfFrame = false;
        m_color = layOver(color, m_color, 1.0);
        m_priority = priority;
        m_colorCount = 1;
    } else if (priority > m_priority) {
        m_color = layOver(color, m_color, 1.0);
        m_priority = priority;
    } else if (priority == m_priority) {
        const double k = double(m_colorCount);
        m_colorCount += 1;
        m_color = layOver(color, m_color, 1.0 - k / (k + 1.0));
    }
}

void Light::setScreenColor(const QColor &color, int priority)
{
    if (m_isFirstScreenColorOfFrame || priority > m_screenPriority) {
        m_isFirstScreenColorOfFrame = false;
        m_screenColor = LightColorMemo::screenMix(color, m_screenColor, 1.0);
        m_screenPriority = priority;
    } else if (priority == m_screenPriority) {
        const double n = double(m_colorCount);
        const double weight = n > 0 ? 1.0 - (n - 1.0) / n : 1.0;
        m_screenColor = LightColorMemo::screenMix(color, m_screenColor, weight);
    }
}

void Light::setTransparency(double alpha)
{
    m_color.setAlphaF(alpha);
}

void Light::setBrightness(double factor)
{
    double h, s, v, a;
    m_color.getHsvF(&h, &s, &v, &a);
    const bool flag = m_color.getTintlockEnabled();
    m_color.setHsvF(h, s, factor * v, a, m_color.getTintlockProfileId());
    if (m_color.isValid())
        m_color.setTintlockEnabled(flag);
}

void Light::postProcessProperties(bool save)
{
    if (save) {
        m_savedColor = m_color;
        resetProperties();
    } else {
        m_color = layOver(m_savedColor, m_color, 1.0);
        m_savedColor = ZQColor();
    }
}

void Light::resetProperties()
{
    // The transparent black depends on three settings only; it is made again
    // when one of them changed since the last reset.
    if (!m_blackOfKind.isValid() || m_blackRawCount != m_rawChannelCount || m_blackProfile != m_profileId
        || m_blackTintlock != m_tintlockEnabled) {
        m_blackOfKind = transparentBlack();
        m_blackRawCount = m_rawChannelCount;
        m_blackProfile = m_profileId;
        m_blackTintlock = m_tintlockEnabled;
    }
    m_color = m_blackOfKind;
    m_isFirstColorOfFrame = true;
    static const QColor black(Qt::black);
    m_screenColor = black;
    m_isFirstScreenColorOfFrame = true;
    m_priority = 0;
    m_screenPriority = 0;
}

int Light::outputByteCount() const
{
    const int raw = std::clamp(m_rawChannelCount, 1, MaxRawChannels);
    return raw * m_bytesPerChannel * (m_duplication ? 2 : 1);
}

void Light::outputProperties(unsigned char *buffer, int length)
{
    if (!buffer)
        return;
    const bool tintlock3 = m_map && m_map->getUseTintlock3();
    const int n = outputByteCount();
    if (!m_color.isValid() || m_channel < 0 || qint64(m_channel) + m_channelCount > length
        || qint64(m_channel) + n > length)
        return;

    // The run depends on the converter too: a switch of it converts again.
    if (m_color == m_lastOutputColor && m_cacheKey.tintlock3 == tintlock3) {
        std::memcpy(buffer + m_channel, m_outputBytes, size_t(n));
        return;
    }
    m_lastOutputColor = m_color;
    m_cacheKey.color = m_color;
    m_cacheKey.tintlock3 = tintlock3;

    // Runs on the GUI thread, where the cache is made.
    ensureColorCache();
    RecentRun &recent = recentRun(m_cacheKey);
    if (recent.used && recent.key == m_cacheKey) {
        std::memcpy(m_outputBytes, recent.bytes, sizeof m_outputBytes);
        std::memcpy(buffer + m_channel, m_outputBytes, size_t(n));
        return;
    }
    if (s_colorCache->size() > 0) {
        if (const QByteArray *run = s_colorCache->object(m_cacheKey)) {
            const int size = std::min<int>(int(run->size()), MaxOutputBytes);
            std::memcpy(m_outputBytes, run->constData(), size_t(size));
            remember(recent, m_cacheKey, m_outputBytes);
            std::memcpy(buffer + m_channel, m_outputBytes, size_t(n));
            return;
        }
    }

    std::memset(m_outputBytes, 0, sizeof(m_outputBytes));
    if (tintlock3) {
        QByteArray out;
        ColorConversion::convertZQColorToDMX(ZQColor(m_color), out, quint64(quint32(m_profileId)), m_tintlockEnabled,
                                             m_bytesPerChannel, int(m_dimmingCurve), quint8(m_channelCount));
        std::memcpy(m_outputBytes, out.constData(), size_t(std::min<qsizetype>(out.size(), MaxOutputBytes)));
    } else {
        ColorUtils::convertZQColorToDMX(m_color, m_outputBytes, m_bytesPerChannel, int(m_dimmingCurve));
    }

    const int raw = std::clamp(m_rawChannelCount, 1, MaxRawChannels);
    const int runBytes = raw * m_bytesPerChannel;
    if (m_ledChemistry == 251 || m_ledChemistry == 252) {
        m_outputBytes[runBytes - 1] = 0;
        if (m_bytesPerChannel == 2)
            m_outputBytes[runBytes - 2] = 0;
    }
    if (m_duplication) {
        if (m_ledChemistry == 254) {
            const int b = m_bytesPerChannel;
            if (6 * b <= MaxOutputBytes) {
                std::memcpy(m_outputBytes + 4 * b, m_outputBytes + 3 * b, size_t(b));
                std::memcpy(m_outputBytes + 5 * b, m_outputBytes + 3 * b, size_t(b));
            }
        } else {
            std::memcpy(m_outputBytes + runBytes, m_outputBytes, size_t(runBytes));
        }
    }

    const int cost = int(s_colorCache->size() / 10);
    s_colorCache->insert(m_cacheKey, new QByteArray(reinterpret_cast<const char *>(m_outputBytes), n), cost);
    remember(recent, m_cacheKey, m_outputBytes);
    std::memcpy(buffer + m_channel, m_outputBytes, size_t(n));
}

void Light::inputProperties(const unsigned char *buffer, int length)
{
    if (!buffer || m_channel < 0 || qint64(m_channel) + m_channelCount > length)
        return;
    QList<int> values;
    values.reserve(m_channelCount + 1);
    values.append(1);
    for (int i = 0; i < m_channelCount; ++i)
        values.append(buffer[m_channel + i]);

    ColorUtils::ChannelConfiguration configuration;
    switch (m_ledChemistry) {
    case 0:
        configuration = ColorUtils::RGB;
        break;
    case 1:
        configuration = ColorUtils::RGBA;
        break;
    case 2:
        configuration = ColorUtils::RGBW;
        break;
    case 4:
        configuration = ColorUtils::RGBWW;
        break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        configuration = ColorUtils::SingleChannel;
        break;
    case 14:
        configuration = ColorUtils::xW3;
        break;
    case 15:
        configuration = ColorUtils::yW4;
        break;
    case 251:
        configuration = ColorUtils::yW2;
        break;
    default:
        switch (m_channelCount) {
        case 3:
            configuration = ColorUtils::RGB;
            break;
        case 4:
            configuration = ColorUtils::RGBA;
            break;
        case 5:
            configuration = ColorUtils::RGBAW;
            break;
        default:
            configuration = ColorUtils::ChannelConfiguration(0);
            break;
        }
        break;
    }
    m_color.setNChannel8(values, configuration, ColorUtils::TintlockProfileID(m_profileId), true);
}

// --- Map file element ------------------------------------------------------------

QDomElement Light::getDomElement(QDomDocument doc) const
{
    MapFileWriter writer(doc);
    writeElement(writer);
    return writer.element();
}

void Light::writeElement(MapFileWriter &writer) const
{
    writer.open(QLatin1String("l"));
    writer.hex(QLatin1String("s"), m_uid);
    writer.text(QLatin1String("n"), m_name);
    writer.number(QLatin1String("pn"), m_portNumber);
    writer.number(QLatin1String("ln"), m_lightNumber);
    writer.hex(QLatin1String("f"), m_fixtureUid);
    writer.hex(QLatin1String("c"), m_supplyUid);
    writer.text(QLatin1String("fc"), signedHexText(m_fixtureCode));
    writer.text(QLatin1String("x"), fixedText(m_geometry.x));
    writer.text(QLatin1String("y"), fixedText(m_geometry.y));
    writer.text(QLatin1String("z"), fixedText(m_geometry.z));
    writer.text(QLatin1String("q0"), fixedText(m_geometry.q0));
    writer.text(QLatin1String("q1"), fixedText(m_geometry.q1));
    writer.text(QLatin1String("q2"), fixedText(m_geometry.q2));
    writer.text(QLatin1String("q3"), fixedText(m_geometry.q3));
    writer.number(QLatin1String("ch"), m_channel);
    writer.text(QLatin1String("sn"), QString::number(m_serialNumber));
    writer.number(QLatin1String("tintlockprofileid"), m_profileId);
    writer.number(QLatin1String("tintlockiomode"), m_tintlockIoMode);

    writer.open(QLatin1String("properties"));
    QStringList tokens = tokenList();
    if (!tokens.contains(QStringLiteral("LED_CHEMISTRY")))
        tokens.append(QStringLiteral("LED_CHEMISTRY"));
    writer.beginProperties(tokens);
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        const QString tag = writer.propertyTag(*m_propertyMapper, it.key());
        if (!tag.isEmpty())
            writer.text(tag, m_propertyMapper->toPropertyDeviceFormat(it.key(), it.value()));
    }
    writer.close();

    // A key that is no XML name (a text or comment node read as an entry:
    // "#text") would make the whole file unreadable: such entries are left out.
    writer.open(QLatin1String("additional_data"));
    for (auto it = m_additionalData.constBegin(); it != m_additionalData.constEnd(); ++it) {
        if (MapFileWriter::isElementName(it.key()))
            writer.text(it.key(), it.value());
    }
    writer.close();
    writer.close();
}

void Light::load(QDomElement *element)
{
    if (element && !element->isNull())
        load(MapFileTree::fromDom(*element).root());
}

void Light::load(const MapFileNode &element)
{
    for (const MapFileNode &node : element.children) {
        const int id = s_parseMap.value(node.name, 0);
        if (id == 0)
            continue;
        const QString value = node.firstChildValue();
        switch (id) {
        case TagName:
            m_name = value;
            break;
        case TagSupply:
        case TagFixture:
        case TagSelf:
            (id == TagSupply ? m_supplyUid : id == TagFixture ? m_fixtureUid : m_uid) = readHex64(value, 0xFFFFFFFFu);
            break;
        case TagFixtureCode: {
            bool ok = false;
            const int code = value.toInt(&ok, 16);
            m_fixtureCode = ok ? code : -1;
            break;
        }
        case TagPortNumber:
            m_portNumber = quint8(readInt(value, 0) & 0xFF);
            break;
        case TagLightNumber:
            m_lightNumber = toUnsigned32(value);
            break;
        case TagX:
        case TagY:
        case TagZ:
        case TagQ0:
        case TagQ1:
        case TagQ2:
        case TagQ3:
            m_geometry.*geometryField(id) = readDouble(value);
            break;
        case TagChannel:
            m_channel = readInt(value, 0);
            // -1: saved before its address was read; it still has none.
            if (m_channel >= 0)
                m_properties.insert(kDmxAddress, QString::number(qint64(m_channel) + 1));
            break;
        case TagSerial: {
            bool ok = false;
            const quint64 serial = value.toULongLong(&ok, 10);
            m_serialNumber = ok ? serial : 4294967295u;
            break;
        }
        case TagProfileId:
        case TagIoMode:
            (id == TagProfileId ? m_profileId : m_tintlockIoMode) = readInt(value, 0);
            break;
        case TagProperties:
            for (const MapFileNode &child : node.children) {
                const QString token = child.name;
                const QString name = m_propertyMapper->getPropertyName(token);
                if (m_properties.contains(name) || token.contains(QStringLiteral("DMX_OFFSET")))
                    continue;
                const QString raw = child.firstChildValue();
                m_properties.insert(name,
                                    name == kFirmwareVersion ? raw : m_propertyMapper->toPropertyUserFormat(name, raw));
                processProperties(name);
            }
            break;
        case TagAdditionalData:
            for (const MapFileNode &child : node.children) {
                const QString key = child.name;
                const QString data = child.firstChildValue();
                qDebug() << "Reading" << key << data;
                m_additionalData.insert(key, data);
            }
            break;
        default: // the light tag itself and "node_id"
            break;
        }
    }

    recomputeLightConfiguration();
    const QString chemistry =
        m_propertyMapper->toTokenUserFormat(QStringLiteral("LED_CHEMISTRY"), QString::number(m_ledChemistry));
    const QString prefix = m_dictionary->getSecondaryDeviceName(m_serialNumber, chemistry);
    if (prefix.compare(kUnknownDevice, Qt::CaseInsensitive) != 0) {
        m_namePrefix = prefix;
        notifyUpdated();
    }
    notifyUpdated();
}
