#pragma once

#include <QColor>
#include <QWidget>

class QFrame;

// One clickable 31 x 31 colour swatch; a press selects it and emits
// signalSelected. Selecting changes only its border, never its colour.
class ColorSwatchWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSwatchWidget(QWidget *parent = nullptr);
    ~ColorSwatchWidget() override;

    void setColor(QColor color);
    QColor color() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

public slots:
    void mousePressEvent(QMouseEvent *event) override;

signals:
    void signalSelected();

private:
    struct Ui
    {
        QFrame *m_color = nullptr;
    };

    Ui *ui;
    bool m_selected = false;
};
