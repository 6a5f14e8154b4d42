#pragma once

// A colour field: hue across, saturation down, and a brightness bar below.
// A press and the release after a drag report "colorchanged";
// SetSelectColor by the program reports nothing.

#include "uikit/CControlUI.h"

class CColorPaletteUI : public CControlUI {
    Q_OBJECT
public:
    explicit CColorPaletteUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("ColorPalette"); }

    // 0xFFRRGGBB.
    DWORD GetSelectColor() const;
    void SetSelectColor(DWORD color);
    // Height of the brightness bar (96-DPI units).
    void SetBarHeight(int height);
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void PaintStatusImage(QPainter& painter) override;

private:
    QRect FieldRect() const;
    QRect BarRect() const;
    void PickAt(QPoint pos);
    int m_hue = 0;
    int m_sat = 255;
    int m_val = 255;
    int m_barHeight = 14;
    bool m_inBar = false;
    bool m_dragging = false;
};
