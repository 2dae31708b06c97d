#pragma once

#include <QString>
#include <QWidget>

#include <memory>

// One device row of the firmware dialog: a status line with the serial text,
// a result icon and a bar that is busy, full or empty.
class ProgressBarAndLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressBarAndLabel(QWidget *parent = nullptr);
    ~ProgressBarAndLabel() override;

    // Shows the status and the serial text and keeps the serial text.
    void setStatus(QString status, QString serialNumber);
    void started();
    void completed();
    void failed();
    bool getCompleted() const;
    QString getSerialNumber() const;

private:
    struct Form;
    void showIcon(const QString &resource);

    std::unique_ptr<Form> m_form;
    QString m_serialNumber;
    bool m_completed = false;
};
