/*
 * Keeps at most one colour palette window open over the main window, recording it while open so
 * Close can cancel it from outside.
 */
#include "ui/MainWndPalette.h"

#include "dialogs/CColorSelectWnd.h"
#include "uikit/CPaintManagerUI.h"

bool MainWndPalette::Choose(DWORD initial, DWORD* chosen) {
    if (m_open)
        return false;
    // The callback records the window while Choose runs; it is cleared when Choose returns.
    const bool accepted =
        CColorSelectWnd::Choose(m_pm.GetPaintWindow(), m_pm.GetDPI(), initial, chosen,
                                [this](CColorSelectWnd* wnd) { m_open = wnd; });
    m_open = nullptr;
    return accepted;
}

void MainWndPalette::Close() {
    if (m_open)
        m_open->Close(CColorSelectWnd::kCancelled);
}
