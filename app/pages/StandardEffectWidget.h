#pragma once

#include "ZQColor.h"

#include <QString>
#include <QWidget>

class QSlider;
class QSpinBox;

// The base of the four standard effect editors: the one change signal the
// standard effects page listens to, the add-to-favourites slot, and the
// operations the page reaches the showing editor through.
class StandardEffectWidget : public QWidget
{
    Q_OBJECT

public:
    // The colour library list the picker's favourites go to.
    static const QString FavoritesListName;

    explicit StandardEffectWidget(QWidget *parent = nullptr);
    ~StandardEffectWidget() override;

    virtual int getIntensity() = 0;
    virtual void clearPreviousSelection() {}
    virtual void setColorItemClicked(ZQColor color, QString name);

signals:
    void signalEffectChanged();

public slots:
    void handleAddToFavorites(ZQColor color);

protected:
    // Range, start value and tooltip of a spin box and slider pair.
    static void setUpRange(QSpinBox *spinBox, QSlider *slider, int minimum, int maximum, int value,
                           const QString &tooltip);
};
