#include "pages/CDeviceKeyButtonUI.h"

#include "uikit/CRenderEngine.h"

#include <QMouseEvent>
#include <QPainter>

CDeviceKeyButtonUI::CDeviceKeyButtonUI(QWidget* parent) : CButtonUI(parent) {}

void CDeviceKeyButtonUI::SetAttribute(const QString& name, const QString& value) {
    const QString key = name.toLower();
    if (key == QLatin1String("lightimage")) {
        SetLightImage(value);
    } else if (key == QLatin1String("keysetimage")) {
        SetKeySetImage(value);
    } else if (key == QLatin1String("keyunsetimage")) {
        SetKeyUnsetImage(value);
    } else if (key == QLatin1String("gmnametextcolor")) {
        // Older skins still carry it; nothing draws that text any more.
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

void CDeviceKeyButtonUI::SetLightImage(const QString& image) {
    m_sLightImage = image;
    update();
}

void CDeviceKeyButtonUI::SetKeySetImage(const QString& image) {
    m_sKeySetImage = image;
    update();
}

void CDeviceKeyButtonUI::SetKeyUnsetImage(const QString& image) {
    m_sKeyUnsetImage = image;
    update();
}

void CDeviceKeyButtonUI::SetLight(DWORD color, BYTE alpha, bool on) {
    // The light timers repaint every few milliseconds; only a change needs drawing.
    if (m_dwLightColor == color && m_lightAlpha == alpha && m_bLightOn == on)
        return;
    m_dwLightColor = color;
    m_lightAlpha = alpha;
    m_bLightOn = on;
    update();
}

void CDeviceKeyButtonUI::SetKeySetMarkHidden(bool hidden) {
    if (m_bKeySetHidden == hidden)
        return;
    m_bKeySetHidden = hidden;
    update();
}

void CDeviceKeyButtonUI::SetKeyUnsetMarkHidden(bool hidden) {
    if (m_bKeyUnsetHidden == hidden)
        return;
    m_bKeyUnsetHidden = hidden;
    update();
}

void CDeviceKeyButtonUI::SetThirdMark(bool flag) {
    if (m_bThirdMark == flag)
        return;
    m_bThirdMark = flag;
    update();
}

void CDeviceKeyButtonUI::SetMark(Mark mark) {
    SetKeySetMarkHidden(mark != Mark::Modified);
    SetKeyUnsetMarkHidden(true);
    SetThirdMark(mark == Mark::Selected);
}

CDeviceKeyButtonUI::Mark CDeviceKeyButtonUI::GetMark() const {
    if (m_bThirdMark)
        return Mark::Selected;
    return m_bKeySetHidden ? Mark::Normal : Mark::Modified;
}

void CDeviceKeyButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !IsEnabled() ||
        !rect().contains(event->position().toPoint())) {
        CButtonUI::mouseDoubleClickEvent(event);
        return;
    }
    // Pushed like a press, so the release that follows still counts as a click.
    SetPushed(true);
    update();
    SendNotify(DUI_MSGTYPE_DBCLICK);
}

void CDeviceKeyButtonUI::PaintStatusImage(QPainter& painter) {
    CButtonUI::PaintStatusImage(painter);
    if (m_bLightOn && !m_sLightImage.isEmpty())
        CRenderEngine::DrawImageString(painter, GetManager(), rect(), rect(), m_sLightImage, {},
                                       m_dwLightColor, m_lightAlpha, m_bLightOn);
    if (!m_bKeyUnsetHidden && !m_sKeyUnsetImage.isEmpty())
        DrawImage(painter, m_sKeyUnsetImage);
    if (!m_bKeySetHidden && !m_sKeySetImage.isEmpty())
        DrawImage(painter, m_sKeySetImage);
}
