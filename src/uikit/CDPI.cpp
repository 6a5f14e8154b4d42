#include "uikit/CDPI.h"

#include <array>

namespace {
constexpr std::array<int, 7> kSupportedDPI = {48, 72, 96, 120, 144, 168, 192};
}

bool CDPI::IsSupportedDPI(int dpi) {
    for (int v : kSupportedDPI) {
        if (v == dpi)
            return true;
    }
    return false;
}

bool CDPI::SetScale(int dpi) {
    if (!IsSupportedDPI(dpi))
        return false;
    m_dpi = dpi;
    return true;
}

int CDPI::Scale(int value) const {
    return value * m_dpi / kDefaultDPI;
}

QSize CDPI::Scale(QSize size) const {
    return {Scale(size.width()), Scale(size.height())};
}

QPoint CDPI::Scale(QPoint point) const {
    return {Scale(point.x()), Scale(point.y())};
}

QRect CDPI::Scale(const QRect& rect) const {
    return {Scale(rect.topLeft()), Scale(rect.size())};
}

QMargins CDPI::Scale(const QMargins& margins) const {
    return {Scale(margins.left()), Scale(margins.top()), Scale(margins.right()),
            Scale(margins.bottom())};
}
