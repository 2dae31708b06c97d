#pragma once

#include <QWidget>

class QLabel;

// The one-line notice strip at the top of a page: an error icon and a text.
// The owning page decides when it shows and what it says.
class NotificationBanner : public QWidget
{
    Q_OBJECT

public:
    explicit NotificationBanner(QWidget *parent = nullptr);
    ~NotificationBanner() override;

    // The source (the calling page's name, or empty) is not used.
    void setNotificationBanner(const QString &text, const QString &source);
    QString text() const;

signals:
    void clicked();

public slots:
    void onStatusClicked();

private:
    QLabel *m_icon;
    QLabel *m_description;
};
