#pragma once

// The main window's background: it receives the skin frame's choices and shows them
// on the window's "root", shows the stored choice at start, and opens the skin frame
// under "skinbtn".

#include "dialogs/SkinChange.h"

#include <QPointer>

class CPaintManagerUI;
class CSkinFrame;
class CControlUI;
class QWidget;

class MainWndSkin : public SkinChangeReceiver {
public:
    // Registers with the program's skin-change subject.
    explicit MainWndSkin(CPaintManagerUI& pm);

    // A colour clears the picture; a picture clears the colour. 1 when shown, 0
    // without a "root".
    int Receive(SkinChangedParam param) override;
    // The choice stored in "main.ini", when there is one that can be shown.
    void ApplyStored();
    // A new frame under anchor (each click opens one; an open one closes first).
    void OpenFrame(CControlUI* anchor);
    void CloseFrame();
    bool FrameOpen() const;
    CSkinFrame* Frame() const;

private:
    CPaintManagerUI& m_pm;
    QPointer<QWidget> m_frame; // the frame's window; the frame deletes itself
};
