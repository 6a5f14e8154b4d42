/*
 * Draws colours, frames, lines, plain and HTML text, and the skin's image strings for controls. An
 * image string is parsed once into a TDrawInfo, cached per thread. DrawImage then finds its file
 * through CResourceManager and decodes it through CPaintManagerUI. It draws the picture as it is,
 * nine-sliced, tiled, or from a copy prepared at the drawn size. Prepared copies live in one
 * PreparedPixmaps cache keyed by file path, source rectangle, drawn size, device ratio and mask,
 * so a plain picture already kept at its size is drawn without decoding its file again.
 * DrawImageString adds tinting, which paints a prepared copy's shape in one colour.
 */
#include "uikit/CRenderEngine.h"

#include "uikit/CControlUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/UIAttributes.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

QColor ToColor(DWORD argb) {
    return CControlUI::ToQColor(argb);
}

// Without a paint manager the painter's current font is used and the font index is ignored.
QFont FontOf(CPaintManagerUI* manager, int font, const QPainter& p) {
    return manager ? manager->GetFont(font) : p.font();
}

// Keys arrive lowercased from ApplyImageString. Any key not listed here, restype and hsl among
// them, is ignored and leaves info unchanged.
void ApplyImageKey(TDrawInfo& info, const QString& key, const QString& value) {
    if (key == QLatin1String("file") || key == QLatin1String("res")) {
        info.sImageName = value;
    } else if (key == QLatin1String("dest")) {
        info.rcDest = UIAttr::ParseRect(value);
    } else if (key == QLatin1String("source")) {
        info.rcSource = UIAttr::ParseRect(value);
    } else if (key == QLatin1String("corner")) {
        info.rcCorner = UIAttr::ParseMargins(value);
    } else if (key == QLatin1String("mask")) {
        // The mask is a hex RGB with or without '#': '#FF00FF' gives 0xFF00FF. Text that does not
        // parse gives 0 but still turns masking on.
        QString v = value;
        v.remove(QLatin1Char('#'));
        info.dwMask = v.toUInt(nullptr, 16);
        info.bHasMask = true;
    } else if (key == QLatin1String("fade")) {
        // Clamped, so fade='300' draws fully opaque and a negative value fully transparent.
        info.uFade = qBound(0, value.toInt(), 255);
    } else if (key == QLatin1String("hole")) {
        info.bHole = UIAttr::ParseBool(value);
    } else if (key == QLatin1String("xtiled")) {
        info.bTiledX = UIAttr::ParseBool(value);
    } else if (key == QLatin1String("ytiled")) {
        info.bTiledY = UIAttr::ParseBool(value);
    }
}

void ApplyImageString(TDrawInfo& info, const QString& text) {
    const auto pairs = UIAttr::ParseAttributeList(text);
    // A string with no key='value' pairs is taken as a bare file or resource name, trimmed. An
    // all-blank string leaves the name unchanged.
    if (pairs.isEmpty()) {
        if (!text.trimmed().isEmpty())
            info.sImageName = text.trimmed();
        return;
    }
    for (const auto& [key, value] : pairs)
        ApplyImageKey(info, key.toLower(), value);
}

// Makes every pixel whose RGB equals the mask's RGB fully transparent, whatever that pixel's
// alpha. The mask's own top byte is ignored. Without a mask the pixmap is returned as given.
QPixmap Masked(const QPixmap& pixmap, const TDrawInfo& info) {
    if (!info.bHasMask)
        return pixmap;
    // Converted to 32-bit ARGB so each scan line can be read as QRgb values.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb mask = info.dwMask & 0x00FFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0x00FFFFFFu) == mask)
                line[x] = 0;
        }
    }
    return QPixmap::fromImage(image);
}

// Into one image kept from call to call: a light's tint changes on every frame.
const QImage& Tinted(const QPixmap& pixmap, DWORD colorref, BYTE alpha) {
    // The returned reference holds only until the next call, which repaints the same image. The
    // image is reallocated only when the picture's size changes.
    static QImage out;
    const QSize size = pixmap.size();
    if (out.size() != size)
        out = QImage(size, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(pixmap.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, pixmap);
    // SourceIn keeps the picture's alpha and replaces its colours with the fill, so only its shape
    // shows in the tint.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // colorref keeps red in the low byte: 0x0000FF gives red 255, green 0, blue 0.
    const QColor color(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                       static_cast<int>((colorref >> 16) & 0xFF), alpha);
    p.fillRect(out.rect(), color);
    return out;
}

// Pictures drawn at another size than their file's (or masked) are made once per
// size and kept: scaling on every paint costs far more than the blit, and Qt hands
// large scalings to its thread pool, waking threads on each frame of an animated
// picture. A few dozen pictures are on screen at a time.
class PreparedPixmaps {
public:
    // Eviction starts when either limit is passed: more than 64 copies, or more than 16 MiB in
    // total as counted by BytesOf.
    static constexpr std::size_t kEntries = 64;
    static constexpr qint64 kBytes = 16 * 1024 * 1024;

    // Keyed by the picture's file, not its decoded copy: a large picture kept at the
    // size it is drawn lets its decoded original go.
    struct Key {
        QString path;
        QRect src; // as the skin gives it; empty for the whole picture
        QSize size;
        qreal ratio;
        bool masked;
        DWORD mask;
        bool operator==(const Key&) const = default;
    };

    // The mask colour counts only when a mask is on, so two unmasked draws with different leftover
    // dwMask values share one copy.
    static Key KeyOf(const QString& path, const TDrawInfo& info, QSize size, qreal ratio) {
        return Key{path,  info.rcSource, size,
                   ratio, info.bHasMask, info.bHasMask ? info.dwMask : 0};
    }

    // A linear search over at most kEntries copies. A hit marks the entry as the most recently
    // used.
    const QPixmap* Find(const Key& key) {
        for (Entry& entry : m_entries) {
            if (entry.key == key) {
                entry.used = ++m_clock;
                return &entry.pixmap;
            }
        }
        return nullptr;
    }

    // src is the rectangle actually cut from pixmap, while key.src keeps the skin's possibly empty
    // one. The copy is cut, masked, then scaled to the drawn size in device pixels: 100x50 at
    // ratio 2 becomes a 200x100 pixmap, and its device ratio of 2 makes it paint over 100x50
    // again.
    QPixmap Get(const Key& key, const QPixmap& pixmap, const QRect& src, const TDrawInfo& info) {
        if (const QPixmap* found = Find(key))
            return *found;
        QPixmap made =
            Masked(pixmap.copy(src), info)
                .scaled(key.size * key.ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        made.setDevicePixelRatio(key.ratio);
        m_entries.push_back(Entry{key, made, ++m_clock});
        m_bytes += BytesOf(made);
        // Drops the least recently used copies until both limits hold, but never the last one. A
        // single copy larger than kBytes is therefore still kept and returned.
        while (m_entries.size() > 1 && (m_entries.size() > kEntries || m_bytes > kBytes)) {
            const auto oldest =
                std::min_element(m_entries.begin(), m_entries.end(),
                                 [](const Entry& a, const Entry& b) { return a.used < b.used; });
            m_bytes -= BytesOf(oldest->pixmap);
            m_entries.erase(oldest);
        }
        return made;
    }

    // A size estimate from the pixmap's depth, at least one byte per pixel.
    static qint64 BytesOf(const QPixmap& pixmap) {
        return qint64(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth() / 8);
    }

private:
    struct Entry {
        Key key;
        QPixmap pixmap;
        quint64 used;
    };
    std::vector<Entry> m_entries;
    qint64 m_bytes = 0;
    quint64 m_clock = 0;
};

// One cache for the whole program, made on first use.
PreparedPixmaps& Prepared() {
    static PreparedPixmaps pixmaps;
    return pixmaps;
}

// The picture as it is drawn into dest: 1:1 when it needs no scaling or mask.
// Small pictures drawn at another size are kept at that size (what repaints often
// over a device picture). A large picture is kept only when drawn smaller than it is
// (a window background from a larger file): the kept copy then takes the place of the
// decoded original, which is let go. Large pictures drawn larger are drawn as they are.
constexpr int kLargestPreparedArea = 200 * 200;

// Masked pictures are always prepared. Otherwise a picture whose source, in device pixels, matches
// the drawn size and lies within the pixmap is drawn 1:1: a dest of 100x50 at ratio 2 with a
// 200x100 source at ratio 1 needs nothing. A dest of at most 200x200 logical pixels is always
// prepared. A larger one is prepared only when drawn no larger than its source: 800x600 at ratio 2
// (1600x1200) from a 1000x800 source is not.
bool NeedsPreparing(const QPixmap& pixmap, const QRect& src, const QRect& dest, qreal ratio,
                    const TDrawInfo& info) {
    if (info.bHasMask)
        return true;
    const QSize drawn = dest.size() * ratio;
    const QSize from = src.size() * pixmap.devicePixelRatio();
    if (from == drawn && src == src.intersected(pixmap.rect()))
        return false;
    if (dest.width() * dest.height() <= kLargestPreparedArea)
        return true;
    return qint64(drawn.width()) * drawn.height() <= qint64(from.width()) * from.height();
}

// Measured in the pixmap's own pixels against the same 200x200 area.
bool IsLarge(const QPixmap& pixmap) {
    return pixmap.width() * pixmap.height() > kLargestPreparedArea;
}

// Nine-slice drawing: corners keep their size, edges and centre stretch.
void DrawCorners(QPainter& p, const QRect& dest, const QPixmap& pix, const QRect& src,
                 const QMargins& c, bool hole) {
    // Four cut lines per axis, for source and destination alike. A source 30 wide with corners of
    // 10 gives 0, 10, 20, 30, and a dest 100 wide gives 0, 10, 90, 100, so the middle column of 10
    // source pixels stretches to 80.
    const int sx[4] = {src.left(), src.left() + c.left(), src.right() + 1 - c.right(),
                       src.right() + 1};
    const int sy[4] = {src.top(), src.top() + c.top(), src.bottom() + 1 - c.bottom(),
                       src.bottom() + 1};
    const int dx[4] = {dest.left(), dest.left() + c.left(), dest.right() + 1 - c.right(),
                       dest.right() + 1};
    const int dy[4] = {dest.top(), dest.top() + c.top(), dest.bottom() + 1 - c.bottom(),
                       dest.bottom() + 1};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // hole leaves the centre cell undrawn, so only the frame is painted.
            if (hole && row == 1 && col == 1)
                continue;
            const QRect d(QPoint(dx[col], dy[row]), QPoint(dx[col + 1] - 1, dy[row + 1] - 1));
            const QRect s(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
            // Cells that come out inverted are skipped, as when the corners are wider than the
            // rectangle.
            if (d.isValid() && s.isValid())
                p.drawPixmap(d, pix, s);
        }
    }
}

} // namespace

TDrawInfo CRenderEngine::ParseImageString(const QString& image, const QString& modify) {
    // Controls repaint with the same few skin strings over and over (an animated
    // picture thirty times a second): each is parsed once.
    thread_local QHash<QString, TDrawInfo> parsed;
    constexpr qsizetype kParsedStrings = 512;
    // Only strings without a modify part are cached. Modify keys are applied over the image's own,
    // so the same image with another modify is parsed again.
    if (modify.isEmpty()) {
        const auto found = parsed.constFind(image);
        if (found != parsed.cend())
            return *found;
    }
    TDrawInfo info;
    ApplyImageString(info, image);
    if (!modify.isEmpty())
        ApplyImageString(info, modify);
    if (modify.isEmpty()) {
        // When full, the cache is emptied at once rather than trimmed. Being thread_local, it is
        // kept separately by each thread.
        if (parsed.size() >= kParsedStrings)
            parsed.clear();
        parsed.insert(image, info);
    }
    return info;
}

void CRenderEngine::DrawColor(QPainter& p, const QRect& rc, DWORD color) {
    // Only colours with a nonzero alpha byte are filled: 0x00FF0000 draws nothing.
    if (color & 0xFF000000u)
        p.fillRect(rc, ToColor(color));
}

void CRenderEngine::DrawRect(QPainter& p, const QRect& rc, int size, DWORD color) {
    p.save();
    p.setPen(QPen(ToColor(color), size));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so insetting by half its width keeps the stroke inside rc:
    // size 2 moves each edge in by 1.
    const qreal half = size / 2.0;
    p.drawRect(QRectF(rc).adjusted(half, half, -half, -half));
    p.restore();
}

void CRenderEngine::DrawRoundRect(QPainter& p, const QRect& rc, int size, int width, int height,
                                  DWORD color) {
    p.save();
    p.setPen(QPen(ToColor(color), size));
    p.setBrush(Qt::NoBrush);
    const qreal half = size / 2.0;
    p.drawRoundedRect(QRectF(rc).adjusted(half, half, -half, -half), width, height);
    p.restore();
}

void CRenderEngine::DrawLine(QPainter& p, QPoint from, QPoint to, int size, DWORD color) {
    p.save();
    p.setPen(QPen(ToColor(color), size));
    p.drawLine(from, to);
    p.restore();
}

void CRenderEngine::DrawTextW(QPainter& p, CPaintManagerUI* manager, const QRect& rc,
                              const QString& text, DWORD color, int font, int style) {
    if (text.isEmpty() || rc.isEmpty())
        return;
    p.save();
    p.setFont(FontOf(manager, font, p));
    p.setPen(ToColor(color));
    // Wrapped text is drawn as given. Otherwise it is forced onto one line and cut with an
    // ellipsis at rc's width in the chosen font.
    if (style & Qt::TextWordWrap) {
        p.drawText(rc, style, text);
    } else {
        const QString elided = p.fontMetrics().elidedText(text, Qt::ElideRight, rc.width());
        p.drawText(rc, style | Qt::TextSingleLine, elided);
    }
    p.restore();
}

void CRenderEngine::DrawHtmlText(QPainter& p, CPaintManagerUI* manager, const QRect& rc,
                                 const QString& html, DWORD color, int font, int style) {
    if (html.isEmpty() || rc.isEmpty())
        return;
    QTextDocument doc;
    doc.setDefaultFont(FontOf(manager, font, p));
    // The default style sheet is set before the HTML so that it applies to it. The colour is also
    // given to the palette at drawing time.
    doc.setDefaultStyleSheet(QStringLiteral("body { color: %1; }").arg(ToColor(color).name()));
    doc.setHtml(QStringLiteral("<body>%1</body>").arg(html));
    doc.setTextWidth(rc.width());
    // The height is measured after the width is set, so wrapping is counted. AlignVCenter or
    // AlignBottom move the layout within rc, and text taller than rc is clipped to it.
    const qreal h = doc.size().height();
    qreal top = rc.top();
    if (style & Qt::AlignVCenter)
        top += (rc.height() - h) / 2;
    else if (style & Qt::AlignBottom)
        top += rc.height() - h;
    p.save();
    p.setClipRect(rc);
    p.translate(rc.left(), top);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, ToColor(color));
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
}

bool CRenderEngine::DrawImage(QPainter& p, CPaintManagerUI* manager, const QRect& rcItem,
                              const QRect& rcPaint, const TDrawInfo& info) {
    (void)manager;
    // Returns false only when there is no name or the picture cannot be loaded. A picture outside
    // rcPaint still returns true without drawing.
    if (info.sImageName.isEmpty())
        return false;
    // A skin dest is relative to the item's top-left corner and is clipped to the item.
    QRect dest = rcItem;
    if (!info.rcDest.isEmpty())
        dest = info.rcDest.translated(rcItem.topLeft()).intersected(rcItem);
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    // Only a picture with no corners and no tiling can come from a kept copy, since that copy is
    // the whole picture at dest's size.
    const bool plain = info.rcCorner.isNull() && !info.bTiledX && !info.bTiledY;
    const QString path = CResourceManager::GetInstance()->GetImagePath(info.sImageName);
    const PreparedPixmaps::Key key = PreparedPixmaps::KeyOf(path, info, dest.size(), ratio);
    if (plain) {
        // Kept at this size already: the file need not be decoded again.
        if (const QPixmap* kept = Prepared().Find(key)) {
            if (dest.intersects(rcPaint)) {
                p.save();
                p.setOpacity(info.uFade / 255.0);
                p.drawPixmap(dest.topLeft(), *kept);
                p.restore();
            }
            return true;
        }
    }
    const QPixmap pixmap = CPaintManagerUI::GetImage(info.sImageName);
    if (pixmap.isNull())
        return false;
    // An empty source means the whole pixmap.
    const QRect src = info.rcSource.isEmpty() ? pixmap.rect() : info.rcSource;
    if (!dest.intersects(rcPaint))
        return true;
    p.save();
    p.setOpacity(info.uFade / 255.0);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!info.rcCorner.isNull()) {
        // Corner and tiled drawing mask the decoded pixmap on every paint and keep no copy.
        DrawCorners(p, dest, Masked(pixmap, info), src, info.rcCorner, info.bHole);
    } else if (info.bTiledX || info.bTiledY) {
        p.drawTiledPixmap(dest, Masked(pixmap, info).copy(src));
    } else if (NeedsPreparing(pixmap, src, dest, ratio, info)) {
        p.drawPixmap(dest.topLeft(), Prepared().Get(key, pixmap, src, info));
        // After a large picture gets a copy at its drawn size, its decoded original is dropped;
        // later plain paints at that size are served by the Find above without decoding.
        if (IsLarge(pixmap))
            CPaintManagerUI::ForgetImage(info.sImageName);
    } else {
        // Drawn straight from the decoded pixmap, with Qt scaling it if the sizes differ.
        p.drawPixmap(dest, pixmap, src);
    }
    p.restore();
    return true;
}

bool CRenderEngine::DrawImageString(QPainter& p, CPaintManagerUI* manager, const QRect& rcItem,
                                    const QRect& rcPaint, const QString& image,
                                    const QString& modify, DWORD tintColor, BYTE tintAlpha,
                                    bool tint) {
    // The tinted path uses only the name, dest and source of the parsed string.
    const TDrawInfo info = ParseImageString(image, modify);
    if (!tint)
        return DrawImage(p, manager, rcItem, rcPaint, info);
    const QPixmap pixmap = CPaintManagerUI::GetImage(info.sImageName);
    if (pixmap.isNull())
        return false;
    QRect dest = rcItem;
    if (!info.rcDest.isEmpty())
        dest = info.rcDest.translated(rcItem.topLeft()).intersected(rcItem);
    const QRect src = info.rcSource.isEmpty() ? pixmap.rect() : info.rcSource;
    // The tint changes on every frame of a light; the scaled picture under it does not.
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    // The mask is turned off in the copy, so the kept pixmap and its key carry none.
    TDrawInfo plain = info;
    plain.bHasMask = false;
    // Prepared even when drawn 1:1, so each frame reuses the scaled copy and only the tint is
    // redone.
    const QPixmap sized = Prepared().Get(
        PreparedPixmaps::KeyOf(CResourceManager::GetInstance()->GetImagePath(info.sImageName),
                               plain, dest.size(), ratio),
        pixmap, src, plain);
    p.drawImage(dest.topLeft(), Tinted(sized, tintColor, tintAlpha));
    return true;
}
