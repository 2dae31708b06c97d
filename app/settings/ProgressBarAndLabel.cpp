/*
 * Draws one row of firmware update progress and keeps its outcome. The caller first hands over the
 * serial text with setStatus, then reports the course through started and either completed or
 * failed, which put their own wording before the kept serial text. The bar's range carries the
 * state: 0 to 0 is Qt's busy look, while 0 to 100 shows a finished run as full or empty.
 */
#include "ProgressBarAndLabel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

// Plain pointers into the widget tree: the row is the Qt parent of both labels and the bar and
// deletes them, so Form must not.
struct ProgressBarAndLabel::Form
{
    QLabel *statusLabel = nullptr;
    QLabel *iconStatus = nullptr;
    QProgressBar *progressBar = nullptr;
};

namespace {
constexpr int ICON_SIZE = 20;
} // namespace

ProgressBarAndLabel::ProgressBarAndLabel(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ProgressBarAndLabel"));
    resize(249, 207);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWindowTitle(QCoreApplication::translate("ProgressBarAndLabel", "Form"));

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    m_form->statusLabel = new QLabel(this);
    m_form->statusLabel->setObjectName(QStringLiteral("firmwareUpdateStatusLabel"));
    m_form->statusLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(m_form->statusLabel, 0, 0);

    m_form->iconStatus = new QLabel(this);
    m_form->iconStatus->setObjectName(QStringLiteral("iconStatus"));
    grid->addWidget(m_form->iconStatus, 0, 1);

    m_form->progressBar = new QProgressBar(this);
    m_form->progressBar->setObjectName(QStringLiteral("firmwareUpdateProgressBar"));
    m_form->progressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_form->progressBar->setMinimumSize(0, 0);
    m_form->progressBar->setLayoutDirection(Qt::LeftToRight);
    m_form->progressBar->setAutoFillBackground(false);
    // With the minimum at its default of 0, a maximum of 0 makes the bar look busy from
    // construction on, before started is called.
    m_form->progressBar->setMaximum(0);
    m_form->progressBar->setValue(-1);
    m_form->progressBar->setAlignment(Qt::AlignJustify | Qt::AlignVCenter);
    grid->addWidget(m_form->progressBar, 1, 0, 1, 2);
}

ProgressBarAndLabel::~ProgressBarAndLabel() = default;

void ProgressBarAndLabel::setStatus(QString status, QString serialNumber)
{
    // Kept because started, completed and failed rebuild the text from it; without an earlier
    // setStatus they show their wording with no serial text.
    m_serialNumber = serialNumber;
    m_form->statusLabel->setText(status + QLatin1Char(' ') + m_serialNumber);
}

void ProgressBarAndLabel::started()
{
    m_form->progressBar->setRange(0, 0);
    m_form->progressBar->setValue(0);
    m_form->statusLabel->setText(QStringLiteral("Updating firmware ") + m_serialNumber);
}

void ProgressBarAndLabel::completed()
{
    // Leaving the 0 to 0 range ends the busy look, and 100 of 100 then fills the bar.
    m_form->progressBar->setRange(0, 100);
    m_form->progressBar->setValue(100);
    m_form->statusLabel->setText(QStringLiteral("Update complete ") + m_serialNumber);
    showIcon(QStringLiteral(":/Resources/ok.svg"));
    m_completed = true;
}

void ProgressBarAndLabel::failed()
{
    m_form->progressBar->setRange(0, 100);
    m_form->progressBar->setValue(0);
    m_form->statusLabel->setText(QStringLiteral("Update failed! ") + m_serialNumber);
    showIcon(QStringLiteral(":/Resources/cancel3.svg"));
}

bool ProgressBarAndLabel::getCompleted() const
{
    return m_completed;
}

QString ProgressBarAndLabel::getSerialNumber() const
{
    return m_serialNumber;
}

void ProgressBarAndLabel::showIcon(const QString &resource)
{
    const QPixmap picture(resource);
    // Fits the picture into a 20 by 20 square without distortion: one of 40 by 20 becomes 20 by
    // 10.
    m_form->iconStatus->setPixmap(
        picture.scaled(ICON_SIZE, ICON_SIZE, Qt::KeepAspectRatio, Qt::FastTransformation));
}
