#pragma once

#include <QWidget>

class QSlider;
class QToolButton;
class QVBoxLayout;

namespace ZQColorPickerLib {

// A zoom-in button, a vertical slider and a zoom-out button. A button press
// or slider move changes the level within the boundaries and emits
// zoomLevelChanged once; setZoomLevel and setZoomBoundaries emit nothing.
class ZoomControlWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *PlusIcon = ":/images/PlusSign.png";
    static constexpr const char *MinusIcon = ":/images/MinusSign.png";

    explicit ZoomControlWidget(QWidget *parent = nullptr);
    ~ZoomControlWidget() override;

    void setZoomBoundaries(int min, int max);
    // A level outside the boundaries is limited to them.
    void setZoomLevel(int level);
    int getZoomLevel() const { return m_zoomLevel; }
    int minimumZoomLevel() const { return m_min; }
    int maximumZoomLevel() const { return m_max; }

    QToolButton *zoomInButton() const;
    QToolButton *zoomOutButton() const;
    QSlider *zoomSlider() const;

signals:
    void zoomLevelChanged(int level);

public slots:
    void zoomIn();
    void zoomOut();
    void onZoomSliderChanged(int value);

private:
    struct Ui
    {
        QVBoxLayout *verticalLayout = nullptr;
        QToolButton *zoomInButton = nullptr;
        QSlider *zoomSlider = nullptr;
        QToolButton *zoomOutButton = nullptr;
    };

    void setupUi();

    Ui *ui;
    int m_zoomLevel = 0;
    int m_min = 0;
    int m_max = 4;
    int m_singleStep = 1;
};

} // namespace ZQColorPickerLib
