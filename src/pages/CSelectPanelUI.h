#pragma once

// The device picture: a layout whose key buttons the user can select by
// dragging a rectangle over them. On release after a drag every direct
// "DeviceKeyButton" child learns whether it lies in the rectangle, then the
// panel reports "click_select_end". The rectangle itself is not drawn.
// The panel paints its key buttons itself, over its own picture.

#include "pages/CDeviceKeyButtonUI.h"
#include "uikit/CVerticalLayoutUI.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <array>
#include <vector>

class CSelectPanelUI : public CVerticalLayoutUI, public IKeyPicture {
    Q_OBJECT
public:
    explicit CSelectPanelUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("SelectPanel"); }

    bool IsArmed() const { return m_bArmed; }
    bool IsDragging() const { return m_bDragging; }
    // The last drag's rectangle in panel coordinates; it covers the start and
    // the current pointer pixel.
    QRect GetSelectRect() const { return m_rcSelect; }

    // A key's light changed: it is painted again with the others changed before the
    // next paint, in one paint of the region they cover.
    void KeyChanged(const QRect& keyRect) override;
    // While held, changed keys are only gathered: a preview frame paints what changed
    // in it with one update, and a device fed frames faster than the eye needs gets its
    // picture repainted at the picture's own pace. Letting go paints what was gathered.
    void HoldChanges(bool hold);
    void FlushChanges();
    bool HasHeldChanges() const { return m_heldAny; }
    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Up to this many changed keys are painted as their region, more as the rectangle
    // around them.
    static constexpr int kRegionKeys = 16;
    static constexpr int kBlitLines = 24;
    struct BackgroundKey {
        QSize size;
        qreal ratio = 0;
        unsigned generation = 0;
        bool enabled = true;
        QString image;
        UIColor colour = 0;
        QString resources;
        bool operator==(const BackgroundKey&) const = default;
    };
    void ApplySelection();
    const QPixmap& Background(qreal ratio);
    // What the window shows behind the panel, from the top-level window down.
    void PaintBehind(QPainter& painter);
    void Requested(const QRegion& region) { m_requested += region; }
    // Gathers the keys under region for the paint under way.
    void GatherKeys(const QRegion& region);
    void PaintKeys(QPainter& painter, const QRect& rcPaint);

    bool m_bArmed = false;
    bool m_bDragging = false;
    QPoint m_ptStart;
    QPoint m_ptCurrent;
    QRect m_rcSelect;
    // The keys under the paint under way, gathered once for all its rectangles.
    std::vector<CDeviceKeyButtonUI*> m_paintKeys;
    int m_changedKeys = 0; // since the last paint
    QRect m_changedAround;
    bool m_holding = false;
    bool m_heldAny = false;
    int m_heldKeys = 0; // distinct, up to one past kRegionKeys
    std::array<QRect, kRegionKeys> m_held;
    QRect m_heldAround;
    QPixmap m_background; // the panel without its keys, over what is behind it
    // What the panel itself asked to repaint since its last paint: any other paint means
    // something around it may have changed, and what is behind it is drawn again.
    QRegion m_requested;
    bool m_behindChanged = true;
    BackgroundKey m_backgroundKey;
    unsigned m_generation = 0;
};
