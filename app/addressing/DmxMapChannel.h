/*
 * Declares a map cell that is a QObject, for signals and ownership by its fixture, and also a
 * QGraphicsItem, for drawing and mouse handling. The fixture writes several of the public members
 * directly when it builds, moves or selects its cells. The rectangles, font and overlap marker
 * follow from the scale, so they are renewed together in setScale. The output value functions need
 * the text item that setEnableOutputText creates.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QObject>
#include <QPixmap>
#include <QPolygonF>
#include <QRectF>
#include <QString>

class DmxMapChannelTextItem;
class DmxMapFixture;

// One cell of the DMX map: a base cell of the scene's 512-channel grid, or a
// cell of a fixture block laid over it. The owning fixture is the QObject
// parent; the cell has no parent item.
class DmxMapChannel : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    // Lets code that walks the scene's items check type() before a static_cast to this class;
    // another item class in the same scene must not reuse the number.
    enum {
        Type = QGraphicsItem::UserType + 1
    };

    DmxMapChannel(QObject *parent, int channel, int fixtureChannelIndex, bool outputTextEnabled);
    ~DmxMapChannel() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void setChannel(int channel);
    void setScale(double scale);
    void createNameSegmentPixmap();
    void fixtureChangedSize();
    void setBorderColor(const QColor &color);

    // Output value (the test page's base cells).
    void setEnableOutputText(bool enabled);
    void setSelectedOutputValue(quint32 value);
    quint32 getSelectedOutputValue() const;
    void setCurrentOutputValue(quint32 value);
    quint32 getCurrentOutputValue() const;
    void updateCurrentOutputValue();
    void setUserInputValue(quint32 value);
    bool hasUserInputValue() const;
    quint32 getUserInputValue() const;
    void setHasUserInputValue(bool has);
    void enableUserInput();
    DmxMapChannelTextItem *textItem() const { return m_textItem; }

    // Opens the overlap menu at a screen position.
    void handleOverlapWidgetPress(const QPoint &screenPos);

    DmxMapFixture *m_fixture;
    // Zero-based, 0 to 511; m_channelText holds the same channel counted from 1.
    int m_channel = 0;
    QString m_channelText;
    // Offset of the cell within its fixture, so the block starts at m_channel minus this.
    int m_fixtureChannelIndex = 0;
    bool m_isBaseChannel = false;
    // Set while the fixture moves or selects this cell, so that itemChange does not call back into
    // the fixture.
    bool m_inFixtureUpdate = false;
    bool m_isFirstChannel = false;
    bool m_isLastChannel = false;
    double m_scale = 1.0;
    QFont m_font;
    QRectF m_rect;
    QRectF m_channelNumberRect;
    QPolygonF m_overlapMarker;
    bool m_overlapMarkerShown = false;
    QRectF m_nameSegmentRect;
    QRectF m_nameSegmentTargetRect;
    QPixmap m_nameSegmentPixmap;
    QColor m_borderColor;
    QColor m_fillColor;

    bool m_outputTextEnabled = false;
    DmxMapChannelTextItem *m_textItem = nullptr;
    // Shown while the cell is selected and has no typed value.
    quint32 m_selectedOutputValue = 255;
    quint32 m_currentOutputValue = 255;

signals:
    // Sent after the whole block has moved; like the channels in the signals below, newChannel
    // counts from 0.
    void channelDragged(DmxMapChannel *channel, int newChannel);
    void signalResetUserValue(quint32 channel);
    void signalHasUserValue(quint32 channel);
    void signalUpdateLightData();

public slots:
    void handleUserInputChanged(const QString &valueText);
    void handleTextItemClicked();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    bool collidesWithItem(const QGraphicsItem *other, Qt::ItemSelectionMode mode) const override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private:
    qreal lineSpacing() const { return m_lineSpacing; }
    void placeTextItem();
    void applySelectionToOutput(bool selected);
    bool isOverlapped() const;

    qreal m_lineSpacing = 0;
    // What the current name segment was cut for.
    quint64 m_segmentKey = 0;
    bool m_segmentValid = false;
};
