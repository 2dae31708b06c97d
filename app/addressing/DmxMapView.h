#pragma once

#include <QGraphicsView>
#include <QRegion>

class DmxMapScene;

// The view of a DMX map scene: lays the grid out again when its viewport
// changes size, keeps the item under a left-button drag in sight, and takes
// fixtures dragged from the device tree, highlighting the channels they
// would take.
class DmxMapView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit DmxMapView(QWidget *parent = nullptr);

    QRegion calculateHighlightRegion(const QPoint &point);
    QRegion highlightRegion() const { return m_highlightRegion; }
    int dragChannelCount() const { return m_dragChannelCount; }

    // Drags from another process are refused; tests send synthetic drops,
    // which carry no source, and let them through here.
    static void setAcceptDragsWithoutSource(bool accept);

signals:
    void mapViewResized();
    void fixtureDropped(quint64 serialNum, quint64 uid, int dmxAddress);
    void clearFixtureTableSelection();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    DmxMapScene *mapScene() const;
    bool acceptsPayload(const QDropEvent *event) const;
    QPoint toScenePoint(const QPoint &viewportPoint) const;
    int startChannel(const QPoint &viewportPoint, qint64 channelCount) const;

    QRegion m_highlightRegion;
    int m_dragChannelCount = 0;
};
