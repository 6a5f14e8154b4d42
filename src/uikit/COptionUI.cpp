/*
 * Implements option selection, group exclusion, tab binding and selected-state painting, plus a
 * check box that draws its own box and tick when no status image is set. Selected() is the
 * run-time path that changes m_bSelected: on becoming selected it clears group peers and shows the
 * bound tab page, then repaints and optionally notifies. Activate() feeds a user's click into
 * Selected() with notification. DoInit() applies a layout's "selected" once the control has a
 * manager, because SetAttribute only stores the flag. The paint overrides pick the selected
 * colours and images and fall back to CButtonUI's.
 */
#include "uikit/COptionUI.h"

#include "uikit/CPaintManagerUI.h"
#include "uikit/CRenderEngine.h"
#include "uikit/CTabLayoutUI.h"

#include <QPainter>
#include <QPainterPath>

// An unchanged state returns at once, so selecting an already selected option sends no
// notification and does not show its tab again. Peers that are already off are also left alone by
// this check.
void COptionUI::Selected(bool selected, bool triggerEvent) {
    if (m_bSelected == selected)
        return;
    m_bSelected = selected;
    if (m_bSelected) {
        DeselectGroupPeers();
        ShowBoundTab();
    }
    update();
    if (triggerEvent)
        SendNotify(DUI_MSGTYPE_SELECTCHANGED);
}

// The lookup walks up the ancestors to the nearest control marked as an option group scope,
// skipping plain widgets and non-scope controls. Peers are then looked for only inside that scope,
// so one group name can be reused in separate scopes.
void COptionUI::DeselectGroupPeers() {
    CPaintManagerUI* pm = GetManager();
    if (m_sGroupName.isEmpty() || !pm)
        return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* scope = qobject_cast<CControlUI*>(up);
        if (!scope || !scope->IsOptionGroupScope())
            continue;
        for (COptionUI* peer : scope->findChildren<COptionUI*>()) {
            if (peer != this && peer->GetGroup() == m_sGroupName)
                peer->Selected(false, false);
        }
        // The function returns after the first scope it finds. The window-wide lookup below runs
        // only when no ancestor is a scope.
        return;
    }
    // With no scope, every option of that group under the manager's root counts as a peer.
    for (COptionUI* peer : pm->GetOptionGroup(m_sGroupName)) {
        if (peer != this)
            peer->Selected(false, false);
    }
}

void COptionUI::ShowBoundTab() {
    CPaintManagerUI* pm = GetManager();
    // A page is shown only when both a layout name and an index of zero or more are set. The index
    // stays -1 until bindtabindex or SetBindTab gives it a value.
    if (m_sBindTabLayout.isEmpty() || m_iBindTabIndex < 0 || !pm)
        return;
    // A name that finds nothing, or finds a control that is not a CTabLayoutUI, is ignored.
    if (auto* tab = pm->FindControlAs<CTabLayoutUI>(m_sBindTabLayout))
        tab->SelectItem(m_iBindTabIndex);
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate())
        return false;
    // Without a group, a click toggles the option. With a group, a click only selects, so clicking
    // the selected radio option changes nothing and sends no "selectchanged".
    Selected(m_sGroupName.isEmpty() ? !m_bSelected : true, true);
    return true;
}

// This takes the same steps as Selected(true), but without a repaint or a notification.
void COptionUI::DoInit() {
    // A layout's "selected" takes effect on the group and the bound tab once attached.
    if (m_bSelected) {
        DeselectGroupPeers();
        ShowBoundTab();
    }
}

// Names match case-insensitively. A colour attribute whose value ParseColor rejects falls through
// the chain to CButtonUI::SetAttribute. A non-numeric bindtabindex becomes 0 through toInt.
void COptionUI::SetAttribute(const QString& name, const QString& value) {
    const QString n = name.toLower();
    UIColor color = 0;
    if (n == QLatin1String("group"))
        SetGroup(value);
    else if (n == QLatin1String("selected"))
        m_bSelected = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    else if (n == QLatin1String("selectedimage"))
        SetSelectedImage(value);
    else if (n == QLatin1String("selectedhotimage"))
        SetSelectedHotImage(value);
    else if (n == QLatin1String("selectedtextcolor") && ParseColor(value, &color))
        SetSelectedTextColor(color);
    else if (n == QLatin1String("selectedbkcolor") && ParseColor(value, &color))
        SetSelectedBkColor(color);
    else if (n == QLatin1String("bindtablayoutname"))
        m_sBindTabLayout = value;
    else if (n == QLatin1String("bindtabindex"))
        m_iBindTabIndex = value.toInt();
    else
        CButtonUI::SetAttribute(name, value);
}

void COptionUI::SetSelectedImage(const QString& image) {
    m_sSelectedImage = image;
    update();
}

void COptionUI::SetSelectedHotImage(const QString& image) {
    m_sSelectedHotImage = image;
    update();
}

void COptionUI::SetSelectedTextColor(UIColor color) {
    m_dwSelectedTextColor = color;
    update();
}

void COptionUI::SetSelectedBkColor(UIColor color) {
    m_dwSelectedBkColor = color;
    update();
}

// Nothing is shown now; the page appears the next time the option becomes selected.
void COptionUI::SetBindTab(const QString& layoutName, int index) {
    m_sBindTabLayout = layoutName;
    m_iBindTabIndex = index;
}

void COptionUI::PaintBkColor(QPainter& painter) {
    CButtonUI::PaintBkColor(painter);
    // A colour whose alpha byte is zero counts as unset. For example, 0x003080FF adds nothing over
    // the button's background, while 0xFF3080FF is drawn.
    if (m_bSelected && (m_dwSelectedBkColor & 0xFF000000u)) {
        // A disabled choice still shows which one it is, faintly.
        constexpr UIColor kFaint = 0x50000000u;
        // When disabled, the colour keeps its RGB and its alpha becomes 0x50, so 0xFF3080FF is
        // drawn as 0x503080FF.
        CRenderEngine::DrawColor(painter, rect(),
                                 isEnabled() ? m_dwSelectedBkColor
                                             : (m_dwSelectedBkColor & 0x00FFFFFFu) | kFaint);
    }
}

QString COptionUI::CurrentStatusImage() const {
    // Selected images apply only while enabled. When hovered, the selected hot image is preferred,
    // then the selected image; otherwise the button's own choice is used.
    if (m_bSelected && isEnabled()) {
        if (IsHot() && !m_sSelectedHotImage.isEmpty())
            return m_sSelectedHotImage;
        if (!m_sSelectedImage.isEmpty())
            return m_sSelectedImage;
    }
    return CButtonUI::CurrentStatusImage();
}

QColor COptionUI::PaintTextColor() const {
    // The selected text colour overrides only when its alpha byte is non-zero.
    if (m_bSelected && (m_dwSelectedTextColor & 0xFF000000u))
        return ToQColor(m_dwSelectedTextColor);
    return CButtonUI::PaintTextColor();
}

CCheckBoxUI::CCheckBoxUI(QWidget* parent) : COptionUI(parent) {
    SetTextStyle(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
    // The 24 px left padding keeps the text clear of the box drawn from Scale(2) in
    // PaintStatusImage.
    SetTextPadding(QMargins(24, 0, 0, 0));
}

void CCheckBoxUI::PaintStatusImage(QPainter& painter) {
    // Any status image, whether selected or normal, replaces the drawn box.
    if (!CurrentStatusImage().isEmpty()) {
        COptionUI::PaintStatusImage(painter);
        return;
    }
    const int side = Scale(16);
    // The box is centred vertically. For example, with a side of 16 and a height of 30, its top is
    // at 7.
    const QRectF box(Scale(2), (height() - side) / 2.0, side, side);
    const QColor accent = palette().color(QPalette::Highlight);
    painter.setPen(QPen(IsSelected() ? accent : palette().color(QPalette::Mid), 1.5));
    painter.setBrush(IsSelected() ? accent : Qt::transparent);
    painter.drawRoundedRect(box, 3, 3);
    if (!IsSelected())
        return;
    QPainterPath tick;
    // Tick points are fractions of the side. With side 16, they run from (3.52, 8.32) to (6.72,
    // 11.52) to (12.48, 4.8), relative to the box's top-left corner.
    tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
    tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
    tick.lineTo(box.left() + side * 0.78, box.top() + side * 0.30);
    painter.setPen(QPen(palette().color(QPalette::HighlightedText), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}
