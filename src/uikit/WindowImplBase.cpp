/*
 * Base window that builds its controls from a skin layout and routes window messages.
 * HandleMessage gives the paint manager the first chance at each message. It then dispatches
 * create, close, destroy and size to overridable handlers, then calls HandleCustomMessage, and
 * finally CWindowWnd's default. OnCreate sets up the paint manager on the host widget, builds the
 * layout with this object as the builder's callback, attaches it and registers this object as a
 * notifier. It then calls InitWindow and sends windowinit. The notifier is removed both in
 * OnFinalMessage and in the destructor.
 */
#include "uikit/WindowImplBase.h"

#include "platform/DebugLog.h"
#include "uikit/CControlUI.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CResourceManager.h"

WindowImplBase::~WindowImplBase() {
    m_pm.RemoveNotifier(this);
}

CControlUI* WindowImplBase::CreateControl(const QString& className) {
    (void)className;
    // With no custom control classes here, the builder receives null for every class name.
    return nullptr;
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_CLICK)
        OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
    // A notification without a sender gives an empty name and does nothing.
    const QString name = msg.pSender ? msg.pSender->GetName() : QString();
    if (name == QLatin1String("closebtn"))
        Close(IDCANCEL);
    else if (name == QLatin1String("minbtn"))
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == QLatin1String("maxbtn"))
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == QLatin1String("restorebtn"))
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // When the paint manager reports the message handled, its result is returned and none of the
    // handlers below run.
    if (m_pm.PreMessageHandler(uMsg, wParam, lParam, result))
        return result;
    bool handled = true;
    switch (uMsg) {
    case WM_CREATE:
        result = OnCreate(uMsg, wParam, lParam, handled);
        break;
    case WM_CLOSE:
        result = OnClose(uMsg, wParam, lParam, handled);
        break;
    case WM_DESTROY:
        result = OnDestroy(uMsg, wParam, lParam, handled);
        break;
    case WM_SIZE:
        result = OnSize(uMsg, wParam, lParam, handled);
        break;
    default:
        handled = false;
        break;
    }
    // By default the close, destroy and size handlers leave handled false, so their messages go on
    // to HandleCustomMessage and then to CWindowWnd. An override that sets bHandled stops that
    // default processing.
    if (handled)
        return result;
    result = HandleCustomMessage(uMsg, wParam, lParam, handled);
    if (handled)
        return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam,
                                            bool& bHandled) {
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    bHandled = true;
    QWidget* host = GetHWND();
    m_pm.Init(host, GetWindowClassName());
    host->setStyleSheet(CResourceManager::GetInstance()->GetStyleSheet());
    CDialogBuilder builder;
    CControlUI* root = builder.Create(GetSkinFile(), {}, this, &m_pm);
    if (!root) {
        TIVREL_DEBUG(QStringLiteral("window %1: layout %2 not loaded")
                         .arg(GetWindowClassName(), GetSkinFile()));
        // -1 from creation signals that the layout could not be built. The paint manager is
        // already initialised at this point, but nothing is attached.
        return -1;
    }
    // InitWindow runs only after the tree is attached and this window is registered as a notifier.
    // windowinit follows InitWindow.
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    InitWindow();
    m_pm.SendNotify(root, DUI_MSGTYPE_WINDOWINIT, 0, 0, true);
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    bHandled = false;
    // Before a layout is attached there is no root, and resizing sends no notification.
    if (m_pm.GetRoot())
        m_pm.SendNotify(m_pm.GetRoot(), DUI_MSGTYPE_WINDOWSIZE, wParam, lParam);
    return 0;
}

void WindowImplBase::OnFinalMessage(QWidget* hWnd) {
    (void)hWnd;
    m_pm.RemoveNotifier(this);
}
