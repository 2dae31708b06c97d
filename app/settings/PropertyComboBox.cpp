/*
 * Lets the user pick one text from a list and reports the pick by its text. Rows are filled by
 * setItemList, optionally extended by addInvalidSelection, and then selected by setValue, in that
 * order, because a new list discards the earlier rows and setValue searches those present. Changes
 * made by code run with the combo box's signals blocked, so onSelectionChanged sees the user's
 * picks alone. m_loadedIndex is the row that undo returns to.
 */
#include "PropertyComboBox.h"

#include "PropertyRowForm.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>

namespace {
const QString DIFFER_MARKER = QStringLiteral("--");
}

struct PropertyComboBox::Form
{
    QLabel *labelProperty = nullptr;
    QComboBox *comboBoxProperty = nullptr;
    QToolButton *toolButtonUndo = nullptr;
};

PropertyComboBox::PropertyComboBox(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("PropertyComboBox"));
    resize(648, 42);
    setMinimumSize(0, 42);

    QComboBox *combo = new QComboBox(this);
    m_form->comboBoxProperty = combo;
    combo->setObjectName(QStringLiteral("comboBoxProperty"));
    combo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    combo->setFocusPolicy(Qt::StrongFocus);
    const PropertyRowForm::Parts parts =
        PropertyRowForm::build(this, combo, QStringLiteral("horizontalLayout"), "PropertyComboBox");
    m_form->labelProperty = parts.caption;
    m_form->labelProperty->setLayoutDirection(Qt::LeftToRight);
    m_form->toolButtonUndo = parts.undo;

    combo->setProperty("modified", false);
    // Routes the combo box's events through eventFilter below, which holds back the wheel.
    combo->installEventFilter(this);
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &PropertyComboBox::onSelectionChanged);
    connect(m_form->toolButtonUndo, &QToolButton::clicked, this, &PropertyComboBox::onUndo);

    // The pop-up is drawn by the style sheet alone: no platform frame or shadow.
    combo->setView(new QListView(combo));
    // The view sits inside the pop-up's own top-level window, so window() reaches that window and
    // not the settings page. The flags are set after setView, when the new view has been placed
    // there.
    combo->view()->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
}

PropertyComboBox::~PropertyComboBox() = default;

void PropertyComboBox::setLabel(QString text)
{
    m_form->labelProperty->setText(text);
    m_propertyName = text;
}

void PropertyComboBox::setItemList(QList<QString> items)
{
    QComboBox *combo = m_form->comboBoxProperty;
    // Clearing and refilling move the current index, to -1 and then to 0 with the first item;
    // unblocked, that would be reported as a user's change.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const QString &item : items)
        combo->addItem(item);
    m_form->toolButtonUndo->hide();
    // This is 0 for a filled list and -1 for an empty one.
    m_loadedIndex = combo->currentIndex();
}

void PropertyComboBox::setValue(QString value)
{
    QComboBox *combo = m_form->comboBoxProperty;
    for (int i = 0; i < combo->count(); ++i) {
        // The first match wins: with the rows "Off" and "On", the value "on" loads row 1.
        if (combo->itemText(i).compare(value, Qt::CaseInsensitive) == 0) {
            loadIndex(i);
            return;
        }
    }
    // A value outside the list: show the differ marker when the list has it.
    const int marker = combo->findText(DIFFER_MARKER, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // Without a marker row the selection and the baseline both stay as they were.
    if (marker >= 0)
        loadIndex(marker);
}

bool PropertyComboBox::isModified() const
{
    return m_form->toolButtonUndo->isVisible();
}

void PropertyComboBox::setToolTip(const QString &text)
{
    m_form->comboBoxProperty->setToolTip(text);
}

void PropertyComboBox::addInvalidSelection(const QString &text)
{
    QComboBox *combo = m_form->comboBoxProperty;
    for (int i = 0; i < combo->count(); ++i) {
        // An exact match, letter case included, keeps a repeated call from adding the marker
        // twice.
        if (combo->itemText(i) == text)
            return;
    }
    const QSignalBlocker blocker(combo);
    combo->insertItem(0, text);
    if (auto *model = qobject_cast<QStandardItemModel *>(combo->model())) {
        // With both flags removed the user cannot pick the row in the pop-up, but setCurrentIndex
        // can still select it, which is how setValue shows the marker.
        if (QStandardItem *item = model->item(0))
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
}

void PropertyComboBox::setReadOnly(bool readOnly)
{
    m_form->comboBoxProperty->setDisabled(readOnly);
}

bool PropertyComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form->comboBoxProperty && event->type() == QEvent::Wheel) {
        // Returning true keeps the wheel from changing the selection, and ignoring the event lets
        // Qt offer it to the parent widget, so a surrounding scroll area can still scroll.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PropertyComboBox::onReset()
{
    {
        const QSignalBlocker blocker(m_form->comboBoxProperty);
        m_form->comboBoxProperty->setCurrentIndex(m_loadedIndex);
    }
    drawModified(false);
}

void PropertyComboBox::onApply()
{
    // The current row becomes the new baseline for undo.
    m_loadedIndex = m_form->comboBoxProperty->currentIndex();
    drawModified(false);
}

void PropertyComboBox::onSelectionChanged()
{
    drawModified(true);
    emit valueModified(m_propertyName, m_form->comboBoxProperty->currentText());
}

void PropertyComboBox::onUndo()
{
    onReset();
    emit valueReset(m_propertyName);
}

void PropertyComboBox::drawModified(bool modified)
{
    showModifiedLook(m_form->toolButtonUndo, m_form->comboBoxProperty, modified);
}

void PropertyComboBox::loadIndex(int index)
{
    {
        // Blocked so that loading a value is not reported back as valueModified.
        const QSignalBlocker blocker(m_form->comboBoxProperty);
        m_form->comboBoxProperty->setCurrentIndex(index);
    }
    m_loadedIndex = index;
    m_form->toolButtonUndo->hide();
}
