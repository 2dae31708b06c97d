/*
 * Offers a list of fixture profiles by name while exchanging them by numeric id. The constructor
 * fills the combo box once, sorted by name, with each id stored as item data; setValue looks a row
 * up by that id, and onSelectionChanged reports the id of the picked row. Because sorting
 * separates row numbers from ids, neither may be used for the other. m_storedIndex is the row that
 * undo returns to.
 */
#include "PropertyFixtureType.h"

#include "ColorUtils.h"
#include "PropertyRowForm.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMap>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

struct PropertyFixtureType::Form
{
    QLabel *labelProperty = nullptr;
    QComboBox *comboBoxProperty = nullptr;
    QToolButton *toolButtonUndo = nullptr;
};

namespace {
// Profiles the editor does not offer besides those the ordinary list leaves out.
bool isLeftOut(int id)
{
    // Leaves out 21, 22 and 25 to 30 with both ends included: 24 passes, 25 does not.
    return id == 21 || id == 22 || (id >= 25 && id <= 30);
}
} // namespace

PropertyFixtureType::PropertyFixtureType(QWidget *parent)
    : PropertyWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setObjectName(QStringLiteral("PropertyFixtureType"));
    resize(648, 42);
    setMinimumHeight(42);

    QComboBox *combo = new QComboBox(this);
    m_form->comboBoxProperty = combo;
    combo->setObjectName(QStringLiteral("comboBoxProperty"));
    combo->setFocusPolicy(Qt::StrongFocus);
    const PropertyRowForm::Parts parts =
        PropertyRowForm::build(this, combo, QStringLiteral("horizontalLayout"), "PropertyFixtureType");
    // Must follow build, which installs the layout that layout() returns here.
    layout()->setSpacing(0);
    parts.row->setSpacing(0);
    m_form->labelProperty = parts.caption;
    m_form->labelProperty->setLayoutDirection(Qt::LeftToRight);
    m_form->toolButtonUndo = parts.undo;

    combo->setProperty("modified", false);
    combo->installEventFilter(this);
    m_form->labelProperty->setText(QStringLiteral("Fixture Type"));

    QStringList names;
    QMap<QString, int> idByName;
    for (ColorUtils::TintlockProfileID id : ColorUtils::tintlockProfileIDList(false)) {
        if (isLeftOut(int(id)))
            continue;
        const QString name = ColorUtils::tintlockProfileIDName(id);
        names.append(name);
        // The names are sorted on their own, so this map is what leads from a name back to its id.
        // It holds one id per name, so the names have to be distinct.
        idByName.insert(name, id);
    }
    std::sort(names.begin(), names.end()); // code-point order: upper case first
    for (const QString &name : names)
        combo->addItem(QIcon(), name, idByName.value(name));

    // Connected after the list is filled, because the first added item becomes current and would
    // otherwise be reported as a change.
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &PropertyFixtureType::onSelectionChanged);
    connect(m_form->toolButtonUndo, &QToolButton::clicked, this, &PropertyFixtureType::onUndo);

    combo->setView(new QListView(combo));
    combo->view()->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
}

PropertyFixtureType::~PropertyFixtureType() = default;

void PropertyFixtureType::setPropertyName(QString name)
{
    m_propertyName = name;
}

void PropertyFixtureType::setValue(QString value)
{
    bool ok = false;
    const int id = value.toInt(&ok, 10);
    // A text that is no number, such as "--", leaves the selection and the stored row as they are.
    if (!ok)
        return;
    QComboBox *combo = m_form->comboBoxProperty;
    // Searches the item data, not the names. An id that the constructor left out, such as 21,
    // gives -1 and changes nothing.
    const int row = combo->findData(id, Qt::UserRole, Qt::MatchExactly);
    if (row < 0)
        return;
    {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(row);
    }
    m_storedIndex = row;
    m_form->toolButtonUndo->hide();
}

bool PropertyFixtureType::isModified() const
{
    return m_form->toolButtonUndo->isVisible();
}

void PropertyFixtureType::setToolTip(const QString &tip)
{
    m_form->comboBoxProperty->setToolTip(tip);
}

bool PropertyFixtureType::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form->comboBoxProperty && event->type() == QEvent::Wheel) {
        // The combo box never sees the wheel, so scrolling over it cannot change the profile;
        // ignored, the event can go on to the parent widget.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PropertyFixtureType::onReset()
{
    {
        // Blocked so that going back to the stored row does not run onSelectionChanged and mark
        // the row again.
        const QSignalBlocker blocker(m_form->comboBoxProperty);
        m_form->comboBoxProperty->setCurrentIndex(m_storedIndex);
    }
    drawModified(false);
}

void PropertyFixtureType::onApply()
{
    m_storedIndex = m_form->comboBoxProperty->currentIndex();
    drawModified(false);
}

void PropertyFixtureType::onSelectionChanged()
{
    QComboBox *combo = m_form->comboBoxProperty;
    if (combo->signalsBlocked())
        return;
    drawModified(true);
    // Sends the id as decimal text, the form that setValue reads: a row with id 12 would report
    // "12", wherever it stands in the list.
    emit valueModified(m_propertyName, QString::number(combo->currentData(Qt::UserRole).toInt()));
}

void PropertyFixtureType::onUndo()
{
    // Restores the row first, so that valueReset is sent when the stored profile is already shown.
    onReset();
    emit valueReset(m_propertyName);
}

void PropertyFixtureType::drawModified(bool modified)
{
    showModifiedLook(m_form->toolButtonUndo, m_form->comboBoxProperty, modified);
}
