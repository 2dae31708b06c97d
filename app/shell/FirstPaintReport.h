#pragma once

#include <QLoggingCategory>
#include <QObject>

class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// With the "lumaset.startup" debug category on, writes one line at the
// main window's first paint: "first paint <ns>" on the steady clock (the
// system's monotonic clock), so a launcher can time the start from exec.
class FirstPaintReport : public QObject
{
public:
    // Watches the widget when the category is on; does nothing otherwise.
    static void watch(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FirstPaintReport(QWidget *window);
};
