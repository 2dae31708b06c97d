/*
 * Lays out a caption, a version text and an update button in one row. Data flows in through
 * setVersion, which replaces the version text, and control flows out through signalButtonClicked.
 * The row starts no update itself and passes no version or device along, so whoever receives the
 * signal must know what to update.
 */
#include "PropertyFirmware.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Holds no ownership: the three widgets are children of the row, and Qt deletes them with it.
struct PropertyFirmware::Form
{
    QLabel *labelProperty = nullptr;
    QLabel *labelVersionNumber = nullptr;
    QPushButton *updateFirmwareButton = nullptr;
};

PropertyFirmware::PropertyFirmware(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PropertyFirmware"));
    resize(648, 42);
    setMinimumSize(150, 42);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row itself takes no keyboard focus; the button below accepts it by Tab and by click.
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QCoreApplication::translate("PropertyFirmware", "Form"));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);

    m_form->labelProperty = new QLabel(this);
    m_form->labelProperty->setObjectName(QStringLiteral("labelProperty"));
    m_form->labelProperty->setMinimumSize(200, 30);
    m_form->labelProperty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Aligned right so that the caption ends next to the version text, whatever its length; the
    // fixed spacer of 24 pixels keeps them apart.
    m_form->labelProperty->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_form->labelProperty->setText(QCoreApplication::translate("PropertyFirmware", "Firmware Version"));
    row->addWidget(m_form->labelProperty);
    row->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    m_form->labelVersionNumber = new QLabel(this);
    m_form->labelVersionNumber->setObjectName(QStringLiteral("labelVersionNumber"));
    m_form->labelVersionNumber->setMinimumSize(100, 30);
    m_form->labelVersionNumber->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_form->labelVersionNumber->setIndent(13);
    // Makes the version selectable by mouse and keyboard, so that it can be copied.
    m_form->labelVersionNumber->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse
                                                       | Qt::TextSelectableByKeyboard);
    // Shown until the first call of setVersion.
    m_form->labelVersionNumber->setText(QCoreApplication::translate("PropertyFirmware", "0"));
    row->addWidget(m_form->labelVersionNumber);
    row->addItem(new QSpacerItem(24, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    m_form->updateFirmwareButton = new QPushButton(this);
    m_form->updateFirmwareButton->setObjectName(QStringLiteral("updateFirmwareButton"));
    m_form->updateFirmwareButton->setMinimumSize(150, 10);
    m_form->updateFirmwareButton->setFocusPolicy(Qt::StrongFocus);
    m_form->updateFirmwareButton->setText(QCoreApplication::translate("PropertyFirmware", "Update firmware"));
    row->addWidget(m_form->updateFirmwareButton);
    // The expanding spacer takes up spare width, which keeps the caption, version and button
    // together at the left.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(row);

    connect(m_form->updateFirmwareButton, &QPushButton::clicked, this, &PropertyFirmware::onButtonClicked);
}

PropertyFirmware::~PropertyFirmware() = default;

void PropertyFirmware::setVersion(QString version)
{
    // The text is shown as given, without parsing or a check of its form.
    m_form->labelVersionNumber->setText(version);
}

void PropertyFirmware::onButtonClicked(bool checked)
{
    // The button's checked state is dropped, as the signal has no arguments.
    Q_UNUSED(checked)
    emit signalButtonClicked();
}
