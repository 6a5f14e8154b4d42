/*
 * Paints a label's text in the colour PaintTextColor gives, the control's font and its text style
 * within TextRect. The "showhtml" attribute picks simple HTML rendering over plain text.
 */
#include "uikit/CLabelUI.h"

#include "uikit/CRenderEngine.h"
#include "uikit/UIAttributes.h"

#include <QPainter>

void CLabelUI::SetShowHtml(bool html) {
    m_bShowHtml = html;
    update();
}

void CLabelUI::SetAttribute(const QString& name, const QString& value) {
    if (name.compare(QLatin1String("showhtml"), Qt::CaseInsensitive) == 0)
        SetShowHtml(UIAttr::ParseBool(value));
    else
        CControlUI::SetAttribute(name, value);
}

void CLabelUI::PaintText(QPainter& painter) {
    const QString text = GetText();
    // Empty text draws nothing on either path.
    if (text.isEmpty())
        return;
    // Derived controls change only the colour, through PaintTextColor, not the drawing path.
    const DWORD color = PaintTextColor().rgba();
    if (m_bShowHtml)
        CRenderEngine::DrawHtmlText(painter, GetManager(), TextRect(), text, color, GetFont(),
                                    GetTextStyle());
    else
        CRenderEngine::DrawTextW(painter, GetManager(), TextRect(), text, color, GetFont(),
                                 GetTextStyle());
}
