#pragma once

// The program's modal message box: a notice with one button or a yes/no
// question, built from the skin layout "XML_MSG". ShowMessage is the one way
// the program shows a message to the user.

#include "uikit/WindowImplBase.h"

#include <QMetaObject>
#include <QString>

class QScreen;

// Button layouts of the message box.
inline constexpr int MSG_BUTTONS_NOTICE = 0;   // "confirm_btn" only
inline constexpr int MSG_BUTTONS_QUESTION = 1; // "confirm_btn" and "cancel_btn"

// Modal results of the message box.
inline constexpr UINT MSG_RESULT_CANCEL = 0;
inline constexpr UINT MSG_RESULT_CONFIRM = 1;

class CMsgWnd : public WindowImplBase {
public:
    CMsgWnd() = default;
    ~CMsgWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("MsgWnd"); }
    QString GetSkinFile() override { return QStringLiteral("XML_MSG"); }

    void InitWindow() override;
    void OnClick(TNotifyUI& msg) override;
    // WM_DPICHANGED: wParam's low word is the new DPI, lParam points to a
    // QRect with the suggested window geometry (may be 0).
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // An empty title or text keeps what the skin shows.
    void SetTitle(const QString& title);
    void SetMessageText(const QString& text, bool resourceText);
    // Unsupported values fall back to 96 with the debug line "MSG_WND DPI SET ERROR".
    void SetDPI(int dpi);
    int GetDPI() const { return m_dpi; }
    // MSG_BUTTONS_NOTICE or MSG_BUTTONS_QUESTION; other values keep the skin's buttons.
    void SetButtonLayout(int layout);

    // The DPI to follow when the window moves between screens of different
    // density: the current DPI scaled by the change, snapped to a supported value.
    static int DpiForScreenChange(int windowDpi, qreal oldScreenDpi, qreal newScreenDpi);

protected:
    void OnFinalMessage(QWidget* hWnd) override;

private:
    void FollowScreen(QScreen* screen);
    void AddKeyShortcuts();

    int m_dpi = 96;
    CControlUI* m_pCloseBtn = nullptr;
    qreal m_screenDpi = 0;
    QMetaObject::Connection m_screenConnection;
};

// Shows a message box over parent (may be nullptr) and waits for the user.
// title and text may be empty (the skin's texts stay); with resourceText the
// text is a language key. Returns MSG_RESULT_CONFIRM when the user confirmed,
// MSG_RESULT_CANCEL otherwise.
UINT ShowMessage(QWidget* parent, const QString& title, const QString& text, int dpi,
                 bool resourceText, int buttonLayout);
