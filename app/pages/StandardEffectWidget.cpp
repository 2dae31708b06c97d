#include "StandardEffectWidget.h"

#include "ZQColorLibrary.h"

#include <QSlider>
#include <QSpinBox>

const QString StandardEffectWidget::FavoritesListName = QStringLiteral("Project Swatches");

StandardEffectWidget::StandardEffectWidget(QWidget *parent)
    : QWidget(parent)
{
}

StandardEffectWidget::~StandardEffectWidget() = default;

void StandardEffectWidget::setColorItemClicked(ZQColor color, QString name)
{
    Q_UNUSED(color)
    Q_UNUSED(name)
}

void StandardEffectWidget::handleAddToFavorites(ZQColor color)
{
    ZQColorLibrary::Instance()->createColor(color, QString(), FavoritesListName, QString(), QString());
}

void StandardEffectWidget::setUpRange(QSpinBox *spinBox, QSlider *slider, int minimum, int maximum, int value,
                                      const QString &tooltip)
{
    if (spinBox) {
        spinBox->setRange(minimum, maximum);
        spinBox->setValue(value);
        spinBox->setToolTip(tooltip);
    }
    if (slider) {
        slider->setRange(minimum, maximum);
        slider->setValue(value);
        slider->setToolTip(tooltip);
    }
}
