/*
 * Builds the label, slider and spin box rows of effect editors and hands the new widgets back
 * through pointers. The widgets belong to the given owner, each row layout to its parent layout.
 */
#include "KeystraEffectForm.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

QHBoxLayout *KeystraEffectForm::row(QBoxLayout *parent, const QString &layoutName, QLabel **label,
                                    const QString &labelName, const QString &labelText, QWidget *owner)
{
    auto *layout = new QHBoxLayout;
    layout->setObjectName(layoutName);
    *label = new QLabel(labelText, owner);
    (*label)->setObjectName(labelName);
    (*label)->setMinimumWidth(80);
    (*label)->setFixedHeight(36);
    (*label)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(*label);
    parent->addLayout(layout);
    return layout;
}

// The slider and box are not connected to each other here; that is left to the caller. setRange
// also moves the value into range, so with 1 to 10 both start at 1 rather than 0.
void KeystraEffectForm::addSliderAndBox(QHBoxLayout *row, QSlider **slider, const QString &sliderName, QSpinBox **box,
                                        const QString &boxName, int low, int high, QWidget *owner)
{
    *slider = new QSlider(Qt::Horizontal, owner);
    (*slider)->setObjectName(sliderName);
    (*slider)->setRange(low, high);
    *box = new QSpinBox(owner);
    (*box)->setObjectName(boxName);
    (*box)->setRange(low, high);
    (*box)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (*box)->setFixedHeight(36);
    row->addWidget(*slider);
    row->addWidget(*box);
}

QString KeystraEffectForm::rangeText(const char *context, const QString &low, const QString &high)
{
    // Both texts are filled in by one arg() call, so a "%2" inside low is left as it is.
    return QCoreApplication::translate(context, "%1 - %2").arg(low, high);
}
