#pragma once

#include "Effect.h"
#include "EffectKind.h"
#include "EffectLightList.h"

#include <QImage>
#include <QVariant>

#include <vector>

class Group;

// Lays one still image over a group (12 map units per pixel, centred on the
// group) and moves and zooms it from a start to an end point each cycle;
// lights beyond the image take a background colour.
class ImageEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(QString m_imageFile READ getImageFile WRITE setImageFile)
    Q_PROPERTY(QString m_imageSize READ getImageSize)
    Q_PROPERTY(QVariant m_loadButton READ loadButtonProperty WRITE setLoadButton)
    Q_PROPERTY(double m_cycletime READ getCycleTime WRITE setCycleTime)
    Q_PROPERTY(double m_startX READ getStartX WRITE setStartX)
    Q_PROPERTY(double m_startY READ getStartY WRITE setStartY)
    Q_PROPERTY(double m_endX READ getEndX WRITE setEndX)
    Q_PROPERTY(double m_endY READ getEndY WRITE setEndY)
    Q_PROPERTY(double m_startScale READ getStartScale WRITE setStartScale)
    Q_PROPERTY(double m_endScale READ getEndScale WRITE setEndScale)
    Q_PROPERTY(bool m_smooth READ getSmooth WRITE setSmooth)
    Q_PROPERTY(bool m_transparentEnabled READ getTransparencyEnabled WRITE setTransparencyEnabled)
    Q_PROPERTY(ZQColor m_transparentColor READ getTransparentColor WRITE setTransparentColor)
    Q_PROPERTY(ZQColor m_bgColor READ getBackgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QString m_outputSize READ getOutputSize)

public:
    // Map units per image pixel.
    static constexpr double UnitsPerPixel = 12.0;

    ImageEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::ImageScroll); }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setImageFile(const QString &path);
    QString getImageFile() const { return m_imageFile; }
    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycleTime; }
    void setStartX(double v) { m_startX = v; }
    double getStartX() const { return m_startX; }
    void setStartY(double v) { m_startY = v; }
    double getStartY() const { return m_startY; }
    void setEndX(double v) { m_endX = v; }
    double getEndX() const { return m_endX; }
    void setEndY(double v) { m_endY = v; }
    double getEndY() const { return m_endY; }
    void setStartScale(double v) { m_startScale = v; }
    double getStartScale() const { return m_startScale; }
    void setEndScale(double v) { m_endScale = v; }
    double getEndScale() const { return m_endScale; }
    void setSmooth(bool on) { m_smooth = on; }
    bool getSmooth() const { return m_smooth; }
    void setTransparencyEnabled(bool on) { m_transparentEnabled = on; }
    bool getTransparencyEnabled() const { return m_transparentEnabled; }
    void setTransparentColor(ZQColor color) { m_transparentColor = color; }
    ZQColor getTransparentColor() const { return m_transparentColor; }
    void setBackgroundColor(ZQColor color) { m_bgColor = color; }
    ZQColor getBackgroundColor() const { return m_bgColor; }
    bool getImageLoaded() const { return m_imageLoaded; }
    QString getImageSize() const;
    QString getOutputSize() const;
    // Each light's offset from the group centre in pixels (after init).
    int columnOffset(int light) const { return m_columnOffset.at(size_t(light)); }
    int rowOffset(int light) const { return m_rowOffset.at(size_t(light)); }

    // A pixel offset of a distance in map units from the centre: floor of
    // the distance in pixels.
    static int pixelOffset(double units);

public slots:
    void handleLoadClicked();

signals:
    void updateImageSizeLabel(QString s);
    void updateOutputSizeLabel(QString s);

protected:
    void readKey(int key, const QString &value) override;

private:
    void refreshLights() override;

    QVariant loadButtonProperty() const { return QVariant(m_imageLoaded); }
    void setLoadButton(QVariant) { handleLoadClicked(); }
    void loadImage();
    void setupGeometry();

    Group *m_group = nullptr;
    EffectLightList m_lights;
    int m_lightCount = 0;
    QImage m_image;
    QString m_imageFile;
    double m_cycleTime = 5.0;
    double m_startX = 0;
    double m_startY = 0;
    double m_endX = 0;
    double m_endY = 0;
    double m_startScale = 1.0;
    double m_endScale = 1.0;
    bool m_smooth = true;
    ZQColor m_transparentColor;
    bool m_transparentEnabled = false;
    ZQColor m_bgColor;
    bool m_imageLoaded = false;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    std::vector<int> m_columnOffset;
    std::vector<int> m_rowOffset;
    double m_minX = 0;
    double m_minY = 0;
    double m_maxX = 0;
    double m_maxY = 0;
};
