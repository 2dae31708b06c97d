#pragma once

#include <QString>
#include <QWidget>

#include <memory>

// The Settings page's firmware row: the selection's firmware version and the
// "Update firmware" button. Takes no part in change tracking.
class PropertyFirmware : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyFirmware(QWidget *parent = nullptr);
    ~PropertyFirmware() override;

    void setVersion(QString version);

signals:
    void signalButtonClicked();

private slots:
    void onButtonClicked(bool checked);

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};
