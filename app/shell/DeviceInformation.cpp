/*
 * Builds a one-row strip of labels and buttons that shows the selected device, and turns its
 * button clicks into signals for the owner. The two setDeviceInformation() overloads switch the
 * same labels between a picture, name and identifier, and a single line of text. The strip keeps
 * no device data of its own: what it shows lives in the widgets, reached through m_form. The owner
 * decides which buttons can be seen and whether discovery can be started.
 */
#include "DeviceInformation.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>

namespace {
// The object name is what style sheets and findChild() can address the button by, so changing it
// can break a lookup elsewhere. The same holds for the labels below.
QPushButton *panelButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumSize(150, 30);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    return button;
}

// The text is a placeholder that stays until setDeviceInformation() replaces it.
QLabel *panelLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(QStringLiteral("TextLabel"), parent);
    label->setObjectName(name);
    return label;
}
} // namespace

DeviceInformation::DeviceInformation(QWidget *parent)
    : QWidget(parent)
    , m_form(new Form)
{
    setObjectName(QStringLiteral("DeviceInformation"));
    resize(905, 60);
    setWindowTitle(QStringLiteral("Form"));
    setStyleSheet(QString());

    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    m_form->frame = new QFrame(this);
    m_form->frame->setObjectName(QStringLiteral("frame"));
    m_form->frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_form->frame->setMinimumHeight(60);
    m_form->frame->setFrameShape(QFrame::NoFrame);
    m_form->frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(m_form->frame);

    auto *row = new QHBoxLayout(m_form->frame);
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    // Only the left and right margins are fixed at 24; top and bottom keep the values the layout
    // already has.
    const QMargins margins = row->contentsMargins();
    row->setContentsMargins(24, margins.top(), 24, margins.bottom());

    m_form->icon = panelLabel(m_form->frame, QStringLiteral("icon"));
    m_form->deviceName = panelLabel(m_form->frame, QStringLiteral("deviceName"));
    m_form->uniqueIdentifier = panelLabel(m_form->frame, QStringLiteral("uniqueIdentifier"));
    m_form->discoverPushButton =
        panelButton(m_form->frame, QStringLiteral("discoverPushButton"), tr("Discover fixtures"));
    m_form->addFixturesButton = panelButton(m_form->frame, QStringLiteral("addFixturesButton"), tr("Add fixtures"));
    row->addWidget(m_form->icon);
    row->addItem(new QSpacerItem(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    row->addWidget(m_form->deviceName);
    row->addWidget(m_form->uniqueIdentifier);
    // The expanding spacer takes up the spare width, which keeps the labels at the left and the
    // two buttons at the right.
    row->addItem(new QSpacerItem(413, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_form->discoverPushButton);
    row->addWidget(m_form->addFixturesButton);

    connect(m_form->addFixturesButton, &QPushButton::clicked, this, &DeviceInformation::addFixturesClicked);
    connect(m_form->discoverPushButton, &QPushButton::clicked, this, &DeviceInformation::discoverPushButtonClicked);
}

DeviceInformation::~DeviceInformation()
{
    // Frees only the struct of pointers. The widgets it points to belong to their Qt parents and
    // are deleted with them.
    delete m_form;
}

void DeviceInformation::setDeviceInformation(const QPixmap &icon, const QString &name, const QString &identifier)
{
    m_form->icon->setPixmap(icon);
    m_form->deviceName->setText(name);
    m_form->uniqueIdentifier->setText(identifier);
    // The labels are shown again because the one-line overload may have hidden the icon and the
    // identifier.
    m_form->icon->show();
    m_form->deviceName->show();
    m_form->uniqueIdentifier->show();
}

void DeviceInformation::setDeviceInformation(const QString &text)
{
    m_form->deviceName->setText(text);
    m_form->deviceName->show();
    // Hidden, not cleared: the old picture and identifier stay in their labels until the other
    // overload sets new ones.
    m_form->icon->hide();
    m_form->uniqueIdentifier->hide();
}

void DeviceInformation::setVisibleDiscoverMenuButton(bool visible)
{
    m_form->discoverPushButton->setVisible(visible);
}

void DeviceInformation::setVisibleAddFixturesButton(bool visible)
{
    m_form->addFixturesButton->setVisible(visible);
}

void DeviceInformation::setDisableScanButton(bool disabled)
{
    m_form->discoverPushButton->setDisabled(disabled);
}

// Reads the label back, so after the one-line overload this returns that line and not a device
// name.
QString DeviceInformation::getDeviceName() const
{
    return m_form->deviceName->text();
}

void DeviceInformation::setVisibleRemoveButton(bool)
{
}

void DeviceInformation::setUpActionMenu()
{
    // A second call returns here, so the action is created and connected once. Both menus are
    // children of this widget and are deleted with it.
    if (m_menu)
        return;
    m_menu = new QMenu(this);
    m_actionMenu = new QMenu(this);
    QAction *remove = m_actionMenu->addAction(tr("Remove device"));
    connect(remove, &QAction::triggered, this, &DeviceInformation::removeDeviceAction);
}

void DeviceInformation::removeDeviceAction()
{
    emit signalRemoveDeviceAction(true);
}

void DeviceInformation::addFixturesClicked()
{
    emit signalAddFixturesClicked(true);
}

void DeviceInformation::discoverPushButtonClicked()
{
    emit signalDiscoverFixturesAction(true);
}
