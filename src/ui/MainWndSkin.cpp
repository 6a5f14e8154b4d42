#include "ui/MainWndSkin.h"

#include "dialogs/CSkinFrame.h"
#include "dialogs/SkinSettings.h"
#include "uikit/CPaintManagerUI.h"

MainWndSkin::MainWndSkin(CPaintManagerUI& pm) : m_pm(pm) {
    SkinChangeSubject().AddReceiver(this);
}

int MainWndSkin::Receive(SkinChangedParam param) {
    CControlUI* root = m_pm.FindControl(QStringLiteral("root"));
    if (!root)
        return 0;
    if (param.bColor) {
        root->SetBkColor(param.bkcolor);
        root->SetBkImage(QString());
    } else {
        root->SetBkColor(0);
        root->SetBkImage(param.bgimage);
    }
    return 1;
}

void MainWndSkin::ApplyStored() {
    if (const std::optional<SkinChangedParam> stored = SkinSettings::Load())
        Receive(*stored);
}

void MainWndSkin::OpenFrame(CControlUI* anchor) {
    CloseFrame();
    if (CSkinFrame* frame = CSkinFrame::Open(anchor, m_pm.GetPaintWindow()))
        m_frame = frame->GetHWND();
}

void MainWndSkin::CloseFrame() {
    if (CSkinFrame* frame = Frame())
        frame->Close(IDCANCEL);
}

bool MainWndSkin::FrameOpen() const {
    return Frame() != nullptr;
}

CSkinFrame* MainWndSkin::Frame() const {
    return m_frame ? dynamic_cast<CSkinFrame*>(CWindowWnd::FromHWND(m_frame)) : nullptr;
}
