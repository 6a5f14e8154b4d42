#include "pages/CSelectPanelUI.h"

#include "pages/CDeviceKeyButtonUI.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QString kKeyButtonClass = QStringLiteral("DeviceKeyButton");
const QString kSelectEnd = QStringLiteral("click_select_end");
} // namespace

void CSelectPanelUI::KeyChanged(const QRect& keyRect) {
    m_changedKeys |= keyRect;
    update(m_changedKeys);
}

void CSelectPanelUI::paintEvent(QPaintEvent* event) {
    m_changedKeys = QRect();
    CVerticalLayoutUI::paintEvent(event);
}

void CSelectPanelUI::DoPaint(QPainter& painter, const QRect& rcPaint) {
    CVerticalLayoutUI::DoPaint(painter, rcPaint);
    const qreal ratio = devicePixelRatioF();
    for (QObject* child : children()) {
        auto* key = qobject_cast<CDeviceKeyButtonUI*>(child);
        if (!key || !key->IsPaintedByPanel() || key->isHidden() ||
            !key->geometry().intersects(rcPaint))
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
