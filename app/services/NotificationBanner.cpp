#include "NotificationBanner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>

NotificationBanner::NotificationBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NotificationBanner"));
    resize(1000, 62);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumSize(0, 0);
    setCursor(Qt::ArrowCursor);
    setWindowTitle(QStringLiteral("Form"));

    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumSize(0, 0);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);

    auto *inner = new QHBoxLayout(frame);
    inner->setObjectName(QStringLiteral("horizontalLayout"));
    inner->setSpacing(8);
    inner->setContentsMargins(11, 0, 0, 0);

    m_icon = new QLabel(frame);
    m_icon->setObjectName(QStringLiteral("Icon"));
    m_icon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_icon->setMinimumHeight(60);
    m_icon->setFrameShadow(QFrame::Raised);
    m_icon->setLineWidth(0);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/Resources/task-error.svg")));
    m_icon->setScaledContents(false);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setWordWrap(false);
    m_icon->setMargin(18);
    m_icon->setIndent(-1);
    inner->addWidget(m_icon);

    m_description = new QLabel(frame);
    m_description->setObjectName(QStringLiteral("propertyDescription"));
    m_description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_description->setMinimumSize(30, 60);
    m_description->setFrameShadow(QFrame::Raised);
    m_description->setLineWidth(0);
    m_description->setMargin(10);
    m_description->setIndent(0);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setText(QStringLiteral("Properties have not yet been read for this <device/fixture>"));
    inner->addWidget(m_description);

    inner->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

NotificationBanner::~NotificationBanner() = default;

void NotificationBanner::setNotificationBanner(const QString &text, const QString &source)
{
    Q_UNUSED(source)
    m_description->setText(text);
}

QString NotificationBanner::text() const
{
    return m_description->text();
}

void NotificationBanner::onStatusClicked()
{
    emit clicked();
}
