/*
 * Builds its form in code: a spin box for the address and OK/Cancel buttons wired to accept() and
 * reject(). The caller reads the address through getSelectedDmxAddress(), which turns the shown
 * number into a zero-based channel.
 */
#include "MoveFixtureDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

MoveFixtureDialog::MoveFixtureDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Form)
{
    setObjectName(QStringLiteral("MoveFixtureDialog"));
    resize(399, 190);
    setWindowTitle(tr("Move to DMX Address"));
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    // Created without a parent; addLayout() below hands it to the vertical layout.
    auto *horizontal = new QHBoxLayout();
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(tr("DMX Address : "), this);
    label->setObjectName(QStringLiteral("label"));
    label->setIndent(10);
    horizontal->addWidget(label);
    m_ui->m_dmxAddressSpinBox = new QSpinBox(this);
    m_ui->m_dmxAddressSpinBox->setObjectName(QStringLiteral("m_dmxAddressSpinBox"));
    m_ui->m_dmxAddressSpinBox->setRange(1, 512);
    horizontal->addWidget(m_ui->m_dmxAddressSpinBox);
    vertical->addLayout(horizontal);
    m_ui->m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_ui->m_buttonBox->setObjectName(QStringLiteral("m_buttonBox"));
    vertical->addWidget(m_ui->m_buttonBox);
    connect(m_ui->m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

MoveFixtureDialog::~MoveFixtureDialog()
{
    // Frees just the struct of pointers; the widgets are children of the dialog and go with it.
    delete m_ui;
}

int MoveFixtureDialog::getSelectedDmxAddress() const
{
    // Shown 1 gives 0 and 512 gives 511.
    return m_ui->m_dmxAddressSpinBox ? m_ui->m_dmxAddressSpinBox->value() - 1 : 0;
}
