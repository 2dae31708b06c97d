/*
 * Shows a modal, frameless window the size of the splash picture, with two text lines at its foot.
 * doShow creates the dialog when the static pointer is null and otherwise shows the existing one
 * again. The dialog filters its own events, which is how a mouse press closes it.
 */
#include "AboutDialog.h"

#include "ProductTexts.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QVBoxLayout>

QPointer<AboutDialog> AboutDialog::s_aboutDialog;

namespace {
const QString SPLASH = QStringLiteral(":/Resources/splash.png");

QLabel *whiteLabel(const QString &text, const QPalette &palette)
{
    auto *label = new QLabel(text);
    label->setPalette(palette);
    label->setFont(ProductTexts::font());
    label->setStyleSheet(QStringLiteral("QLabel { color : white; }"));
    label->setAlignment(Qt::AlignHCenter);
    return label;
}
} // namespace

// The parent counts only when the dialog is created; later calls keep the first one.
void AboutDialog::doShow(QWidget *parent)
{
    if (!s_aboutDialog)
        s_aboutDialog = new AboutDialog(parent);
    s_aboutDialog->show();
    s_aboutDialog->activateWindow();
}

AboutDialog *AboutDialog::instance()
{
    return s_aboutDialog;
}

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("QDialog { background-image: url(:/Resources/splash.png); }"));

    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::WindowText, QBrush(Qt::white, Qt::SolidPattern));
        palette.setBrush(group, QPalette::Base, QBrush(Qt::white, Qt::SolidPattern));
    }
    setPalette(palette);
    setFont(ProductTexts::font());

    m_version = whiteLabel(ProductTexts::versionLine(), palette);
    // The year is read once, at construction, so a dialog shown again later keeps it.
    m_rights = whiteLabel(ProductTexts::rightsLine(QDate::currentDate().year()), palette);

    auto *column = new QVBoxLayout;
    // Pushes both lines to the bottom edge.
    column->addStretch();
    column->addWidget(m_version);
    column->addWidget(m_rights);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(33, 4, 8, 20);
    outer->setSpacing(0);
    outer->addLayout(column);

    const QSize pictureSize = QPixmap(SPLASH).size();
    // Equal minimum and maximum fix the size, so the background picture is neither cut off nor
    // repeated.
    setMinimumSize(pictureSize);
    setMaximumSize(pictureSize);
    setModal(true);
    installEventFilter(this);
}

QLabel *AboutDialog::versionLabel() const
{
    return m_version;
}

QLabel *AboutDialog::rightsLabel() const
{
    return m_rights;
}

// accept() hides the dialog without deleting it, so doShow can reuse it. The event still goes on
// to the base class.
bool AboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        accept();
    return QDialog::eventFilter(watched, event);
}
