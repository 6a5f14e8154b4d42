/*
 * Adds button behaviour on top of the label. Layout attributes for status images and state colours
 * go through a static name table, and all other attributes go to CLabelUI. Activate sends a click
 * notification only when the label's own activation succeeds. A left release over a pushed button,
 * or Space, Return or Enter, calls Activate. Painting picks one status image by enabled, pushed
 * and hot state, then draws a fore image over it. Hot and pushed colours replace the label's
 * colours only when their alpha byte is nonzero.
 */
#include "uikit/CButtonUI.h"

#include "uikit/CRenderEngine.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

namespace {

using Setter = std::function<void(CButtonUI*, const QString&)>;

// A value that ParseColor rejects leaves the current colour as it is. Only a parsed colour reaches
// the setter through the member pointer.
void Color(CButtonUI* b, const QString& v, void (CButtonUI::*set)(UIColor)) {
    UIColor c = 0;
    if (CControlUI::ParseColor(v, &c))
        (b->*set)(c);
}

const QHash<QString, Setter>& ButtonSetters() {
    // The table is built once, on the first call. Its keys are lower-case, so SetAttribute
    // lowercases the incoming name before the lookup.
    static const QHash<QString, Setter> setters = {
        {QStringLiteral("normalimage"),
         [](CButtonUI* b, const QString& v) { b->SetNormalImage(v); }},
        {QStringLiteral("hotimage"), [](CButtonUI* b, const QString& v) { b->SetHotImage(v); }},
        {QStringLiteral("pushedimage"),
         [](CButtonUI* b, const QString& v) { b->SetPushedImage(v); }},
        {QStringLiteral("disabledimage"),
         [](CButtonUI* b, const QString& v) { b->SetDisabledImage(v); }},
        {QStringLiteral("foreimage"), [](CButtonUI* b, const QString& v) { b->SetForeImage(v); }},
        {QStringLiteral("hotforeimage"),
         [](CButtonUI* b, const QString& v) { b->SetHotForeImage(v); }},
        {QStringLiteral("hottextcolor"),
         [](CButtonUI* b, const QString& v) { Color(b, v, &CButtonUI::SetHotTextColor); }},
        {QStringLiteral("pushedtextcolor"),
         [](CButtonUI* b, const QString& v) { Color(b, v, &CButtonUI::SetPushedTextColor); }},
        {QStringLiteral("hotbkcolor"),
         [](CButtonUI* b, const QString& v) { Color(b, v, &CButtonUI::SetHotBkColor); }},
    };
    return setters;
}

// A colour whose top byte is zero counts as unset. The colour fields start at 0, so they do
// nothing until given, for example, 0xFF3366CC; 0x003366CC would still be ignored.
bool HasAlpha(UIColor c) {
    return (c & 0xFF000000u) != 0;
}

} // namespace

CButtonUI::CButtonUI(QWidget* parent) : CLabelUI(parent) {
    m_bTrackMouse = true;
    // Keyboard input is enabled so that keyPressEvent can activate the button with Space or Enter.
    // Text is centred both ways by default.
    SetKeyboardEnabled(true);
    SetTextStyle(static_cast<int>(Qt::AlignCenter));
    setCursor(Qt::PointingHandCursor);
}

bool CButtonUI::Activate() {
    // When the label refuses activation, no click is sent and false is passed back.
    if (!CLabelUI::Activate())
        return false;
    SendNotify(DUI_MSGTYPE_CLICK);
    return true;
}

void CButtonUI::SetAttribute(const QString& name, const QString& value) {
    const auto& setters = ButtonSetters();
    if (auto it = setters.constFind(name.toLower()); it != setters.constEnd())
        (*it)(this, value);
    else
        CLabelUI::SetAttribute(name, value);
}

void CButtonUI::SetNormalImage(const QString& image) {
    m_sNormalImage = image;
    update();
}
void CButtonUI::SetHotImage(const QString& image) {
    m_sHotImage = image;
    update();
}
void CButtonUI::SetPushedImage(const QString& image) {
    m_sPushedImage = image;
    update();
}
void CButtonUI::SetDisabledImage(const QString& image) {
    m_sDisabledImage = image;
    update();
}
void CButtonUI::SetForeImage(const QString& image) {
    m_sForeImage = image;
    update();
}
void CButtonUI::SetHotForeImage(const QString& image) {
    m_sHotForeImage = image;
    update();
}
void CButtonUI::SetHotTextColor(UIColor color) {
    m_dwHotTextColor = color;
    update();
}
void CButtonUI::SetPushedTextColor(UIColor color) {
    m_dwPushedTextColor = color;
    update();
}
void CButtonUI::SetHotBkColor(UIColor color) {
    m_dwHotBkColor = color;
    update();
}

void CButtonUI::enterEvent(QEnterEvent* event) {
    CLabelUI::enterEvent(event);
    if (IsEnabled())
        SendNotify(DUI_MSGTYPE_MOUSEENTER);
}

void CButtonUI::leaveEvent(QEvent* event) {
    // Hot state is read before the base handler runs. Leave is reported only for an enabled button
    // that was hot when the pointer left.
    const bool wasHot = IsHot();
    CLabelUI::leaveEvent(event);
    if (IsEnabled() && wasHot)
        SendNotify(DUI_MSGTYPE_MOUSELEAVE);
}

void CButtonUI::mouseReleaseEvent(QMouseEvent* event) {
    // Pushed state is sampled before the base release handling. A click needs the left button, a
    // pushed button and a release inside the rect, so dragging off before releasing sends no
    // click.
    const bool wasPushed = IsPushed();
    CLabelUI::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && wasPushed &&
        rect().contains(event->position().toPoint()))
        Activate();
}

void CButtonUI::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // These keys activate on key press, not on release. Every other key goes to the label.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        Activate();
    else
        CLabelUI::keyPressEvent(event);
}

void CButtonUI::PaintBkColor(QPainter& painter) {
    CLabelUI::PaintBkColor(painter);
    // The hot colour is painted over the label's own background, and only while the button is hot
    // and enabled.
    if (IsHot() && IsEnabled() && HasAlpha(m_dwHotBkColor))
        CRenderEngine::DrawColor(painter, rect(), m_dwHotBkColor);
}

QString CButtonUI::CurrentStatusImage() const {
    // Priority is disabled, then pushed, then hot or pushed, then normal. Each step falls through
    // when its image is empty, so a pushed button without a pushed image shows the hot image.
    if (!isEnabled() && !m_sDisabledImage.isEmpty())
        return m_sDisabledImage;
    if (IsPushed() && !m_sPushedImage.isEmpty())
        return m_sPushedImage;
    if ((IsHot() || IsPushed()) && !m_sHotImage.isEmpty())
        return m_sHotImage;
    return m_sNormalImage;
}

void CButtonUI::PaintStatusImage(QPainter& painter) {
    const QString status = CurrentStatusImage();
    if (!status.isEmpty())
        DrawImage(painter, status);
    // The fore image is drawn after the status image, so it lies on top. While hot, hotforeimage
    // replaces it when set.
    const QString fore = IsHot() && !m_sHotForeImage.isEmpty() ? m_sHotForeImage : m_sForeImage;
    if (!fore.isEmpty())
        DrawImage(painter, fore);
}

QColor CButtonUI::PaintTextColor() const {
    // The pushed colour wins over the hot colour. Each needs the button enabled and a nonzero
    // alpha; otherwise the label decides the colour.
    if (IsEnabled() && IsPushed() && HasAlpha(m_dwPushedTextColor))
        return ToQColor(m_dwPushedTextColor);
    if (IsEnabled() && IsHot() && HasAlpha(m_dwHotTextColor))
        return ToQColor(m_dwHotTextColor);
    return CLabelUI::PaintTextColor();
}
