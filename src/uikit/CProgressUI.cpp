/*
 * Implements a progress bar on top of a label, with its text centred by default. Setters keep the
 * value within the range and repaint. FilledRect turns the value's share of the range into the
 * covered part, and PaintStatusImage clips the fore colour and fore image to that part.
 */
#include "uikit/CProgressUI.h"

#include "uikit/CRenderEngine.h"
#include "uikit/UIAttributes.h"

#include <QPainter>

CProgressUI::CProgressUI(QWidget* parent) : CLabelUI(parent) {
    SetTextStyle(static_cast<int>(Qt::AlignCenter));
}

void CProgressUI::SetMinValue(int min) {
    m_nMin = min;
    // Raising the minimum pulls the value up to it. For example, with min 20 and a value of 5, the
    // value becomes 20.
    m_nValue = qMax(m_nValue, m_nMin);
    update();
}

void CProgressUI::SetMaxValue(int max) {
    m_nMax = max;
    m_nValue = qMin(m_nValue, m_nMax);
    update();
}

void CProgressUI::SetValue(int value) {
    // If min is above max, min is used as the upper bound too: with min 10 and max 5, every value
    // becomes 10. With min 0 and max 100, 150 becomes 100 and -5 becomes 0.
    m_nValue = qBound(m_nMin, value, qMax(m_nMin, m_nMax));
    update();
}

void CProgressUI::SetHorizontal(bool horizontal) {
    m_bHorizontal = horizontal;
    update();
}

void CProgressUI::SetForeColor(UIColor color) {
    m_dwForeColor = color;
    update();
}

void CProgressUI::SetForeImage(const QString& image) {
    m_sForeImage = image;
    update();
}

// Each setter clamps at once, so attribute order matters. A value given before a larger max is
// clamped to the old max.
void CProgressUI::SetAttribute(const QString& name, const QString& value) {
    const QString n = name.toLower();
    UIColor color = 0;
    if (n == QLatin1String("min"))
        SetMinValue(value.toInt());
    else if (n == QLatin1String("max"))
        SetMaxValue(value.toInt());
    else if (n == QLatin1String("value"))
        SetValue(value.toInt());
    else if (n == QLatin1String("hor"))
        SetHorizontal(UIAttr::ParseBool(value));
    else if (n == QLatin1String("forecolor") && ParseColor(value, &color))
        SetForeColor(color);
    else if (n == QLatin1String("foreimage"))
        SetForeImage(value);
    else
        CLabelUI::SetAttribute(name, value);
}

QRect CProgressUI::FilledRect() const {
    const int range = m_nMax - m_nMin;
    // A zero or negative range gives an empty rect, and nothing is painted.
    if (range <= 0)
        return {};
    // Horizontal bars fill from the left, vertical ones from the bottom. For example, with min 0,
    // max 200 and value 50, a width of 120 fills 30 px. A vertical bar of height 80 fills 20 px
    // starting at y 60.
    const double part = static_cast<double>(m_nValue - m_nMin) / range;
    if (m_bHorizontal)
        return {0, 0, static_cast<int>(width() * part), height()};
    const int h = static_cast<int>(height() * part);
    return {0, height() - h, width(), h};
}

void CProgressUI::PaintStatusImage(QPainter& painter) {
    const QRect filled = FilledRect();
    if (filled.isEmpty())
        return;
    // A zero alpha byte means no fore colour. The whole control is drawn as a pill with a radius
    // of half its shorter side, so only the clipped, covered part of that pill shows.
    if (m_dwForeColor & 0xFF000000u) {
        painter.save();
        painter.setClipRect(filled);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(m_dwForeColor));
        const qreal r = qMin(width(), height()) / 2.0;
        painter.drawRoundedRect(QRectF(rect()), r, r);
        painter.restore();
    }
    if (!m_sForeImage.isEmpty()) {
        painter.save();
        painter.setClipRect(filled);
        // The image is drawn over the whole control and clipped, so the covered part shows its own
        // portion of the image rather than a squeezed copy.
        DrawImage(painter, m_sForeImage);
        painter.restore();
    }
}
