#include "dialogs/CMsgWnd.h"

#include "platform/DebugLog.h"
#include "platform/ProgramIdentity.h"
#include "uikit/CControlUI.h"
#include "uikit/CDPI.h"

#include <QKeySequence>
#include <QRect>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::array<int, 7> kSupportedDpis = {48, 72, 96, 120, 144, 168, 192};

const QString kTitleName = QStringLiteral("MessageTitle");
const QString kTextName = QStringLiteral("MessageText");
const QString kConfirmName = QStringLiteral("confirm_btn");
const QString kCancelName = QStringLiteral("cancel_btn");
const QString kCloseName = QStringLiteral("closebtn");

// Whether a button of the box can be used at all: hidden or disabled
// buttons never answer the question.
bool IsUsable(const CControlUI* control) {
    return control && control->IsVisible() && control->IsEnabled();
}

} // namespace

CMsgWnd::~CMsgWnd() {
    QObject::disconnect(m_screenConnection);
}

void CMsgWnd::InitWindow() {
    m_pCloseBtn = m_pm.FindControl(kCloseName);
    AddKeyShortcuts();
}

void CMsgWnd::AddKeyShortcuts() {
    QWidget* host = GetHWND();
    if (!host)
        return;
    // Escape answers "no", Return "yes", as every message box does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), host);
    QObject::connect(escape, &QShortcut::activated, host, [this] { Close(MSG_RESULT_CANCEL); });
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* confirm = new QShortcut(QKeySequence(key), host);
        QObject::connect(confirm, &QShortcut::activated, host, [this] {
            if (IsUsable(m_pm.FindControl(kConfirmName)))
                Close(MSG_RESULT_CONFIRM);
        });
    }
}

void CMsgWnd::OnClick(TNotifyUI& msg) {
    CControlUI* sender = msg.pSender;
    if (!IsUsable(sender))
        return;
    const QString name = sender->GetName();
    if (sender == m_pCloseBtn || name == kCancelName)
        Close(MSG_RESULT_CANCEL);
    else if (name == kConfirmName)
        Close(MSG_RESULT_CONFIRM);
}

LRESULT CMsgWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    bHandled = false;
    if (uMsg == WM_SHOWWINDOW && wParam != 0 && !m_screenConnection) {
        // The native window exists once shown; from then on follow its screen.
        if (QWindow* window = GetHWND() ? GetHWND()->windowHandle() : nullptr) {
            m_screenDpi = window->screen() ? window->screen()->logicalDotsPerInch() : 0;
            m_screenConnection =
                QObject::connect(window, &QWindow::screenChanged, GetHWND(),
                                 [this](QScreen* screen) { FollowScreen(screen); });
        }
    } else if (uMsg == WM_DPICHANGED) {
        SetDPI(LowWord(wParam));
        m_pm.ResetDPIAssets();
        // Geometry only: the box keeps its activation and stacking.
        if (const auto* suggested = reinterpret_cast<const QRect*>(lParam);
            suggested && suggested->isValid() && GetHWND())
            GetHWND()->setGeometry(*suggested);
        m_pm.NeedUpdate();
    }
    return 0;
}

void CMsgWnd::FollowScreen(QScreen* screen) {
    if (!screen || !GetHWND())
        return;
    const qreal screenDpi = screen->logicalDotsPerInch();
    const int dpi = DpiForScreenChange(m_dpi, m_screenDpi, screenDpi);
    m_screenDpi = screenDpi;
    if (dpi == m_dpi)
        return;
    // Keep the box centred where it was, at its new size.
    QRect suggested(QPoint(), GetHWND()->size() * dpi / m_dpi);
    suggested.moveCenter(GetHWND()->geometry().center());
    SendMessage(WM_DPICHANGED, static_cast<WPARAM>(MakeLParam(dpi, dpi)),
                reinterpret_cast<LPARAM>(&suggested));
}

int CMsgWnd::DpiForScreenChange(int windowDpi, qreal oldScreenDpi, qreal newScreenDpi) {
    if (oldScreenDpi <= 0 || newScreenDpi <= 0)
        return windowDpi;
    const qreal wanted = windowDpi * newScreenDpi / oldScreenDpi;
    int best = kSupportedDpis.front();
    for (const int dpi : kSupportedDpis) {
        if (std::abs(dpi - wanted) < std::abs(best - wanted))
            best = dpi;
    }
    return best;
}

void CMsgWnd::SetTitle(const QString& title) {
    if (title.isEmpty())
        return;
    if (CControlUI* label = m_pm.FindControl(kTitleName))
        label->SetText(title);
}

void CMsgWnd::SetMessageText(const QString& text, bool resourceText) {
    if (text.isEmpty())
        return;
    CControlUI* label = m_pm.FindControl(kTextName);
    if (!label)
        return;
    // A finished text must show as it is, even where the skin marks the label as a key.
    label->SetResourceText(resourceText);
    label->SetText(text);
}

void CMsgWnd::SetDPI(int dpi) {
    if (!CDPI::IsSupportedDPI(dpi)) {
        TIVREL_DEBUG(QStringLiteral("MSG_WND DPI SET ERROR"));
        dpi = CDPI::kDefaultDPI;
    }
    m_dpi = dpi;
    m_pm.SetDPI(dpi);
}

void CMsgWnd::SetButtonLayout(int layout) {
    CControlUI* confirm = m_pm.FindControl(kConfirmName);
    CControlUI* cancel = m_pm.FindControl(kCancelName);
    if (layout != MSG_BUTTONS_NOTICE && layout != MSG_BUTTONS_QUESTION)
        return;
    if (confirm)
        confirm->SetVisible(true);
    if (cancel)
        cancel->SetVisible(layout == MSG_BUTTONS_QUESTION);
}

void CMsgWnd::OnFinalMessage(QWidget* hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    QObject::disconnect(m_screenConnection);
    delete this;
}

UINT ShowMessage(QWidget* parent, const QString& title, const QString& text, int dpi,
                 bool resourceText, int buttonLayout) {
    auto* wnd = new CMsgWnd;
    wnd->Create(parent, tivrel::WindowCaption("Message"), WS_POPUP | WS_CLIPCHILDREN,
                WS_EX_TOOLWINDOW);
    if (!wnd->IsWindow()) {
        delete wnd;
        return MSG_RESULT_CANCEL;
    }
    if (!wnd->GetPaintManager()->GetRoot()) {
        // Without its layout the box has nothing to click: don't wait on it.
        wnd->DestroyWindow();
        return MSG_RESULT_CANCEL;
    }
    wnd->SetTitle(title);
    wnd->SetMessageText(text, resourceText);
    if (dpi != wnd->GetDPI())
        wnd->SetDPI(dpi);
    wnd->SetButtonLayout(buttonLayout);
    wnd->CenterWindow();
    // The window deletes itself when it closes.
    return wnd->ShowModal() == MSG_RESULT_CONFIRM ? MSG_RESULT_CONFIRM : MSG_RESULT_CANCEL;
}
