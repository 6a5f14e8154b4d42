#include "pages/CSelectPanelUI.h"

#include "pages/CDeviceKeyButtonUI.h"
#include "uikit/CPaintManagerUI.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace {
const QString kKeyButtonClass = QStringLiteral("DeviceKeyButton");
const QString kSelectEnd = QStringLiteral("click_select_end");
} // namespace

CSelectPanelUI::CSelectPanelUI(QWidget* parent) : CVerticalLayoutUI(parent) {
    // The panel paints all of itself, what is behind it included (kept in its
    // background), so a frame of the preview repaints the changed lights and nothing
    // under them.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSelectPanelUI::KeyChanged(const QRect& keyRect) {
    if (m_holding) {
        // Kept as a few rectangles (a key changed in several stream frames once): the
        // region is made once, when they are let go.
        m_heldAround |= keyRect;
        const auto kept = m_held.begin() + std::min(m_heldKeys, kRegionKeys);
        if (m_heldKeys <= kRegionKeys && std::find(m_held.begin(), kept, keyRect) == kept) {
            if (m_heldKeys < kRegionKeys)
                m_held[m_heldKeys] = keyRect;
            ++m_heldKeys; // one past: the rectangle around them all
        }
        m_heldAny = true;
        return;
    }
    // Qt gathers what changed before the next paint into one region. A few lights are
    // painted as the region they cover; past that (a wave over a keyboard) as the
    // rectangle around them all, whose region Qt walks far faster past a hundred keys.
    m_changedAround |= keyRect;
    const QRect changed = ++m_changedKeys <= kRegionKeys ? keyRect : m_changedAround;
    Requested(changed);
    update(changed);
}

void CSelectPanelUI::HoldChanges(bool hold) {
    m_holding = hold;
    if (!hold)
        FlushChanges();
}

void CSelectPanelUI::FlushChanges() {
    if (!m_heldAny)
        return;
    if (m_heldKeys <= kRegionKeys) {
        QRegion region;
        for (int i = 0; i < m_heldKeys; ++i)
            region += m_held[i];
        Requested(region);
        update(region);
    } else {
        Requested(m_heldAround);
        update(m_heldAround);
    }
    m_heldKeys = 0;
    m_heldAny = false;
    m_heldAround = QRect();
}

void CSelectPanelUI::SetAttribute(const QString& name, const QString& value) {
    CVerticalLayoutUI::SetAttribute(name, value);
    ++m_generation;
}

const QPixmap& CSelectPanelUI::Background(qreal ratio) {
    // The panel's own picture is drawn once and kept: an animated effect repaints the
    // lights thirty times a second, and each paint blits only the rectangles that
    // changed, small enough that Qt keeps the blit on this thread.
    const BackgroundKey key{size(),
                            ratio,
                            m_generation,
                            isEnabled(),
                            GetBkImage(),
                            GetBkColor(),
                            CPaintManagerUI::GetResourcePath()};
    if (m_background.isNull() || m_behindChanged || !(key == m_backgroundKey)) {
        m_backgroundKey = key;
        m_behindChanged = false;
        if (m_background.size() != size() * ratio)
            m_background = QPixmap(size() * ratio);
        m_background.setDevicePixelRatio(ratio);
        m_background.fill(Qt::black);
        QPainter painter(&m_background);
        PaintBehind(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(GetPaintFont());
        CVerticalLayoutUI::DoPaint(painter, rect());
    }
    return m_background;
}

void CSelectPanelUI::PaintBehind(QPainter& painter) {
    std::vector<QWidget*> behind;
    for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        behind.push_back(w);
    // Each ancestor's own painting (its background, a skin picture) over the one before,
    // as the window paints them; their other children are not behind the picture.
    for (auto it = behind.rbegin(); it != behind.rend(); ++it) {
        QWidget* w = *it;
        w->render(&painter, QPoint(), QRegion(QRect(mapTo(w, QPoint(0, 0)), size())),
                  QWidget::DrawWindowBackground);
    }
}

void CSelectPanelUI::paintEvent(QPaintEvent* event) {
    const QRegion& region = event->region();
    if (!(region - m_requested).isEmpty())
        m_behindChanged = true;
    m_requested = QRegion();
    m_changedKeys = 0;
    m_changedAround = QRect();
    if (size().isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QPixmap& under = Background(ratio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(GetPaintFont());
    // In bands of a few lines: a larger blit Qt would hand to its thread pool, waking
    // its threads on every frame.
    for (const QRect& rect : region) {
        for (int top = rect.top(); top <= rect.bottom(); top += kBlitLines) {
            const QRect band(rect.left(), top, rect.width(),
                             std::min(kBlitLines, rect.bottom() + 1 - top));
            painter.drawPixmap(
                band, under,
                QRect((QPointF(band.topLeft()) * ratio).toPoint(), band.size() * ratio));
        }
    }
    GatherKeys(region);
    painter.setClipRegion(region);
    PaintKeys(painter, region.boundingRect());
}

void CSelectPanelUI::GatherKeys(const QRegion& region) {
    m_paintKeys.clear();
    for (QObject* child : children()) {
        auto* key = qobject_cast<CDeviceKeyButtonUI*>(child);
        if (key && key->IsPaintedByPanel() && !key->isHidden() &&
            region.intersects(key->geometry()))
            m_paintKeys.push_back(key);
    }
}

void CSelectPanelUI::PaintKeys(QPainter& painter, const QRect& rcPaint) {
    const qreal ratio = devicePixelRatioF();
    for (CDeviceKeyButtonUI* key : m_paintKeys) {
        if (!key->geometry().intersects(rcPaint))
            continue;
        painter.save();
        painter.translate(key->geometry().topLeft());
        key->PaintKey(painter, ratio);
        painter.restore();
    }
}

void CSelectPanelUI::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !IsEnabled()) {
        CVerticalLayoutUI::mousePressEvent(event);
        return;
    }
    m_bArmed = true;
    m_ptStart = event->position().toPoint();
    event->accept();
}

void CSelectPanelUI::mouseMoveEvent(QMouseEvent* event) {
    if (m_bArmed)
        m_bDragging = true;
    if (!m_bDragging) {
        CVerticalLayoutUI::mouseMoveEvent(event);
        return;
    }
    m_ptCurrent = event->position().toPoint();
    m_rcSelect =
        QRect(QPoint(qMin(m_ptStart.x(), m_ptCurrent.x()), qMin(m_ptStart.y(), m_ptCurrent.y())),
              QPoint(qMax(m_ptStart.x(), m_ptCurrent.x()), qMax(m_ptStart.y(), m_ptCurrent.y())));
    NeedUpdate();
    event->accept();
}

void CSelectPanelUI::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        CVerticalLayoutUI::mouseReleaseEvent(event);
        return;
    }
    m_bArmed = false;
    event->accept();
    if (!m_bDragging)
        return;
    m_bDragging = false;
    m_ptStart = m_ptCurrent;
    ApplySelection();
    NeedUpdate();
    SendNotify(kSelectEnd);
}

void CSelectPanelUI::ApplySelection() {
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = GetItemAt(i);
        // Exact class name: look-alike controls of other skins stay out of the selection.
        if (!item || item->GetClass() != kKeyButtonClass)
            continue;
        auto* key = dynamic_cast<CDeviceKeyButtonUI*>(item);
        if (!key)
            continue;
        // A hidden key keeps its last place; it must not join the selection from there.
        key->SetInSelection(key->IsVisible() && key->geometry().intersects(m_rcSelect));
    }
}
