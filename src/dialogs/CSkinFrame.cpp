#include "dialogs/CSkinFrame.h"

#include "dialogs/CMsgWnd.h"
#include "dialogs/SkinChange.h"
#include "dialogs/SkinSettings.h"
#include "platform/DebugLog.h"
#include "platform/ProgramIdentity.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CResourceManager.h"
#include "uikit/CTabLayoutUI.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

namespace {

CSkinFrame::FileDialog& FileDialogSlot() {
    static CSkinFrame::FileDialog dialog;
    return dialog;
}

QString SystemFileDialog(QWidget* parent) {
    const QString title =
        CResourceManager::GetInstance()->GetText(QStringLiteral("skin_custom_title"));
    return QFileDialog::getOpenFileName(
        parent, title, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        QStringLiteral("(*.png);;(*.*)"));
}

// The DPI of the window that owns widget; 96 without one.
int DpiOf(QWidget* widget) {
    CWindowWnd* window = CWindowWnd::FromHWND(widget);
    CPaintManagerUI* pm = window ? window->GetPaintManager() : nullptr;
    return pm ? pm->GetDPI() : CDPI::kDefaultDPI;
}

bool Is(const QString& name, const char* wanted) {
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

CSkinFrame::CSkinFrame(CControlUI* anchor, QWidget* owner) : m_owner(owner), m_anchor(anchor) {}

CSkinFrame* CSkinFrame::Open(CControlUI* anchor, QWidget* owner) {
    auto* frame = new CSkinFrame(anchor, owner);
    frame->Create(nullptr, tivrel::WindowCaption("Skin"), WS_POPUP | WS_VISIBLE,
                  WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    if (!frame->IsWindow()) {
        delete frame;
        return nullptr;
    }
    return frame;
}

void CSkinFrame::SetFileDialog(FileDialog dialog) {
    FileDialogSlot() = std::move(dialog);
}

LRESULT CSkinFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) {
        OnCreate();
        return 0;
    }
    LRESULT result = 0;
    if (uMsg != WM_CLOSE && uMsg != WM_DESTROY &&
        m_pm.PreMessageHandler(uMsg, wParam, lParam, result))
        return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CSkinFrame::OnCreate() {
    QWidget* host = GetHWND();
    SetIcon(QIcon(CResourceManager::GetInstance()->GetImagePath(QStringLiteral("ICON_107"))));
    m_pm.Init(host, GetWindowClassName());
    host->setStyleSheet(CResourceManager::GetInstance()->GetStyleSheet());
    // The frame belongs to the main window's look: the same DPI.
    m_pm.SetDPI(DpiOf(m_owner));
    CDialogBuilder builder;
    CControlUI* root = builder.Create(QStringLiteral("skin.xml"), {}, nullptr, &m_pm);
    if (!root) {
        TIVREL_DEBUG(QStringLiteral("skin frame: layout skin.xml not loaded"));
        return;
    }
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    Place();
}

void CSkinFrame::Place() {
    QWidget* host = GetHWND();
    const QSize size = m_pm.GetDPIObj()->Scale(m_pm.GetInitSize());
    QPoint topLeft;
    if (m_anchor && m_anchor->isVisible()) {
        // Right edges aligned, just below the button.
        topLeft = m_anchor->mapToGlobal(QPoint(m_anchor->width(), m_anchor->height())) -
                  QPoint(size.width(), 0);
    } else if (m_owner) {
        topLeft = m_owner->mapToGlobal(QPoint(m_owner->width() - size.width(), 0));
    } else {
        return;
    }
    host->move(topLeft);
}

void CSkinFrame::ShowPage(int page) {
    if (auto* tab = m_pm.FindControlAs<CTabLayoutUI>(QStringLiteral("skin_tab")))
        tab->SelectItem(page);
}

void CSkinFrame::Notify(TNotifyUI& msg) {
    if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender)
        return;
    CControlUI* sender = msg.pSender;
    const QString name = sender->GetName();
    if (Is(name, "skin_image_btn")) {
        const QString image = sender->GetUserData();
        SkinChangeSubject().Broadcast({false, 0, image});
        SkinSettings::StoreSkinImage(image);
    } else if (Is(name, "skin_color_btn")) {
        const DWORD colour = sender->GetBkColor();
        SkinChangeSubject().Broadcast({true, colour, {}});
        SkinSettings::StoreColour(colour);
    } else if (Is(name, "skin_color")) {
        ShowPage(1);
    } else if (Is(name, "skin_image")) {
        ShowPage(0);
    } else if (Is(name, "skin_reset")) {
        SkinChangeSubject().Broadcast({false, 0, QLatin1String(SkinSettings::kDefaultImage)});
        SkinSettings::StoreDefault();
    } else if (Is(name, "skin_Custom")) {
        // The frame gives way to the file dialog, as a pop-up does when another window
        // takes the focus; the choice goes on without it.
        QPointer<QWidget> owner = m_owner;
        QMetaObject::invokeMethod(
            qApp, [owner] { ChooseCustomPicture(owner); }, Qt::QueuedConnection);
        Close(IDCANCEL);
    }
}

void CSkinFrame::ChooseCustomPicture(QWidget* owner) {
    // The dialog's loop may outlive the owner (the program ends from the tray).
    const QPointer<QWidget> guard(owner);
    const FileDialog& dialog = FileDialogSlot();
    const QString chosen = dialog ? dialog(owner) : SystemFileDialog(owner);
    owner = guard.data();
    if (chosen.isEmpty())
        return;
    CustomBackground::Refusal why = CustomBackground::Refusal::None;
    const QString stored = CustomBackground::Import(chosen, &why);
    if (stored.isEmpty()) {
        ShowMessage(owner, {}, CustomBackground::MessageKey(why), DpiOf(owner), true,
                    MSG_BUTTONS_NOTICE);
        return;
    }
    SkinChangeSubject().Broadcast({false, 0, stored});
    SkinSettings::StoreCustom(QFileInfo(stored).fileName());
}

void CSkinFrame::OnFinalMessage(QWidget* hWnd) {
    (void)hWnd;
    m_pm.RemoveNotifier(this);
    delete this;
}
