#include "ui/CCircleProgressUI.h"

#include <QPainter>

namespace {

constexpr int kRingWidth = 10;
constexpr UIColor kInnerColor = 0xFFFFFFFFu;
// QPainter angles are sixteenths of a degree, counter-clockwise from three o'clock.
constexpr int kQtDegree = 16;
constexpr int kStartBottom = -90 * kQtDegree;

void FillPie(QPainter& painter, const QRectF& rc, UIColor color, int startAngle, int spanAngle) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(CControlUI::ToQColor(color));
    painter.drawPie(rc, startAngle, spanAngle);
}

} // namespace

int CCircleProgressUI::SweepDegrees() const {
    const int range = GetMaxValue() - GetMinValue();
    if (range <= 0)
        return 0;
    // Measured from the minimum, so a range that does not start at 0 still fills in step.
    const float part = static_cast<float>(GetValue() - GetMinValue()) / static_cast<float>(range);
    return qBound(0, static_cast<int>(part * 360.0f), 360);
}

void CCircleProgressUI::PaintBkColor(QPainter& painter) {
    if ((GetBkColor() & 0xFF000000u) == 0)
        return;
    painter.save();
    FillPie(painter, QRectF(rect()), GetBkColor(), 0, 360 * kQtDegree);
    painter.restore();
}

void CCircleProgressUI::PaintStatusImage(QPainter& painter) {
    painter.save();
    // Clockwise on screen, as the ring fills.
    FillPie(painter, QRectF(rect()), GetForeColor(), kStartBottom, -SweepDegrees() * kQtDegree);
    const int inset = Scale(kRingWidth);
    const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (inner.isValid())
        FillPie(painter, inner, kInnerColor, 0, 360 * kQtDegree);
    painter.restore();
}
