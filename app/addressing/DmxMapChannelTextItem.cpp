/*
 * Shows a cell's output value and lets the user edit it in place. Values set by the program are
 * stored at once, but their layout is collected in a shared set and done for all items in one
 * queued call, or earlier when an item is painted or read. An edit begins in enableUserInput and
 * ends with Enter or loss of focus; both go through doFocusOut, which validates the text and
 * reports an accepted or emptied value by signal.
 */
#include "DmxMapChannelTextItem.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace {
const QColor UserValueColor(0x1D, 0x4C, 0x84);

// Items with a value text not yet laid out, and whether their layout is
// already queued.
QSet<DmxMapChannelTextItem *> &pendingTexts()
{
    static QSet<DmxMapChannelTextItem *> items;
    return items;
}
bool s_syncQueued = false;
} // namespace

DmxMapChannelTextItem::DmxMapChannelTextItem(const QString &text, QGraphicsItem *parent)
    : QGraphicsTextItem(text, parent)
    , m_valueText(text)
{
    setFlags(ItemIsSelectable | ItemIsFocusable);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

DmxMapChannelTextItem::~DmxMapChannelTextItem()
{
    // The queued pass would otherwise follow a pointer to a deleted item.
    pendingTexts().remove(this);
}

void DmxMapChannelTextItem::syncPendingTexts()
{
    // Flag and set are reset before the loop, so a value set during the pass queues a new one. The
    // loop runs over its own copy because syncText removes items from the shared set.
    s_syncQueued = false;
    const QSet<DmxMapChannelTextItem *> items = std::exchange(pendingTexts(), {});
    for (DmxMapChannelTextItem *item : items)
        item->syncText();
}

void DmxMapChannelTextItem::syncText()
{
    if (!m_textPending)
        return;
    m_textPending = false;
    pendingTexts().remove(this);
    // An unchanged text keeps its layout.
    if (document()->toRawText() != m_valueText)
        setPlainText(m_valueText);
}

// Laying out a waiting text does not change the item's value, hence the const_cast. The base
// function is not virtual, so a call through a QGraphicsTextItem pointer skips this step.
QString DmxMapChannelTextItem::toPlainText() const
{
    const_cast<DmxMapChannelTextItem *>(this)->syncText();
    return QGraphicsTextItem::toPlainText();
}

void DmxMapChannelTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    syncText();
    QGraphicsTextItem::paint(painter, option, widget);
}

void DmxMapChannelTextItem::enableUserInput()
{
    // A text still waiting for layout would later replace what the user types.
    syncText();
    setSelected(true);
    setCursor(Qt::IBeamCursor);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    cursor.setPosition(qMin(int(m_valueText.size()), int(toPlainText().size())), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    setFocus(Qt::OtherFocusReason);
    m_editing = true;
}

void DmxMapChannelTextItem::doFocusOut()
{
    // Enter and the focus loss after it both arrive here; the flag lets the input be validated
    // once per edit.
    if (!m_editing)
        return;
    m_editing = false;
    validateInput();
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    setCursor(Qt::ArrowCursor);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setSelected(false);
}

void DmxMapChannelTextItem::validateInput()
{
    syncText();
    const QString text = toPlainText().trimmed();
    if (text.isEmpty()) {
        emit signalUserInputChanged(QString());
        return;
    }
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // Accepts plain digits from 0 to 255: " 128 " is trimmed and taken, while "256", "-1" and "+5"
    // bring the old text back.
    const bool digitsOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
    if (ok && digitsOnly && value <= 255) {
        // Confirming the shown value does not turn it into a user value.
        if (text == m_valueText) {
            setPlainText(m_valueText);
            return;
        }
        // Flag and texts are set before the signal, so receivers can already query the new user
        // value.
        setHasUserInputValue(true);
        m_valueText = text;
        m_userInputText = text;
        setPlainText(m_valueText);
        emit signalUserInputChanged(m_valueText);
        return;
    }
    setPlainText(m_valueText);
}

void DmxMapChannelTextItem::setValue(quint32 value)
{
    m_valueText = QString::number(value);
    // During an edit no layout is left waiting, and without an application object there is no
    // event loop to queue it on.
    if (m_editing || !QCoreApplication::instance()) {
        m_textPending = false;
        pendingTexts().remove(this);
        setPlainText(m_valueText);
        return;
    }
    // The waiting layout reads m_valueText when it runs, so setting 10 and then 20 lays out 20
    // alone.
    if (m_textPending)
        return;
    m_textPending = true;
    pendingTexts().insert(this);
    if (!s_syncQueued) {
        s_syncQueued = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &DmxMapChannelTextItem::syncPendingTexts,
                                  Qt::QueuedConnection);
    }
}

void DmxMapChannelTextItem::setUserInputValue(quint32 value)
{
    m_userInputText = QString::number(value);
}

quint32 DmxMapChannelTextItem::getUserInputValue() const
{
    bool ok = false;
    const uint value = m_userInputText.toUInt(&ok);
    return ok ? value : 0;
}

void DmxMapChannelTextItem::setHasUserInputValue(bool has)
{
    m_hasUserInputValue = has;
    QFont f = font();
    f.setWeight(has ? QFont::Bold : QFont::Normal);
    setFont(f);
    setDefaultTextColor(has ? UserValueColor : QColor(Qt::black));
}

void DmxMapChannelTextItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    emit signalTextItemSelected();
    // An ignored press goes on to the cell below, which handles selection and dragging.
    event->ignore();
}

void DmxMapChannelTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->ignore();
}

void DmxMapChannelTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void DmxMapChannelTextItem::keyPressEvent(QKeyEvent *event)
{
    // Enter ends the edit instead of adding a line break.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        doFocusOut();
        event->accept();
        return;
    }
    QGraphicsTextItem::keyPressEvent(event);
}

void DmxMapChannelTextItem::focusOutEvent(QFocusEvent *event)
{
    QGraphicsTextItem::focusOutEvent(event);
    doFocusOut();
}
