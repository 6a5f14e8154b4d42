#include "pages/CDeviceKeyButtonUI.h"

#include "uikit/CRenderEngine.h"

#include <QCache>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Lit spots of one picture mostly share a few colours at a time (a wave repeats its
// hues), so their tinted light pictures are shared between spots.
struct LightKey {
    QString image;
    DWORD colour = 0;
    BYTE alpha = 0;
    QSize size;
    qreal ratio = 0;
    bool operator==(const LightKey&) const = default;
};

size_t qHash(const LightKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.image, key.colour, key.alpha, key.size.width(), key.size.height(),
                      key.ratio);
}

QCache<LightKey, QPixmap>& LightPictures() {
    static QCache<LightKey, QPixmap> pictures(1024); // entries of a few hundred bytes
    return pictures;
}

} // namespace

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
    ++m_generation;
}

void CDeviceKeyButtonUI::SetLightImage(const QString& image) {
    m_sLightImage = image;
    ++m_generation;
    update();
}

void CDeviceKeyButtonUI::SetKeySetImage(const QString& image) {
    m_sKeySetImage = image;
    ++m_generation;
    update();
}

void CDeviceKeyButtonUI::SetKeyUnsetImage(const QString& image) {
    m_sKeyUnsetImage = image;
    ++m_generation;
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
    PaintLight(painter);
    PaintMarks(painter);
}

void CDeviceKeyButtonUI::PaintLight(QPainter& painter) {
    if (!m_bLightOn || m_sLightImage.isEmpty() || size().isEmpty())
        return;
    const LightKey key{m_sLightImage, m_dwLightColor, m_lightAlpha, size(), devicePixelRatioF()};
    QPixmap* picture = LightPictures().object(key);
    if (!picture) {
        picture = new QPixmap(size() * key.ratio);
        picture->setDevicePixelRatio(key.ratio);
        picture->fill(Qt::transparent);
        QPainter p(picture);
        CRenderEngine::DrawImageString(p, GetManager(), rect(), rect(), m_sLightImage, {},
                                       m_dwLightColor, m_lightAlpha, true);
        p.end();
        LightPictures().insert(key, picture);
    }
    painter.drawPixmap(0, 0, *picture);
}

void CDeviceKeyButtonUI::PaintMarks(QPainter& painter) {
    if (!m_bKeyUnsetHidden && !m_sKeyUnsetImage.isEmpty())
        DrawImage(painter, m_sKeyUnsetImage);
    if (!m_bKeySetHidden && !m_sKeySetImage.isEmpty())
        DrawImage(painter, m_sKeySetImage);
}

CDeviceKeyButtonUI::LayerKey CDeviceKeyButtonUI::CurrentLayerKey() const {
    LayerKey key;
    key.size = size();
    key.ratio = devicePixelRatioF();
    key.hot = IsHot();
    key.pushed = IsPushed();
    key.selected = IsSelected();
    key.enabled = isEnabled();
    key.setHidden = m_bKeySetHidden;
    key.unsetHidden = m_bKeyUnsetHidden;
    key.bk = GetBkColor();
    key.border = GetBorderColor();
    key.text = PaintTextColor();
    key.font = GetPaintFont();
    key.label = GetText();
    key.generation = m_generation;
    return key;
}

QPixmap CDeviceKeyButtonUI::RenderLayer(bool over) {
    QPixmap layer(size() * devicePixelRatioF());
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(GetPaintFont());
    if (over) {
        PaintMarks(painter);
        PaintText(painter);
        PaintBorder(painter);
    } else {
        PaintStyle(painter);
        PaintBkColor(painter);
        PaintBkImage(painter);
        CButtonUI::PaintStatusImage(painter);
    }
    return layer;
}

void CDeviceKeyButtonUI::DoPaint(QPainter& painter, const QRect& rcPaint) {
    (void)rcPaint;
    if (size().isEmpty())
        return;
    const LayerKey key = CurrentLayerKey();
    if (m_under.isNull() || !(key == m_layerKey)) {
        m_layerKey = key;
        m_under = RenderLayer(false);
        m_over = RenderLayer(true);
    }
    painter.drawPixmap(0, 0, m_under);
    PaintLight(painter);
    painter.drawPixmap(0, 0, m_over);
}
