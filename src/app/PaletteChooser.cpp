#include "app/PaletteChooser.h"

#include "dialogs/CColorSelectWnd.h"
#include "mouse/MousePerformancePanel.h"
#include "ui/CMainWnd.h"
#include "uikit/CDPI.h"

namespace {

bool ChooseInPalette(QWidget* owner, QColor initial, QColor* chosen) {
    const DWORD start = static_cast<DWORD>(initial.rgb()) | 0xFF000000u;
    DWORD colour = 0;
    bool accepted = false;
    if (auto* main = dynamic_cast<CMainWnd*>(CWindowWnd::FromHWND(owner)))
        accepted = main->ChooseColour(start, &colour);
    else
        accepted = CColorSelectWnd::Choose(owner, CDPI::kDefaultDPI, start, &colour);
    if (accepted && chosen)
        *chosen = QColor::fromRgb(static_cast<QRgb>(colour));
    return accepted;
}

} // namespace

void InstallPaletteChooser() {
    MousePerformancePanel::SetColourChooser(&ChooseInPalette);
}
