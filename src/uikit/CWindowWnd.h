#pragma once

// A top-level window that receives numbered window messages in
// HandleMessage. Qt events of the window arrive as the matching messages
// (WM_CREATE, WM_CLOSE, WM_DESTROY, WM_SIZE, WM_ACTIVATE, WM_SHOWWINDOW,
// WM_TIMER); other threads reach it with SendMessage and PostMessage.

#include "uikit/UIDefines.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class CPaintManagerUI;
class QIcon;

namespace uikit_detail {
struct MessageChannel;
struct ModalState;
class WindowHost;
} // namespace uikit_detail

class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    // The window's widget; nullptr before Create and after the window is destroyed.
    QWidget* GetHWND() const;
    bool IsWindow() const { return GetHWND() != nullptr; }
    virtual QString GetWindowClassName() const = 0;
    // The window's paint manager, if it has one (for caption dragging and layout).
    virtual CPaintManagerUI* GetPaintManager() { return nullptr; }

    // Creates the window; cx or cy of 0 takes the layout's size. WS_VISIBLE shows it.
    QWidget* Create(QWidget* parent, const QString& caption, DWORD style = UI_WNDSTYLE_FRAME,
                    DWORD exStyle = 0, int x = 0, int y = 0, int cx = 0, int cy = 0);
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window modally and returns the result given to Close.
    UINT ShowModal();
    // Closes the window (WM_CLOSE); a modal loop returns result.
    void Close(UINT result = IDOK);
    void CenterWindow();
    void ResizeClient(int cx, int cy);
    void SetIcon(const QIcon& icon);
    // Destroys the window now: WM_DESTROY, then OnFinalMessage.
    void DestroyWindow();

    // Runs HandleMessage on the UI thread and returns its result; blocks a
    // calling worker thread until then (0 if the window goes away first).
    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message; payload stays alive until it has been handled.
    bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0,
                     std::shared_ptr<void> payload = {});
    // A window timer: WM_TIMER with wParam = id until killed.
    bool SetTimer(UINT id, UINT elapse);
    bool KillTimer(UINT id);

    // Ends the UI thread's message loop.
    static void PostQuitMessage(int exitCode);
    // The window object behind a window widget (or one of its controls).
    static CWindowWnd* FromHWND(QWidget* widget);

    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    // Default handling: WM_CLOSE destroys the window, WM_SYSCOMMAND minimises,
    // maximises, restores or closes it.
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The window is gone; an object that owns itself may delete itself here.
    virtual void OnFinalMessage(QWidget* hWnd);

private:
    QPointer<uikit_detail::WindowHost> m_host;
    std::shared_ptr<uikit_detail::MessageChannel> m_channel;
    std::weak_ptr<uikit_detail::ModalState> m_modal;
    bool m_destroying = false;
};
