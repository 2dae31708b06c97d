#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <functional>

class DmxMapChannel;
class DmxMapFixture;
class QAction;
class QMenu;

// One DMX universe as a grid of 512 base cells, wrapped into rows as wide as
// the view that shows it, with the fixture cells the Address page lays over
// it. The Test page's scene (`forTestPage`) gives the base cells output
// values and fills a DMX frame from them.
class DmxMapScene : public QGraphicsScene
{
    Q_OBJECT

public:
    DmxMapScene(bool forTestPage, QObject *parent = nullptr);
    ~DmxMapScene() override;

    void createBaseChannels(int width);
    void createBaseFixture(int index, int startChannel, int count);
    void addChannel(DmxMapChannel *channel);
    void setBaseChannelsAreSelectable(bool selectable);
    void setCollidingBaseChannelsSelectable();
    QPointF reflowItem(DmxMapChannel *channel) const;
    QSize getMapViewSize() const;
    int pointToChannel(QPoint point) const;
    QPoint channelToPoint(int channel) const;
    QRect channelToRect(int channel) const;
    void setSelectedAllBaseChannels(bool select);
    void setSelectedAllNonBaseChannels(bool select);
    void selectAll();
    void deselectAll();
    void countNonBaseChannels(int &total, int &selected);
    DmxMapChannel *findLowestChannel(bool base, int from, bool selected);
    DmxMapChannel *findHighestChannel(bool base, int upTo, bool selected);
    DmxMapChannel *findNextChannelToSelect(bool base, int step);
    void removeSelectedChannelsFromScene();
    QSet<quint64> getSelectedFixtures() const;
    void handleFixtureZRaiseRequested(DmxMapFixture *fixture);
    void fillBuffer(unsigned char *buffer);

    double scale() const { return m_scale; }
    bool isTestPageScene() const { return m_forTestPage; }
    int channelWidth() const { return m_channelWidth; }
    DmxMapChannel *baseChannel(int channel) const { return m_baseChannels.value(channel); }
    double offsetValue(int offset) const { return m_offsetValues.value(offset); }
    double brightness() const { return m_brightness; }
    QSet<quint32> userValueChannels() const { return m_userValueChannels; }
    // True while the scene itself places a cell; drags are not applied then.
    bool isPlacing() const { return m_placing; }

    // Menus of the cells run through here; a test may answer them.
    using MenuRunner = std::function<QAction *(QMenu *menu, const QPoint &screenPos)>;
    static QAction *runMenu(QMenu *menu, const QPoint &screenPos);
    static void setMenuRunner(MenuRunner runner);

    QMap<int, DmxMapChannel *> m_baseChannels;
    QMap<int, QSet<DmxMapChannel *>> m_channelsByOffset;
    double m_scale = 1.0;
    bool m_forTestPage = false; // the Test page's scene
    int m_channelWidth = 1;
    QSet<quint32> m_userValueChannels;
    QMap<int, double> m_offsetValues;
    double m_brightness = 1.0;

signals:
    void deleteChannelsRequested(QList<DmxMapChannel *> &channels);
    void signalFixtureSelectionChanged(const QSet<quint64> &fixtures);
    void signalEnableResetButton(bool enable);
    void signalUpdateLightData();

public slots:
    void setScale(double inNewScale);
    void reflowAllItems();
    void handleSelectionStateChanged();
    void handleChannelOutputValueChanged(quint32 offset, quint32 value);
    void handleChannelWidthChanged(int width);
    void handleResetAllChannelsClicked();
    void handleBrightnessChanged(double brightness);
    void handleResetUserValue(quint32 channel);
    void handleHasUserValue(quint32 channel);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    int cellWidth() const { return int(100 * m_scale); }
    int cellHeight() const { return int(50 * m_scale); }
    int columns() const;
    QList<DmxMapChannel *> channelCells() const;
    void setSceneRectFrom(qreal maxX, qreal maxY);
    bool step(int step, bool wraps, bool shift);
    double offsetTestValue(int channel) const;

    mutable bool m_placing = false;
    // The base cells by channel, for the frame.
    DmxMapChannel *m_baseCellArray[512] = {};
    // Fixtures whose cells were added with addChannel (for the frame's remap).
    QList<QPointer<DmxMapFixture>> m_placedFixtures;
};
