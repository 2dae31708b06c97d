#pragma once

#include <QGraphicsTextItem>
#include <QString>

// The editable output value inside a base cell of the test page's map.
class DmxMapChannelTextItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    DmxMapChannelTextItem(const QString &text, QGraphicsItem *parent);
    ~DmxMapChannelTextItem() override;

    void enableUserInput();
    void doFocusOut();
    void validateInput();
    void setValue(quint32 value);
    void setUserInputValue(quint32 value);
    quint32 getUserInputValue() const;
    void setHasUserInputValue(bool has);
    bool hasUserInputValue() const { return m_hasUserInputValue; }
    QString valueText() const { return m_valueText; }
    // The shown text; a value set since the last paint is laid out first.
    QString toPlainText() const;
    // Lays out the value texts set since the last paint, for all items.
    static void syncPendingTexts();

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void signalUserInputChanged(const QString &valueString);
    void signalTextItemSelected();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void syncText();

    QString m_valueText;
    QString m_userInputText;
    bool m_hasUserInputValue = false;
    bool m_editing = false;
    // A value text waiting for its layout: laying out hundreds of cells on
    // every value change would hold up the frame, so it waits for the next
    // turn of the event loop (or the next paint or read, if earlier).
    bool m_textPending = false;
};
