#pragma once

// The main window's colour palette window: one at a time, at the main window's DPI,
// recorded while it is open so that closing the main window closes it too.

#include "uikit/UIDefines.h"

class CColorSelectWnd;
class CPaintManagerUI;
class QWidget;

class MainWndPalette {
public:
    explicit MainWndPalette(CPaintManagerUI& pm) : m_pm(pm) {}
    MainWndPalette(const MainWndPalette&) = delete;
    MainWndPalette& operator=(const MainWndPalette&) = delete;

    // Shows the palette over the main window starting from initial; true with *chosen
    // when the user accepted a colour. false at once while a palette is open.
    bool Choose(DWORD initial, DWORD* chosen);
    bool IsOpen() const { return m_open != nullptr; }
    CColorSelectWnd* OpenWindow() const { return m_open; }
    // Cancels an open palette.
    void Close();

private:
    CPaintManagerUI& m_pm;
    CColorSelectWnd* m_open = nullptr;
};
