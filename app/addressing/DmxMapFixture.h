#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class DmxMapChannel;

// A block of consecutive cells on the DMX map: one light laid on the
// Address page, or a run of the scene's base cells. The DMX address is where
// the light listens; the proxy DMX address is where its block lies.
class DmxMapFixture : public QObject
{
    Q_OBJECT

public:
    static constexpr int NoAddress = 999;

    // The name and serial rendered across the whole block.
    struct NameImage
    {
        QImage image;
        quint64 generation = 0;
    };

    explicit DmxMapFixture(QObject *parent = nullptr, const QString &name = QString(), quint64 uid = 0,
                           quint64 serialNum = 0, int numChannels = 0, int dmxAddress = NoAddress);
    ~DmxMapFixture() override;

    virtual bool operator<(DmxMapFixture &other);

    void setSerialNum(quint64 serialNum);
    void setNumChannels(int numChannels);
    void setDmxAddress(int dmxAddress);
    void resetProxyDmxAddress();
    void setProxyDmxAddress(int proxyDmxAddress);
    void moveAllChannels(int offset);
    bool isSelected() const;
    void selectAllChannels(bool select);
    void setExistsOnMap(bool exists);
    void setLocationIndex(const int &index) { m_locationIndex = index; }
    int getLocationIndex() const { return m_locationIndex; }

    static bool hasAddress(int address) { return address != NoAddress && address != -1; }
    static QString serialText(quint64 serialNum);

    // Renders (or returns the cached) name image for one look of the block.
    const NameImage &nameImage(bool selected, double scale, const QFont &font, qreal lineSpacing);

    QString m_name;
    quint64 m_uid = 0;
    quint64 m_serialNum = 0;
    QString m_serialNumText;
    int m_numChannels = 0;
    int m_dmxAddress = NoAddress;
    int m_proxyDmxAddress = 0;
    bool m_existsOnMap = false;
    bool m_raiseOnSelect = false;
    QList<DmxMapChannel *> m_channels;
    int m_locationIndex = 0;

signals:
    void fixtureDataChanged(quint64 outSerialNum);
    void fixtureSelectionChanged(quint64 serialNum, bool inSelect);
    void signalDeviceItemDropped(const QSet<quint64> &lights, bool changedDMXAddress);

public slots:
    void handleChannelDragged(DmxMapChannel *inChannel, int inNewChannel);

private:
    void renderNameImage(bool selected, double scale, const QFont &font, qreal lineSpacing, QImage &out) const;

    struct CachedLook
    {
        bool valid = false;
        double scale = 0;
        int numChannels = 0;
        QString name;
        quint64 serial = 0;
        QFont font;
        NameImage image;
    };
    CachedLook m_looks[2];
    quint64 m_generation = 0;
};
