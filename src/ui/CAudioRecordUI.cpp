#include "ui/CAudioRecordUI.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int kFirstRamp = 256;
} // namespace

CAudioRecordUI::CAudioRecordUI(QWidget* parent) : CLabelUI(parent) {
    // A ramp over the first entries shows the graph works before any music arrives.
    for (int i = 0; i < kFirstRamp; ++i)
        m_values[static_cast<size_t>(i)] = i;
}

int CAudioRecordUI::GetValue(int index) const {
    if (index < 0 || index >= kValueCount)
        return 0;
    return m_values[static_cast<size_t>(index)];
}

void CAudioRecordUI::SetValue(int index, int value) {
    if (index < 0 || index >= kValueCount)
        return;
    m_values[static_cast<size_t>(index)] = value;
    update();
}

void CAudioRecordUI::PaintBkColor(QPainter& painter) {
    const QRect rc = rect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rc, Qt::white);
    const qint64 h = rc.height();
    // The bottom row stays free: a bar ends one pixel above the bottom edge.
    const int last = rc.bottom() - 1;
    for (int i = 0; i < kValueCount && 2 * i < rc.width(); ++i) {
        const qint64 rise = static_cast<qint64>(m_values[static_cast<size_t>(i)]) * h / kFullScale;
        const int top =
            static_cast<int>(std::clamp<qint64>(rc.top() + h - rise, rc.top(), rc.bottom() + 1));
        if (top <= last)
            painter.fillRect(QRect(QPoint(rc.left() + 2 * i, top), QPoint(rc.left() + 2 * i, last)),
                             Qt::black);
    }
    painter.restore();
}
