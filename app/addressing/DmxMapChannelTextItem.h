#pragma once

#include <QGraphicsTextItem>
#include <QString>

// The editable output value inside a base cell of the test page's map.
class DmxMapChannelTextItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    DmxMapChannelTextItem(const QString &text, QGraphicsItem *parent);

    void enableUserInput();
    void doFocusOut();
    void validateInput();
    void setValue(quint32 value);
    void setUserInputValue(quint32 value);
    quint32 getUserInputValue() const;
    void setHasUserInputValue(bool has);
    bool hasUserInputValue() const { return m_hasUserInputValue; }
    QString valueText() const { return m_valueText; }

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
    QString m_valueText;
    QString m_userInputText;
    bool m_hasUserInputValue = false;
    bool m_editing = false;
};
