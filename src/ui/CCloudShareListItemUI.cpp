/*
 * Paints a list row whose fill comes only from the owning list's normal or selected colour, with
 * the hot state shown as a one-pixel frame in the list's hot colour. PaintBkColor goes to
 * CControlUI's painting, not its direct base's, before filling.
 */
#include "ui/CCloudShareListItemUI.h"

#include "uikit/CRenderEngine.h"

#include <QPainter>

namespace {
// A colour whose top (alpha) byte is zero counts as absent.
bool HasAlpha(UIColor c) {
    return (c & 0xFF000000u) != 0;
}
} // namespace

void CCloudShareListItemUI::PaintBkColor(QPainter& painter) {
    // Normal and selected fills as the list gives them; hot shows as a frame.
    CControlUI::PaintBkColor(painter);
    IListOwnerUI* owner = GetOwner();
    if (!owner)
        return;
    const TListInfoUI* info = owner->GetListInfo();
    // The selected colour is used only when it has alpha; a selected row with 0x00RRGGBB falls
    // back to the normal fill.
    const UIColor fill = IsItemSelected() && HasAlpha(info->dwSelectedBkColor)
                             ? info->dwSelectedBkColor
                             : info->dwBkColor;
    CRenderEngine::DrawColor(painter, rect(), fill);
}

void CCloudShareListItemUI::PaintBorder(QPainter& painter) {
    CListContainerElementUI::PaintBorder(painter);
    IListOwnerUI* owner = GetOwner();
    // No frame over a selected or disabled row, or without an owner.
    if (!owner || !IsHot() || IsItemSelected() || !IsEnabled())
        return;
    const TListInfoUI* info = owner->GetListInfo();
    if (HasAlpha(info->dwHotBkColor))
        CRenderEngine::DrawRect(painter, rect(), 1, info->dwHotBkColor);
}
