#pragma once

#include "Effect.h"
#include "EffectKind.h"
#include "EffectLightList.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QVariant>

#include <vector>

class Group;

// Plays the image files of a folder as a frame animation over a group: each
// light takes the colour of the pixel under its position in the current frame.
class FlashEffect : public Effect
{
    Q_OBJECT
    Q_PROPERTY(QString m_animationDir READ getAnimationDir WRITE setAnimationDir)
    Q_PROPERTY(QVariant m_loadButton READ loadButtonProperty WRITE setLoadButton)
    Q_PROPERTY(bool m_preload READ getPreload WRITE setPreload)
    Q_PROPERTY(QString m_frameCount READ getFrameCount)
    Q_PROPERTY(uint m_fps READ getFps WRITE setFps)
    Q_PROPERTY(QString m_imageSize READ getImageSize)
    Q_PROPERTY(QString m_outputSize READ getOutputSize)
    Q_PROPERTY(double m_xOffset READ getXOffset WRITE setXOffset)
    Q_PROPERTY(double m_yOffset READ getYOffset WRITE setYOffset)
    Q_PROPERTY(double m_scale READ getScale WRITE setScale)
    Q_PROPERTY(bool m_smooth READ getSmooth WRITE setSmooth)
    Q_PROPERTY(ZQColor m_transparentColor READ getTransparentColor WRITE setTransparentColor)
    Q_PROPERTY(bool m_transparentEnabled READ getTransparencyEnabled WRITE setTransparencyEnabled)

public:
    FlashEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::Animation); }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setAnimationDir(const QString &dir);
    QString getAnimationDir() const { return m_animationDir; }
    void setPreload(bool on);
    bool getPreload() const { return m_preload; }
    void setFps(unsigned fps);
    unsigned getFps() const { return m_fps; }
    void setXOffset(double x);
    double getXOffset() const { return m_xOffset; }
    void setYOffset(double y);
    double getYOffset() const { return m_yOffset; }
    void setScale(double scale);
    double getScale() const { return m_scale; }
    void setTransparentColor(ZQColor color);
    ZQColor getTransparentColor() const { return m_transparentColor; }
    void setTransparencyEnabled(bool on) { m_transparentEnabled = on; }
    bool getTransparencyEnabled() const { return m_transparentEnabled; }
    void setSmooth(bool on) { m_smooth = on; }
    bool getSmooth() const { return m_smooth; }
    void setLoadButton(QVariant);
    bool getAnimationLoaded() const { return m_animationLoaded; }
    QString getFrameCount() const { return QString::number(m_frameCount); }
    QString getImageSize() const { return m_imageSizeText; }
    QString getOutputSize() const { return m_outputSizeText; }
    QStringList fileList() const { return m_fileList; }
    int currentFrame() const { return m_currentFrame; }

    // Orders file names as a reader expects: frame2 before frame10.
    static bool compareFileNames(const QString &a, const QString &b);

public slots:
    void handleLoadClicked();
    void loadFrames();

signals:
    void updateFrameCount(QString frameCount);
    void updateImageSize(QString imageSize);
    void updateOutputSize(QString outputSize);
    void initializeProgressDialog(int count);
    void updateProgressDialog(int count);

protected:
    void readKey(int key, const QString &value) override;

private:
    void refreshLights() override;

    QVariant loadButtonProperty() const { return QVariant(m_animationLoaded); }
    void setupGeometry(const QImage &image);
    QByteArray getFrameData(const QImage &image) const;
    QByteArray frameFromFile(int frame);
    quint32 framePeriod() const;

    QString m_animationDir;
    bool m_preload = false;
    QStringList m_fileList;
    QString m_framePathPrefix;
    QImage m_workImage;
    double m_xOffset = 0;
    double m_yOffset = 0;
    double m_scale = 1.0;
    ZQColor m_transparentColor;
    bool m_transparentEnabled = false;
    quint32 m_fps = 40;
    bool m_smooth = true;
    int m_frameCount = 0;
    int m_currentFrame = 0;
    std::vector<QByteArray> m_frames;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    QString m_imageSizeText;
    QString m_outputSizeText;
    Group *m_group = nullptr;
    EffectLightList m_lights;
    int m_lightCount = 0;
    std::vector<int> m_pixelColumn;
    std::vector<int> m_pixelRow;
    double m_minX = 0;
    double m_minY = 0;
    double m_maxX = 0;
    double m_maxY = 0;
    bool m_animationLoaded = false;
};
