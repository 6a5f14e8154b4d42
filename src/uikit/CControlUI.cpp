/*
 * Implements the base control. Attribute strings from layouts go through one shared table of
 * setters into typed fields. Most changes just repaint the control, but changes to size, padding,
 * float position and visibility ask the parent to re-arrange. Painting runs from paintEvent into
 * DoPaint, which calls the style, background colour, background image, status image, text and
 * border hooks in that order; the focus ring comes last. The status-image and text hooks are empty
 * here for derived controls to fill. The paint manager is looked up through the parent chain; DPI
 * scaling, fonts and notifications go through it, with unscaled values and the widget's own font
 * used when none is reachable.
 */
#include "uikit/CControlUI.h"

#include "uikit/CPaintManagerUI.h"
#include "uikit/CRenderEngine.h"
#include "uikit/CResourceManager.h"
#include "uikit/UIAttributes.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <functional>

namespace {

using Setter = std::function<void(CControlUI*, const QString&)>;

// Text that ParseColor rejects leaves the current colour untouched. The setter is passed as a
// member-function pointer, so one helper serves the background, border and text colours.
void SetColorWith(CControlUI* c, const QString& v, void (CControlUI::*set)(UIColor)) {
    UIColor color = 0;
    if (CControlUI::ParseColor(v, &color))
        (c->*set)(color);
}

// pos always sets the float rectangle. For a control that is not floating at that moment, its
// width and height also become the fixed size. The order in the list therefore counts: a "float"
// that comes after "pos" leaves the fixed size already set.
void SetPos(CControlUI* c, const QString& v) {
    const QRect r = UIAttr::ParseRect(v);
    c->SetFloatPos(r);
    if (!c->IsFloat()) {
        c->SetFixedWidth(r.width());
        c->SetFixedHeight(r.height());
    }
}

// Replaces only the bits under mask and keeps the other axis and the word-wrap flag. For example,
// if ParseAlign gives AlignRight, then AlignLeft|AlignVCenter under the horizontal mask becomes
// AlignRight|AlignVCenter.
void SetAlign(CControlUI* c, const QString& v, Qt::Alignment mask) {
    const int kept = c->GetTextStyle() & ~static_cast<int>(mask);
    c->SetTextStyle(kept | static_cast<int>(UIAttr::ParseAlign(v) & mask));
}

// Clears the wrap bit first and then sets it only when the value is true, so the alignment bits
// survive either way.
void SetWordWrap(CControlUI* c, const QString& v) {
    const int style = c->GetTextStyle() & ~static_cast<int>(Qt::TextWordWrap);
    c->SetTextStyle(UIAttr::ParseBool(v) ? style | Qt::TextWordWrap : style);
}

// Attribute name (lower case) -> setter, shared by every control.
const QHash<QString, Setter>& BaseSetters() {
    // Built once, on first use, and shared by every control. The keys are lower case because
    // SetAttribute lowers the name before looking it up.
    static const QHash<QString, Setter> setters = {
        {QStringLiteral("name"), [](CControlUI* c, const QString& v) { c->SetName(v); }},
        {QStringLiteral("text"), [](CControlUI* c, const QString& v) { c->SetText(v); }},
        {QStringLiteral("resourcetext"),
         [](CControlUI* c, const QString& v) { c->SetResourceText(UIAttr::ParseBool(v)); }},
        {QStringLiteral("textkey"),
         [](CControlUI* c, const QString& v) {
             // Marks the text as a key before storing it, so GetText resolves it through the
             // resource manager. Switching the flag also re-resolves the tooltip.
             c->SetResourceText(true);
             c->SetText(v);
         }},
        {QStringLiteral("tooltip"), [](CControlUI* c, const QString& v) { c->SetToolTip(v); }},
        {QStringLiteral("userdata"), [](CControlUI* c, const QString& v) { c->SetUserData(v); }},
        {QStringLiteral("visible"),
         [](CControlUI* c, const QString& v) { c->SetVisible(UIAttr::ParseBool(v)); }},
        {QStringLiteral("enabled"),
         [](CControlUI* c, const QString& v) { c->SetEnabled(UIAttr::ParseBool(v)); }},
        {QStringLiteral("mouse"),
         [](CControlUI* c, const QString& v) { c->SetMouseEnabled(UIAttr::ParseBool(v)); }},
        {QStringLiteral("keyboard"),
         [](CControlUI* c, const QString& v) { c->SetKeyboardEnabled(UIAttr::ParseBool(v)); }},
        {QStringLiteral("menu"),
         [](CControlUI* c, const QString& v) { c->SetContextMenuUsed(UIAttr::ParseBool(v)); }},
        {QStringLiteral("float"),
         [](CControlUI* c, const QString& v) { c->SetFloat(UIAttr::ParseBool(v)); }},
        {QStringLiteral("pos"), SetPos},
        {QStringLiteral("width"),
         [](CControlUI* c, const QString& v) { c->SetFixedWidth(v.toInt()); }},
        {QStringLiteral("height"),
         [](CControlUI* c, const QString& v) { c->SetFixedHeight(v.toInt()); }},
        {QStringLiteral("minwidth"),
         [](CControlUI* c, const QString& v) { c->SetMinWidth(v.toInt()); }},
        {QStringLiteral("minheight"),
         [](CControlUI* c, const QString& v) { c->SetMinHeight(v.toInt()); }},
        {QStringLiteral("maxwidth"),
         [](CControlUI* c, const QString& v) { c->SetMaxWidth(v.toInt()); }},
        {QStringLiteral("maxheight"),
         [](CControlUI* c, const QString& v) { c->SetMaxHeight(v.toInt()); }},
        {QStringLiteral("padding"),
         [](CControlUI* c, const QString& v) { c->SetPadding(UIAttr::ParseMargins(v)); }},
        {QStringLiteral("bkcolor"),
         [](CControlUI* c, const QString& v) { SetColorWith(c, v, &CControlUI::SetBkColor); }},
        {QStringLiteral("bordercolor"),
         [](CControlUI* c, const QString& v) { SetColorWith(c, v, &CControlUI::SetBorderColor); }},
        {QStringLiteral("bordersize"),
         [](CControlUI* c, const QString& v) { c->SetBorderSize(v.toInt()); }},
        {QStringLiteral("borderround"),
         [](CControlUI* c, const QString& v) { c->SetBorderRound(v.section(',', 0, 0).toInt()); }},
        {QStringLiteral("bkimage"), [](CControlUI* c, const QString& v) { c->SetBkImage(v); }},
        {QStringLiteral("textcolor"),
         [](CControlUI* c, const QString& v) { SetColorWith(c, v, &CControlUI::SetTextColor); }},
        {QStringLiteral("disabledtextcolor"),
         [](CControlUI* c, const QString& v) {
             SetColorWith(c, v, &CControlUI::SetDisabledTextColor);
         }},
        {QStringLiteral("font"), [](CControlUI* c, const QString& v) { c->SetFont(v.toInt()); }},
        {QStringLiteral("align"),
         [](CControlUI* c, const QString& v) { SetAlign(c, v, Qt::AlignHorizontal_Mask); }},
        {QStringLiteral("valign"),
         [](CControlUI* c, const QString& v) { SetAlign(c, v, Qt::AlignVertical_Mask); }},
        {QStringLiteral("wordbreak"), SetWordWrap},
        {QStringLiteral("textpadding"),
         [](CControlUI* c, const QString& v) { c->SetTextPadding(UIAttr::ParseMargins(v)); }},
        {QStringLiteral("class"),
         [](CControlUI* c, const QString& v) { c->setProperty("skinclass", v); }},
        {QStringLiteral("style"),
         [](CControlUI* c, const QString& v) {
             // A named style is itself an attribute list applied through this same table.
             // Attributes after "style" in an element override the style's values, and attributes
             // before it are overridden by them.
             c->ApplyAttributeList(CResourceManager::GetInstance()->GetStyle(v));
         }},
        {QStringLiteral("cursor"),
         [](CControlUI* c, const QString& v) { c->setCursor(UIAttr::ParseCursor(v)); }},
        // The control covers its whole rectangle (an opaque background, square corners):
        // what lies under it is not painted again each time it changes, which counts for
        // pictures whose many spots change many times a second.
        {QStringLiteral("opaque"),
         [](CControlUI* c, const QString& v) {
             c->setAttribute(Qt::WA_OpaquePaintEvent, UIAttr::ParseBool(v));
         }},
    };
    return setters;
}

} // namespace

CControlUI::CControlUI(QWidget* parent) : QWidget(parent) {
    // Text starts left-aligned and vertically centred; align and valign later change one axis at a
    // time.
    m_textStyle = static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
}

CControlUI::~CControlUI() = default;

QString CControlUI::GetText() const {
    // For a resource text the stored string is a key and is looked up on every call, so after a
    // language change a repaint is enough to show the new text.
    if (m_bResourceText)
        return CResourceManager::GetInstance()->GetText(m_sText);
    return m_sText;
}

void CControlUI::SetText(const QString& text) {
    if (m_sText == text)
        return;
    m_sText = text;
    update();
}

void CControlUI::SetResourceText(bool resource) {
    if (m_bResourceText == resource)
        return;
    // The tooltip uses the same flag, so it is re-resolved whenever the mode switches.
    m_bResourceText = resource;
    RetranslateText();
}

QString CControlUI::GetToolTip() const {
    // An empty tooltip stays empty instead of being looked up as a key.
    if (m_bResourceText && !m_sToolTip.isEmpty())
        return CResourceManager::GetInstance()->GetText(m_sToolTip);
    return m_sToolTip;
}

void CControlUI::SetToolTip(const QString& tip) {
    m_sToolTip = tip;
    ApplyToolTip();
}

void CControlUI::ApplyToolTip() {
    setToolTip(GetToolTip());
}

void CControlUI::SetVisible(bool visible) {
    // Goes through the setVisible override, which Qt's show() and hide() also reach, so m_bVisible
    // stays in step whichever path is used.
    setVisible(visible);
}

void CControlUI::setVisible(bool visible) {
    // Compares both the control's own flag and Qt's hidden state. The parent is told to re-arrange
    // whenever either of them differs from the request.
    const bool changed = m_bVisible != visible || isHidden() == visible;
    m_bVisible = visible;
    QWidget::setVisible(visible);
    if (changed)
        NeedParentUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
    m_bEnabled = enabled;
    setEnabled(enabled);
    // Clearing hover and press here means the control does not come back drawn as hot or pushed
    // when it is enabled again.
    if (!enabled) {
        m_bHot = false;
        m_bPushed = false;
    }
    update();
}

void CControlUI::SetMouseEnabled(bool enabled) {
    m_bMouseEnabled = enabled;
    ApplyMouseEnabled();
}

void CControlUI::ApplyMouseEnabled() {
    // A control with the mouse disabled lets clicks pass through to what lies under it, and it
    // also loses Tab focus.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_bMouseEnabled);
    ApplyFocusPolicy();
}

void CControlUI::SetKeyboardEnabled(bool enabled) {
    m_bKeyboardEnabled = enabled;
    ApplyFocusPolicy();
}

// Tab only: a click must not move the focus away from where the keyboard left it.
void CControlUI::ApplyFocusPolicy() {
    setFocusPolicy(m_bKeyboardEnabled && m_bMouseEnabled ? Qt::TabFocus : Qt::NoFocus);
}

void CControlUI::SetFixedWidth(int cx) {
    // Negative sizes clamp to 0, which is also the starting value.
    m_cxyFixed.setWidth(qMax(0, cx));
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    m_cxyFixed.setHeight(qMax(0, cy));
    NeedParentUpdate();
}

void CControlUI::SetMinWidth(int cx) {
    // Unlike the fixed size, the minimum and maximum setters do not ask the parent to re-arrange.
    m_cxyMin.setWidth(qMax(0, cx));
}
void CControlUI::SetMinHeight(int cy) {
    m_cxyMin.setHeight(qMax(0, cy));
}
void CControlUI::SetMaxWidth(int cx) {
    m_cxyMax.setWidth(qMax(0, cx));
}
void CControlUI::SetMaxHeight(int cy) {
    m_cxyMax.setHeight(qMax(0, cy));
}

void CControlUI::SetPadding(const QMargins& padding) {
    m_rcPadding = padding;
    NeedParentUpdate();
}

void CControlUI::SetFloat(bool floating) {
    m_bFloat = floating;
    NeedParentUpdate();
}

void CControlUI::SetFloatPos(const QRect& pos) {
    m_rcFloat = pos;
    NeedParentUpdate();
}

QRect CControlUI::GetPos() const {
    // Maps the local origin up to the top-level window; for a top-level control this gives (0,0).
    const QWidget* top = window();
    return {mapTo(top, QPoint(0, 0)), size()};
}

int CControlUI::Scale(int value) const {
    CPaintManagerUI* pm = GetManager();
    // Without a reachable paint manager, values pass through unscaled.
    return pm ? pm->GetDPIObj()->Scale(value) : value;
}

void CControlUI::SetBkColor(UIColor color) {
    m_dwBkColor = color;
    update();
}

void CControlUI::SetBorderColor(UIColor color) {
    m_dwBorderColor = color;
    update();
}

void CControlUI::SetBorderSize(int size) {
    m_nBorderSize = qMax(0, size);
    update();
}

void CControlUI::SetBorderRound(int radius) {
    m_nBorderRound = qMax(0, radius);
    update();
}

void CControlUI::SetBkImage(const QString& image) {
    m_sBkImage = image;
    update();
}

void CControlUI::SetTextColor(UIColor color) {
    m_dwTextColor = color;
    update();
}

void CControlUI::SetDisabledTextColor(UIColor color) {
    m_dwDisabledTextColor = color;
    update();
}

void CControlUI::SetFont(int index) {
    m_iFont = index;
    OnDPIChanged();
    update();
}

void CControlUI::SetTextPadding(const QMargins& padding) {
    m_rcTextPadding = padding;
    update();
}

void CControlUI::SetTextStyle(int flags) {
    m_textStyle = flags;
    update();
}

CPaintManagerUI* CControlUI::GetManager() const {
    // A manager set directly comes first. Otherwise the nearest ancestor control that has one is
    // used; this search runs on every call and its result is not stored.
    if (m_pManager)
        return m_pManager;
    // Controls added after the tree was attached find it through their parents.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* c = qobject_cast<CControlUI*>(w); c && c->m_pManager)
            return c->m_pManager;
    }
    return nullptr;
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    m_pManager = manager;
    // Reparents only when the parent really changes, because Qt's setParent hides the widget.
    if (parent && parentWidget() != parent)
        setParent(parent);
    // Fonts are re-applied on every call, but DoInit runs only once. m_bInited is set before the
    // call, so a DoInit that calls SetManager again does not run twice. With no manager, or with
    // init false, DoInit waits for a later call.
    OnDPIChanged();
    if (init && !m_bInited && manager) {
        m_bInited = true;
        DoInit();
    }
}

CControlUI* CControlUI::GetParent() const {
    // Returns null when there is no parent or when the parent widget is not a control.
    return qobject_cast<CControlUI*>(parentWidget());
}

void CControlUI::SetAttribute(const QString& name, const QString& value) {
    const auto& setters = BaseSetters();
    // Lookup is case-insensitive, and unknown names do nothing here.
    if (auto it = setters.constFind(name.toLower()); it != setters.constEnd())
        (*it)(this, value);
}

void CControlUI::ApplyAttributeList(const QString& list) {
    for (const auto& [name, value] : UIAttr::ParseAttributeList(list))
        SetAttribute(name, value);
}

bool CControlUI::Activate() {
    // Checks the control's own flags, not Qt's effective state, so a control inside a hidden or
    // disabled parent can still return true.
    return IsVisible() && IsEnabled();
}

void CControlUI::SendNotify(const QString& type, WPARAM wParam, LPARAM lParam, bool async) {
    // The notification is dropped when no paint manager is reachable.
    if (CPaintManagerUI* pm = GetManager())
        pm->SendNotify(this, type, wParam, lParam, async);
}

void CControlUI::NeedUpdate() {
    update();
}

void CControlUI::NeedParentUpdate() {
    // Only a control parent is told. For a container, NeedUpdate re-arranges its children.
    if (CControlUI* parent = GetParent())
        parent->NeedUpdate();
}

void CControlUI::DoTimer(UINT id) {
    SendNotify(DUI_MSGTYPE_TIMER, id);
}

void CControlUI::RetranslateText() {
    ApplyToolTip();
    update();
}

void CControlUI::OnDPIChanged() {
    // Gives the QWidget the manager's font for m_iFont, so Qt's font-based measurements match the
    // font that is painted. Without a manager the widget's font is left alone.
    if (GetManager())
        QWidget::setFont(GetPaintFont());
}

QFont CControlUI::GetPaintFont() const {
    if (CPaintManagerUI* pm = GetManager())
        return pm->GetFont(m_iFont);
    return font();
}

bool CControlUI::ParseColor(const QString& text, UIColor* color) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#')))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t.remove(0, 2);
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    // Digits that are not hex, or any length other than 6 or 8, return false and leave *color
    // unchanged. For example, "#336699" becomes "336699", six digits, giving 0xFF336699, which is
    // fully opaque. "0x80FF0000" keeps its own alpha of 0x80. "FFF" fails.
    if (!ok || (t.size() != 6 && t.size() != 8))
        return false;
    *color = t.size() == 6 ? (0xFF000000u | v) : v;
    return true;
}

QColor CControlUI::ToQColor(UIColor color) {
    // UIColor's AARRGGBB layout is the same as QRgb's, so the value converts without reordering.
    return QColor::fromRgba(static_cast<QRgb>(color));
}

void CControlUI::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Antialiasing applies to every Paint hook. The focus ring is drawn last and only when focus
    // arrived by keyboard, as the window's WA_KeyboardFocusChange flag records, so a click shows
    // no ring.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(GetPaintFont());
    DoPaint(painter, event->rect());
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
        PaintFocus(painter);
}

void CControlUI::PaintFocus(QPainter& painter) {
    const qreal width = qMax(2, Scale(2));
    QPen pen(palette().color(QPalette::Highlight), width);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen keeps the whole stroke inside rect(). At 96 DPI, for example, the
    // pen is 2 wide and is drawn 1 in from each edge. The radius is the larger of the border
    // roundness and the scaled 3.
    const qreal inset = width / 2;
    const qreal radius = qMax<qreal>(m_nBorderRound, Scale(3));
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

void CControlUI::DoPaint(QPainter& painter, const QRect& rcPaint) {
    (void)rcPaint;
    PaintStyle(painter);
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
}

void CControlUI::InitStyleState(QStyleOption& option) const {
    option.initFrom(this);
    option.state.setFlag(QStyle::State_MouseOver, m_bHot);
    option.state.setFlag(QStyle::State_Sunken, m_bPushed);
    // On and Off are set as opposites from IsSelected, so style rules can tell a selected control
    // from an unselected one.
    option.state.setFlag(QStyle::State_On, IsSelected());
    option.state.setFlag(QStyle::State_Off, !IsSelected());
}

void CControlUI::PaintStyle(QPainter& painter) {
    QStyleOption option;
    InitStyleState(option);
    // Lets a Qt style sheet paint beneath the kit's own background, colours and images.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CControlUI::PaintBkColor(QPainter& painter) {
    // A zero alpha byte means no background, so the default of 0 paints nothing.
    if ((m_dwBkColor & 0xFF000000u) == 0)
        return;
    // The roundness is in 96-DPI units and is scaled here. A rounded fill is drawn with the pen
    // off so it gets no outline; a square one goes to the render engine.
    const int r = Scale(m_nBorderRound);
    if (r > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(m_dwBkColor));
        painter.drawRoundedRect(QRectF(rect()), r, r);
    } else {
        CRenderEngine::DrawColor(painter, rect(), m_dwBkColor);
    }
}

void CControlUI::PaintBkImage(QPainter& painter) {
    if (!m_sBkImage.isEmpty())
        DrawImage(painter, m_sBkImage);
}

void CControlUI::PaintStatusImage(QPainter& painter) {
    (void)painter;
}

void CControlUI::PaintText(QPainter& painter) {
    (void)painter;
}

void CControlUI::PaintBorder(QPainter& painter) {
    // A border needs both a positive size and a colour with non-zero alpha. Its width and
    // roundness are scaled before drawing.
    if (m_nBorderSize <= 0 || (m_dwBorderColor & 0xFF000000u) == 0)
        return;
    const int r = Scale(m_nBorderRound);
    if (r > 0)
        CRenderEngine::DrawRoundRect(painter, rect(), Scale(m_nBorderSize), r, r, m_dwBorderColor);
    else
        CRenderEngine::DrawRect(painter, rect(), Scale(m_nBorderSize), m_dwBorderColor);
}

bool CControlUI::DrawImage(QPainter& painter, const QString& image, const QString& modify) {
    // The same rect() is passed as both arguments, together with the current manager for resolving
    // the image string.
    return CRenderEngine::DrawImageString(painter, GetManager(), rect(), rect(), image, modify);
}

QColor CControlUI::CurrentTextColor() const {
    // Disabled as the user sees it: a disabled group dims every control inside it.
    if (!isEnabled() && (m_dwDisabledTextColor & 0xFF000000u))
        return ToQColor(m_dwDisabledTextColor);
    // Order of choice: the disabled colour, when one is set and the control is disabled by Qt's
    // effective state; then the set text colour; then the palette's window text in the matching
    // colour group.
    if (m_dwTextColor & 0xFF000000u)
        return ToQColor(m_dwTextColor);
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                           QPalette::WindowText);
}

QRect CControlUI::TextRect() const {
    CPaintManagerUI* pm = GetManager();
    // Text padding is in 96-DPI units. The manager scales it when there is one; otherwise it is
    // used as given.
    const QMargins m = pm ? pm->GetDPIObj()->Scale(m_rcTextPadding) : m_rcTextPadding;
    return rect().marginsRemoved(m);
}

void CControlUI::SetHot(bool hot) {
    if (m_bHot == hot)
        return;
    m_bHot = hot;
    update();
}

void CControlUI::SetPushed(bool pushed) {
    if (m_bPushed == pushed)
        return;
    m_bPushed = pushed;
    update();
}

void CControlUI::enterEvent(QEnterEvent* event) {
    // Hover is shown only for controls that track the mouse and whose own enabled flag is set.
    // Leaving always clears it.
    if (m_bTrackMouse && IsEnabled())
        SetHot(true);
    QWidget::enterEvent(event);
}

void CControlUI::leaveEvent(QEvent* event) {
    SetHot(false);
    QWidget::leaveEvent(event);
}

void CControlUI::contextMenuEvent(QContextMenuEvent* event) {
    // An ignored event goes on to the parent, so an enclosing control can still offer its menu.
    // The position sent is local to the widget, packed with MakeLParam.
    if (!m_bContextMenu || !IsEnabled()) {
        event->ignore();
        return;
    }
    SendNotify(DUI_MSGTYPE_MENU, 0, MakeLParam(event->pos().x(), event->pos().y()));
}

void CControlUI::mousePressEvent(QMouseEvent* event) {
    // Plain controls let the press reach the window (caption dragging).
    if (!m_bTrackMouse || !IsEnabled()) {
        event->ignore();
        return;
    }
    // Only the left button sets pushed. Other buttons are accepted but change nothing.
    if (event->button() == Qt::LeftButton)
        SetPushed(true);
}

void CControlUI::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_bTrackMouse) {
        event->ignore();
        return;
    }
    // A release clears pushed whatever the button and whether or not the control is enabled, so
    // pushed does not stay set after the button goes up.
    SetPushed(false);
}
