#include "pages/CDeviceKeyButtonUI.h"

#include "uikit/CRenderEngine.h"

#include <QCache>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A light is its picture in one colour: the picture is drawn once per size as a
// white mask, and each colour is laid over it when painted. Caching every tinted
// colour instead thrashed as soon as a wave's hues outnumbered the cache.
struct MaskKey {
    QString image;
    QSize size;
    qreal ratio = 0;
    bool operator==(const MaskKey&) const = default;
};

size_t qHash(const MaskKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.image, key.size.width(), key.size.height(), key.ratio);
}

QCache<MaskKey, QImage>& LightMasks() {
    static QCache<MaskKey, QImage> masks(64); // one per picture and key size
    return masks;
}

// The mask's alpha times the colour's, in the colour: what tinting the picture
// with the colour (source-in) gives.
const QImage& TintedLight(const QImage& mask, DWORD colour, BYTE alpha) {
    static QImage scratch;
    // Keys of one size in one colour (a whole keyboard in the colour from the music
    // player) share their tint: it is made once for them all.
    static qint64 madeFrom = 0;
    static DWORD madeColour = 0;
    static BYTE madeAlpha = 0;
    if (madeFrom == mask.cacheKey() && madeColour == colour && madeAlpha == alpha &&
        scratch.size() == mask.size())
        return scratch;
    madeFrom = mask.cacheKey();
    madeColour = colour;
    madeAlpha = alpha;
    if (scratch.size() != mask.size())
        scratch = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(mask.devicePixelRatio());
    const QRgb tint =
        qPremultiply(qRgba(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                           static_cast<int>((colour >> 16) & 0xFF), alpha));
    const auto scale = [](QRgb c, int shift, int a) {
        return ((c >> shift & 0xFF) * a + 127) / 255;
    };
    for (int y = 0; y < mask.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(scratch.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const int a = qAlpha(in[x]);
            out[x] = static_cast<QRgb>(scale(tint, 24, a) << 24 | scale(tint, 16, a) << 16 |
                                       scale(tint, 8, a) << 8 | scale(tint, 0, a));
        }
    }
    return scratch;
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
        // The panel paints under and over this key: Qt must not skip it there.
        if (m_picture)
            setAttribute(Qt::WA_OpaquePaintEvent, false);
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
    if (m_picture)
        m_picture->KeyChanged(geometry());
    else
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
    PaintLight(painter, devicePixelRatioF());
    PaintMarks(painter);
}

void CDeviceKeyButtonUI::PaintLight(QPainter& painter, qreal ratio) {
    if (!m_bLightOn || m_sLightImage.isEmpty() || size().isEmpty())
        return;
    const MaskKey key{m_sLightImage, size(), ratio};
    QImage* mask = LightMasks().object(key);
    if (!mask) {
        mask = new QImage(size() * key.ratio, QImage::Format_ARGB32_Premultiplied);
        mask->setDevicePixelRatio(key.ratio);
        mask->fill(Qt::transparent);
        QPainter p(mask);
        CRenderEngine::DrawImageString(p, GetManager(), rect(), rect(), m_sLightImage, {}, 0xFFFFFF,
                                       255, true);
        p.end();
        LightMasks().insert(key, mask);
    }
    painter.drawImage(0, 0, TintedLight(*mask, m_dwLightColor, m_lightAlpha));
}

void CDeviceKeyButtonUI::PaintMarks(QPainter& painter) {
    if (!m_bKeyUnsetHidden && !m_sKeyUnsetImage.isEmpty())
        DrawImage(painter, m_sKeyUnsetImage);
    if (!m_bKeySetHidden && !m_sKeySetImage.isEmpty())
        DrawImage(painter, m_sKeySetImage);
}

CDeviceKeyButtonUI::LayerKey CDeviceKeyButtonUI::CurrentLayerKey(qreal ratio) const {
    LayerKey key;
    key.size = size();
    key.ratio = ratio;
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

QPixmap CDeviceKeyButtonUI::RenderLayer(bool over, qreal ratio) {
    QPixmap layer(size() * ratio);
    layer.setDevicePixelRatio(ratio);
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

bool CDeviceKeyButtonUI::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        m_picture = dynamic_cast<IKeyPicture*>(parentWidget());
        if (m_picture)
            setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    return CButtonUI::event(event);
}

void CDeviceKeyButtonUI::paintEvent(QPaintEvent* event) {
    // A hundred keys painted in one pass of their panel cost far less than a hundred
    // paint passes, which matters while a lighting effect changes them all.
    if (m_picture)
        return;
    CButtonUI::paintEvent(event);
}

void CDeviceKeyButtonUI::DoPaint(QPainter& painter, const QRect& rcPaint) {
    (void)rcPaint;
    PaintKey(painter, devicePixelRatioF());
}

void CDeviceKeyButtonUI::PaintKey(QPainter& painter, qreal ratio) {
    if (size().isEmpty())
        return;
    const LayerKey key = CurrentLayerKey(ratio);
    if (m_under.isNull() || !(key == m_layerKey)) {
        m_layerKey = key;
        m_under = RenderLayer(false, ratio);
        m_over = RenderLayer(true, ratio);
    }
    painter.drawPixmap(0, 0, m_under);
    PaintLight(painter, ratio);
    painter.drawPixmap(0, 0, m_over);
}
