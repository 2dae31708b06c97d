#include "SearchWidget.h"

#include "DeviceSortFilterProxyModel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

SearchWidget::SearchWidget(QWidget *parent)
    : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SearchWidget"));
    resize(396, 41);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Frame"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(5, 6, 6, 6);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEditSearch"));
    m_lineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_lineEdit->setMinimumSize(200, 19);
    layout->addWidget(m_lineEdit);
    layout->addItem(new QSpacerItem(34, 21, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_addFilterButton = new QPushButton(this);
    m_addFilterButton->setObjectName(QStringLiteral("pushButtonAddFilter"));
    m_addFilterButton->setMinimumSize(87, 22);
    m_addFilterButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(m_addFilterButton);

    m_lineEdit->setPlaceholderText(QStringLiteral("Search"));
    m_lineEdit->setClearButtonEnabled(true);
    if (auto *clear = m_lineEdit->findChild<QToolButton *>())
        clear->setIcon(QIcon(QStringLiteral(":/Resources/searchClear.svg")));
    m_lineEdit->installEventFilter(this);
    setProperty("hasFocus", false);

    m_menu = new QMenu(this);
    m_menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    m_deviceType = new QAction(QStringLiteral("Device type"), this);
    m_deviceState = new QAction(QStringLiteral("Device state"), this);
    m_firmwareVersion = new QAction(QStringLiteral("Firmware version"), this);
    m_menu->addAction(m_deviceType);
    m_menu->addAction(m_deviceState);
    m_menu->addAction(m_firmwareVersion);
    m_addFilterButton->setMenu(m_menu);
    m_addFilterButton->setText(QStringLiteral("Add filter"));

    connect(m_lineEdit, &QLineEdit::textChanged, this, &SearchWidget::onSearchTextChanged);
    connect(m_deviceType, &QAction::triggered, this, &SearchWidget::onFilterDeviceType);
    connect(m_deviceState, &QAction::triggered, this, &SearchWidget::onFilterDeviceState);
    connect(m_firmwareVersion, &QAction::triggered, this, &SearchWidget::onFilterFirmwareVersion);
}

SearchWidget::~SearchWidget() = default;

void SearchWidget::onSearchTextChanged()
{
    QString text = m_lineEdit->text();
    if (text.size() < 2)
        text.clear();
    emit signalSearchTextChanged(text);
}

void SearchWidget::onFocus(bool focus)
{
    setProperty("hasFocus", focus);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void SearchWidget::chooseFilter(QAction *action, int kind)
{
    action->setVisible(false);
    bool anyVisible = false;
    for (QAction *entry : m_menu->actions())
        anyVisible = anyVisible || entry->isVisible();
    if (!anyVisible)
        m_addFilterButton->setEnabled(false);
    emit signalFilterAdded(kind);
}

void SearchWidget::onFilterDeviceType()
{
    chooseFilter(m_deviceType, DeviceSortFilterProxyModel::FilterDeviceType);
}

void SearchWidget::onFilterDeviceState()
{
    chooseFilter(m_deviceState, DeviceSortFilterProxyModel::FilterDeviceState);
}

void SearchWidget::onFilterFirmwareVersion()
{
    chooseFilter(m_firmwareVersion, DeviceSortFilterProxyModel::FilterFirmwareVersion);
}

void SearchWidget::addFilterMenuOption(int kind)
{
    switch (kind) {
    case DeviceSortFilterProxyModel::FilterDeviceType:
        m_deviceType->setVisible(true);
        break;
    case DeviceSortFilterProxyModel::FilterDeviceState:
        m_deviceState->setVisible(true);
        break;
    case DeviceSortFilterProxyModel::FilterFirmwareVersion:
        m_firmwareVersion->setVisible(true);
        break;
    default:
        break;
    }
    m_addFilterButton->setEnabled(true);
}

bool SearchWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lineEdit) {
        if (event->type() == QEvent::FocusIn)
            onFocus(true);
        else if (event->type() == QEvent::FocusOut)
            onFocus(false);
    }
    return false;
}

void SearchWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
}
