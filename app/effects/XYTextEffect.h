#pragma once

#include "Effect.h"
#include "EffectKind.h"
#include "EffectLightList.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <vector>

// Scrolls a line of text across a group: the text is drawn white on black
// once, the group is mapped onto a square window of font-size pixels, and
// the window slides over the text each cycle toward the group's minimum x.
class XYTextEffect : public Effect
{
    Q_OBJECT

public:
    // Largest font size a document may ask for, in pixels.
    static constexpr quint32 MaxFontSize = 4096;
    // Largest text image drawn, in bytes; a longer text keeps the last image.
    static constexpr qint64 MaxImageBytes = 64LL * 1024 * 1024;

    XYTextEffect(MapModel *model, quint64 gid, QDomElement *element);

    QDomElement getDomElement(QDomDocument doc) override;
    int getTypeId() const override { return typeId(EffectKind::Text); }
    quint32 getCycleTimeMS() const override;
    bool init() override;
    void internalUpdateLights() override;
    void load(QDomElement *element) override;

    void setText(const QString &text);
    QString getText() const { return m_text; }
    void setFontName(const QString &name);
    QString getFontName() const { return m_fontName; }
    void setFontSize(unsigned size);
    unsigned getFontSize() const { return m_fontSize; }
    void setFontBold(bool on);
    bool getFontBold() const { return m_bold; }
    void setFontItalic(bool on);
    bool getFontItalic() const { return m_italic; }
    void setSmooth(bool on) { m_smooth = on; }
    bool getSmooth() const { return m_smooth; }
    void setFgColor(QColor color);
    QColor getFgColor() const { return m_fgColor; }
    void setFgTransparency(bool on);
    bool getFgTransparency() const { return m_fgTransparency; }
    void setBgColor(QColor color);
    QColor getBgColor() const { return m_bgColor; }
    void setBgTransparency(bool on);
    bool getBgTransparency() const { return m_bgTransparency; }
    void setCycleTime(double seconds);
    double getCycleTime() const { return m_cycleTime; }
    QImage textImage() const { return m_textImage; }
    QFont font() const { return m_font; }

protected:
    void readKey(int key, const QString &value) override;

private:
    void refreshLights() override;

    void repaintText();
    void setupGeometry();
    QRgb getSmoothedPixel(int x, int y) const;

    EffectLightList m_lights;
    int m_lightCount = 0;
    QString m_text = QStringLiteral("Hello");
    QString m_fontName;
    QFont m_font;
    quint32 m_fontSize = 100;
    bool m_bold = false;
    bool m_italic = false;
    bool m_smooth = false;
    double m_cycleTime = 5.0;
    QColor m_fgColor;
    bool m_fgTransparency = false;
    QColor m_bgColor;
    bool m_bgTransparency = false;
    QImage m_textImage;
    int m_textWidth = 0;
    int m_textHeight = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    double m_scrollOffset = 0;
    std::vector<int> m_lightColumn;
    std::vector<int> m_lightRow;
    int m_minX = 0;
    int m_minY = 0;
    int m_maxX = 0;
    int m_maxY = 0;
};
