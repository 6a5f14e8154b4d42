#pragma once

// A window built from a skin layout. Derived windows name their layout
// (GetSkinFile), create their own control classes (CreateControl), set up
// in InitWindow and receive every control's notifications in Notify.

#include "uikit/CPaintManagerUI.h"
#include "uikit/CWindowWnd.h"

class WindowImplBase : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override;

    virtual QString GetSkinFile() = 0;
    CPaintManagerUI* GetPaintManager() override { return &m_pm; }

    // Called once the layout is built and attached, before "windowinit".
    virtual void InitWindow() {}
    CControlUI* CreateControl(const QString& className) override;
    // Default: the caption buttons "closebtn", "minbtn", "maxbtn", "restorebtn".
    void Notify(TNotifyUI& msg) override;
    virtual void OnClick(TNotifyUI& msg);

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    // Messages the standard handlers left; set bHandled to stop default handling.
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

protected:
    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    void OnFinalMessage(QWidget* hWnd) override;

    CPaintManagerUI m_pm;
};
