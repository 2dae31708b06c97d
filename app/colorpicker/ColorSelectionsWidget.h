#pragma once

#include <QColor>
#include <QWidget>

class QFrame;
class QLabel;

// A strip with a labelled foreground and a labelled background swatch; a
// press on a swatch or its label makes that side the active one.
class ColorSelectionsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSelectionsWidget(QWidget *parent = nullptr);
    ~ColorSelectionsWidget() override;

    void setFgLabel(const QString &text);
    void setBgLabel(const QString &text);
    void setFgColor(QColor color);
    void setBgColor(QColor color);
    QColor fgColor() const;
    QColor bgColor() const;
    // Shows the colour on the active side.
    void setColor(QColor color);
    bool isForegroundActive() const { return m_foregroundActive; }

public slots:
    void mousePressEvent(QMouseEvent *event) override;

signals:
    void selectionChanged(bool foregroundActive);

private:
    struct Ui
    {
        QLabel *m_fgLabel = nullptr;
        QFrame *m_fgColor = nullptr;
        QLabel *m_bgLabel = nullptr;
        QFrame *m_bgColor = nullptr;
    };

    Ui *ui;
    bool m_foregroundActive = true;
};
