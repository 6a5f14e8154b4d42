#include "pages/CShootPatternUI.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr QRgb kLine = 0xFF5F6675;
constexpr QRgb kDot = 0xFFE0283E;
constexpr QRgb kSelected = 0xFFFFFFFF;
constexpr int kMargin = 14;
constexpr qreal kDotRadius = 3.0;

} // namespace

void CShootPatternUI::SetShots(const QList<FireKeyShot>& shots) {
    m_shots = shots;
    update();
}

void CShootPatternUI::SetSelectedShot(int shot) {
    m_selected = shot;
    update();
}

QList<QPoint> CShootPatternUI::Path(const QList<FireKeyShot>& shots) {
    QList<QPoint> points;
    QPoint at;
    for (const FireKeyShot& s : shots) {
        at += QPoint(s.left ? -s.x : s.x, s.up ? -s.y : s.y);
        points.append(at);
    }
    return points;
}

void CShootPatternUI::PaintStatusImage(QPainter& painter) {
    CControlUI::PaintStatusImage(painter);
    const QList<QPoint> points = Path(m_shots);
    if (points.isEmpty())
        return;
    // The pointer's way, scaled into the control with the first shot at the top.
    QRect bounds(QPoint(0, 0), QSize(1, 1));
    for (const QPoint& p : points)
        bounds = bounds.united(QRect(p, QSize(1, 1)));
    const QRectF room = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const qreal scale = std::min(room.width() / std::max(1, bounds.width()),
                                 room.height() / std::max(1, bounds.height()));
    const QPointF origin(room.center().x() - bounds.center().x() * scale,
                         room.top() - bounds.top() * scale);
    auto place = [&](QPoint p) { return origin + QPointF(p) * scale; };

    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath line(place(QPoint()));
    for (const QPoint& p : points)
        line.lineTo(place(p));
    painter.setPen(QPen(QColor::fromRgba(kLine), 1.5));
    painter.drawPath(line);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < points.size(); ++i) {
        const bool selected = i == m_selected;
        painter.setBrush(QColor::fromRgba(selected ? kSelected : kDot));
        painter.drawEllipse(place(points[i]), selected ? kDotRadius * 1.8 : kDotRadius,
                            selected ? kDotRadius * 1.8 : kDotRadius);
    }
}
