/*
 * An HSV picker. The upper field maps x to hue 0–359 and y to saturation, 255 at the top down to 0
 * at the bottom. The optional bar below maps x to value 0–255. A press fixes which area a drag
 * edits, moves repaint the pick, and press and release each send the packed opaque colour. The
 * painter draws the field from a hue gradient under a white fade, with a ring marker, and the bar
 * as black to full brightness, with a line at the value.
 */
#include "uikit/CColorPaletteUI.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

CColorPaletteUI::CColorPaletteUI(QWidget* parent) : CControlUI(parent) {
    setCursor(Qt::CrossCursor);
}

DWORD CColorPaletteUI::GetSelectColor() const {
    // Alpha is forced to FF, so the result is always opaque.
    return static_cast<DWORD>(QColor::fromHsv(m_hue, m_sat, m_val).rgb()) | 0xFF000000u;
}

void CColorPaletteUI::SetSelectColor(DWORD color) {
    const QColor c = ToQColor(color | 0xFF000000u);
    // hsvHue is -1 for grey colours; clamping it to 0 keeps hue in range for the marker and for
    // PickAt's scale.
    m_hue = qMax(0, c.hsvHue());
    m_sat = c.hsvSaturation();
    m_val = c.value();
    update();
}

void CColorPaletteUI::SetBarHeight(int height) {
    m_barHeight = qMax(0, height);
    update();
}

void CColorPaletteUI::SetAttribute(const QString& name, const QString& value) {
    if (name.compare(QLatin1String("barheight"), Qt::CaseInsensitive) == 0)
        SetBarHeight(value.toInt());
    else
        CControlUI::SetAttribute(name, value);
}

QRect CColorPaletteUI::FieldRect() const {
    const int bar = Scale(m_barHeight);
    // The field is what lies above the bar and a 6-unit gap, and it is at least 1 pixel tall. At
    // scale 1 with height 100 and bar 14, the field is 100 - 20 = 80 tall. With bar 0 the field
    // takes the whole height.
    return {0, 0, width(), qMax(1, height() - (bar > 0 ? bar + Scale(6) : 0))};
}

QRect CColorPaletteUI::BarRect() const {
    const int bar = Scale(m_barHeight);
    return {0, height() - bar, width(), bar};
}

void CColorPaletteUI::PickAt(QPoint pos) {
    if (m_inBar) {
        const QRect bar = BarRect();
        // For example, on a 256-pixel bar, x = 128 gives 128 * 255 / 255 = 128. Points past either
        // end clamp to 0 or 255.
        m_val = qBound(0, (pos.x() - bar.left()) * 255 / qMax(1, bar.width() - 1), 255);
    } else {
        const QRect field = FieldRect();
        // In a 360-wide, 81-tall field, x = 180 gives hue 180 * 359 / 359 = 180. y = 40 gives
        // saturation 255 - 10200 / 80 = 255 - 127 = 128.
        m_hue = qBound(0, (pos.x() - field.left()) * 359 / qMax(1, field.width() - 1), 359);
        m_sat = qBound(0, 255 - (pos.y() - field.top()) * 255 / qMax(1, field.height() - 1), 255);
    }
    update();
}

void CColorPaletteUI::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !IsEnabled()) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The area is chosen once per press. A drag begun in the field keeps setting hue and
    // saturation even after it crosses into the bar.
    m_inBar = m_barHeight > 0 && pos.y() >= BarRect().top();
    m_dragging = true;
    PickAt(pos);
    SendNotify(DUI_MSGTYPE_COLORCHANGED, GetSelectColor());
}

void CColorPaletteUI::mouseMoveEvent(QMouseEvent* event) {
    // Moves only repaint. The colour is reported again at release.
    if (m_dragging)
        PickAt(event->position().toPoint());
}

void CColorPaletteUI::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    m_dragging = false;
    PickAt(event->position().toPoint());
    SendNotify(DUI_MSGTYPE_COLORCHANGED, GetSelectColor());
}

void CColorPaletteUI::PaintStatusImage(QPainter& painter) {
    const QRect field = FieldRect();
    QLinearGradient hues(field.topLeft(), field.topRight());
    for (int i = 0; i <= 6; ++i)
        hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
    painter.fillRect(field, hues);
    QLinearGradient white(field.topLeft(), field.bottomLeft());
    white.setColorAt(0, QColor(255, 255, 255, 0));
    white.setColorAt(1, QColor(255, 255, 255, 255));
    painter.fillRect(field, white);
    const QPoint marker(field.left() + m_hue * (field.width() - 1) / 359,
                        field.top() + (255 - m_sat) * (field.height() - 1) / 255);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(marker, Scale(5), Scale(5));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawEllipse(marker, Scale(5), Scale(5));
    if (m_barHeight <= 0)
        return;
    const QRect bar = BarRect();
    QLinearGradient shades(bar.topLeft(), bar.topRight());
    shades.setColorAt(0, Qt::black);
    shades.setColorAt(1, QColor::fromHsv(m_hue, m_sat, 255));
    painter.fillRect(bar, shades);
    const int x = bar.left() + m_val * (bar.width() - 1) / 255;
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(x, bar.top(), x, bar.bottom());
}
