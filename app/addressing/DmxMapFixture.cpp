/*
 * Holds a fixture's block of map cells together: it creates them, moves and selects them as one
 * and renders the name image they share. The block's place on the map, m_proxyDmxAddress, is kept
 * apart from the fixture's own m_dmxAddress, so a drag changes the first and leaves the second
 * alone. After a drag the cells move first, and handleChannelDragged then reads the new start from
 * the first cell and announces it. Changes of address or selection are reported by signals that
 * carry the serial number.
 */
#include "DmxMapFixture.h"

#include "DmxMapChannel.h"
#include "DmxMapScene.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>

#include <limits>

DmxMapFixture::DmxMapFixture(QObject *parent, const QString &name, quint64 uid, quint64 serialNum, int numChannels,
                             int dmxAddress)
    : QObject(parent)
    , m_name(name)
    , m_uid(uid)
    , m_dmxAddress(dmxAddress)
    , m_proxyDmxAddress(hasAddress(dmxAddress) ? dmxAddress : 0)
{
    setSerialNum(serialNum);
    // Needs the start address set above. The new cells find this object by qobject_cast, which
    // works because the constructor body is already running.
    setNumChannels(numChannels);
}

DmxMapFixture::~DmxMapFixture()
{
    // The cells are QObject children and are deleted after this body, when the fixture's members
    // are gone. They leave the scene while those are still intact; removeItem itself deletes
    // nothing.
    for (DmxMapChannel *cell : qAsConst(m_channels)) {
        if (cell->scene())
            cell->scene()->removeItem(cell);
    }
}

bool DmxMapFixture::operator<(DmxMapFixture &other)
{
    return m_locationIndex < other.m_locationIndex;
}

QString DmxMapFixture::serialText(quint64 serialNum)
{
    QString text = QString::number(serialNum, 16).toUpper();
    // Twelve hex digits are split after the fourth: 0x123456789ABC becomes 1234:56789ABC. Shorter
    // numbers are not padded, so 0xAB stays AB.
    if (text.size() == 12)
        text.insert(4, QLatin1Char(':'));
    return text;
}

void DmxMapFixture::setSerialNum(quint64 serialNum)
{
    m_serialNum = serialNum;
    m_serialNumText = serialText(serialNum);
}

// Deletes the old cells and builds new ones, so pointers to earlier cells become invalid. The new
// cells belong to no scene until they are added to one.
void DmxMapFixture::setNumChannels(int n)
{
    m_numChannels = qMax(0, n);
    while (!m_channels.isEmpty()) {
        DmxMapChannel *cell = m_channels.takeFirst();
        if (cell->scene())
            cell->scene()->removeItem(cell);
        delete cell;
    }
    // A block that would run past the end slides back: start 510 with 4 channels becomes 508.
    if (m_proxyDmxAddress + m_numChannels > 512)
        m_proxyDmxAddress = 512 - m_numChannels;
    for (int i = 0; i < m_numChannels; ++i) {
        auto *cell = new DmxMapChannel(this, m_proxyDmxAddress + i, i, false);
        connect(cell, &DmxMapChannel::channelDragged, this, &DmxMapFixture::handleChannelDragged);
        cell->m_isFirstChannel = i == 0;
        cell->m_isLastChannel = i == m_numChannels - 1;
        m_channels.append(cell);
    }
    for (DmxMapChannel *cell : qAsConst(m_channels))
        cell->fixtureChangedSize();
}

void DmxMapFixture::setProxyDmxAddress(int a)
{
    // The start has to leave room for the block. setChannel clamps each cell by itself, so 510
    // with 4 channels would give 510, 511, 511, 511.
    m_proxyDmxAddress = a;
    for (int i = 0; i < m_channels.size(); ++i)
        m_channels.at(i)->setChannel(a + i);
    emit fixtureDataChanged(m_serialNum);
}

void DmxMapFixture::setDmxAddress(int a)
{
    m_dmxAddress = a;
    // Without a valid address the block stays where it is on the map.
    if (hasAddress(a))
        m_proxyDmxAddress = a;
    // A block that does not fit is shown at the start of the map, while m_dmxAddress keeps the
    // given value.
    if (m_proxyDmxAddress + m_numChannels > 512)
        m_proxyDmxAddress = 0;
    setProxyDmxAddress(m_proxyDmxAddress);
    emit fixtureDataChanged(m_serialNum);
}

void DmxMapFixture::resetProxyDmxAddress()
{
    if (hasAddress(m_dmxAddress))
        m_proxyDmxAddress = m_dmxAddress;
    if (m_proxyDmxAddress + m_numChannels > 512)
        m_proxyDmxAddress = 0;
    setProxyDmxAddress(m_proxyDmxAddress);
}

void DmxMapFixture::moveAllChannels(int offset)
{
    if (m_channels.isEmpty())
        return;
    auto *map = qobject_cast<DmxMapScene *>(m_channels.first()->scene());
    for (DmxMapChannel *cell : qAsConst(m_channels)) {
        // The flag stops itemChange from starting another block move while the map repositions the
        // cell. m_proxyDmxAddress is left to handleChannelDragged.
        cell->m_inFixtureUpdate = true;
        cell->m_channel = qBound(0, cell->m_channel + offset, 511);
        cell->m_channelText = QString::number(cell->m_channel + 1);
        if (map)
            map->reflowItem(cell);
        cell->m_inFixtureUpdate = false;
    }
}

bool DmxMapFixture::isSelected() const
{
    for (const DmxMapChannel *cell : m_channels) {
        if (cell->isSelected())
            return true;
    }
    return false;
}

void DmxMapFixture::selectAllChannels(bool select)
{
    // One selected cell counts as the whole fixture being selected, so a repeated request ends
    // here without a signal.
    if (select == isSelected())
        return;
    for (DmxMapChannel *cell : qAsConst(m_channels)) {
        cell->m_inFixtureUpdate = true;
        cell->setSelected(select);
        if (!cell->m_isBaseChannel) {
            // A raised block lies above the others; otherwise the serial number gives a fixed
            // stacking order.
            cell->setZValue(select && m_raiseOnSelect ? std::numeric_limits<double>::max() : double(m_serialNum));
        }
        cell->m_inFixtureUpdate = false;
    }
    emit fixtureSelectionChanged(m_serialNum, select);
}

void DmxMapFixture::setExistsOnMap(bool exists)
{
    m_existsOnMap = exists;
    emit fixtureDataChanged(m_serialNum);
}

void DmxMapFixture::handleChannelDragged(DmxMapChannel *, int)
{
    if (!m_channels.isEmpty())
        m_proxyDmxAddress = m_channels.first()->m_channel;
    // The flag tells whether the block now lies away from the fixture's own address.
    emit signalDeviceItemDropped({m_uid}, m_proxyDmxAddress != m_dmxAddress);
    emit fixtureDataChanged(m_serialNum);
}

const DmxMapFixture::NameImage &DmxMapFixture::nameImage(bool selected, double scale, const QFont &font,
                                                         qreal lineSpacing)
{
    CachedLook &look = m_looks[selected ? 1 : 0];
    if (!look.valid || look.scale != scale || look.numChannels != m_numChannels || look.name != m_name
        || look.serial != m_serialNum || look.font != font) {
        look.valid = true;
        look.scale = scale;
        look.numChannels = m_numChannels;
        look.name = m_name;
        look.serial = m_serialNum;
        look.font = font;
        // Both looks draw from one counter, so the selected and the unselected image never share a
        // number and the cells notice the switch.
        look.image.generation = ++m_generation;
        renderNameImage(selected, scale, font, lineSpacing, look.image.image);
    }
    return look.image;
}

void DmxMapFixture::renderNameImage(bool selected, double s, const QFont &font, qreal L, QImage &out) const
{
    const qreal w1 = 100 * s + 1;
    const qreal h1 = 50 * s - L - 2 * s - 1;
    const int n = m_numChannels;
    out = QImage(qMax(1, int(n * w1)), qMax(1, int(h1 + 2)), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QRectF textRect(2 * s, 0, n * w1 - 4 * s, h1 + 2);
    QPainter p(&out);
    p.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    p.setFont(font);
    const QColor nameColor = selected ? QColor(Qt::white) : QColor(Qt::black);
    const QColor serialColor = selected ? QColor(Qt::white) : QColor(0x63, 0x63, 0x67);
    const QFontMetricsF fm(font);
    QString first = m_name;
    // Cuts the name from its end until it fits on one line. For 4 channels at scale 1 the text
    // rectangle is 4 * 101 - 4 = 400 wide, which leaves 398 for the name.
    while (!first.isEmpty() && fm.horizontalAdvance(first) > textRect.width() - 2)
        first.chop(1);
    QString second;
    if (m_serialNum != 0 && fm.horizontalAdvance(m_serialNumText) < textRect.width() - 2) {
        // With the line break both passes lay out two lines, so the centred name lands on the
        // first and the serial number on the second, each in its own colour. Without a serial
        // number the name is centred alone.
        first += QLatin1Char('\n');
        second = m_serialNumText;
    }
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWrapAnywhere;
    p.setPen(nameColor);
    p.drawText(textRect, flags, first);
    if (!second.isEmpty()) {
        p.setPen(serialColor);
        p.drawText(textRect, flags, QLatin1Char('\n') + second);
    }
}
