#include "FilterWidget.h"

#include "DeviceSortFilterProxyModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QSpacerItem>

namespace {
using Proxy = DeviceSortFilterProxyModel;

// A base-10 int; anything else reads as 0.
int decimal(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}
} // namespace

FilterWidget::FilterWidget(QWidget *parent, int kind)
    : QWidget(parent)
    , m_kind(kind)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FilterWidget"));
    resize(363, 48);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWindowTitle(QStringLiteral("Form"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(22, 6, 13, 6);
    m_remove = new QCheckBox(this);
    m_remove->setObjectName(QStringLiteral("checkBoxRemove"));
    m_remove->setFixedSize(15, 15);
    layout->addWidget(m_remove);
    layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labelFilterType"));
    m_label->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    layout->addWidget(m_label);
    layout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_values = new QComboBox(this);
    m_values->setObjectName(QStringLiteral("comboBoxFilterValues"));
    m_values->setMinimumSize(186, 36);
    m_values->setMaximumHeight(36);
    m_values->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addWidget(m_values);

    switch (kind) {
    case Proxy::FilterDeviceType:
        m_label->setText(QStringLiteral("Device type"));
        break;
    case Proxy::FilterDeviceState:
        m_label->setText(QStringLiteral("Device state"));
        break;
    case Proxy::FilterFirmwareVersion:
        m_label->setText(QStringLiteral("Firmware version"));
        break;
    default:
        break;
    }
    connect(m_remove, &QCheckBox::toggled, this, &FilterWidget::onRemove);
    connect(m_values, &QComboBox::currentIndexChanged, this, &FilterWidget::onSelection);

    m_values->setView(new QListView(m_values));
    if (QWidget *popup = m_values->view()->window())
        popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    m_values->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

FilterWidget::~FilterWidget() = default;

void FilterWidget::setOptions(QList<QString> options)
{
    const QSignalBlocker blocker(m_values);
    m_values->clear();
    m_values->setPlaceholderText(QStringLiteral("Select option"));
    for (const QString &option : options) {
        switch (m_kind) {
        case Proxy::FilterDeviceType: {
            static const char *const names[] = {nullptr, "Networks", "Ethernet Devices", "Ports", "Fixtures"};
            const int type = decimal(option);
            if (type >= 1 && type <= 4)
                m_values->addItem(QString::fromLatin1(names[type]), type);
            break;
        }
        case Proxy::FilterDeviceState: {
            const int state = decimal(option);
            if (state == 0)
                m_values->addItem(QStringLiteral("Configurable"), 0);
            else if (state == 5)
                m_values->addItem(QStringLiteral("Not configurable"), 5);
            break;
        }
        case Proxy::FilterFirmwareVersion:
            m_values->addItem(option, option);
            break;
        default:
            break;
        }
    }
    m_values->setCurrentIndex(-1);
}

int FilterWidget::getSelectedIndex() const
{
    return m_values->currentIndex();
}

void FilterWidget::setInvalid()
{
    const QSignalBlocker blocker(m_values);
    m_values->setCurrentIndex(-1);
}

void FilterWidget::onRemove()
{
    emit signalFilterRemoved(m_kind);
}

void FilterWidget::onSelection(int index)
{
    Q_UNUSED(index)
    emit signalFilterChanged(m_kind, m_values->currentData());
}
