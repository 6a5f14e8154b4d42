#include "dialogs/CAboutWnd.h"

#include "device/DeviceCatalog.h"
#include "uikit/CResourceManager.h"

namespace {
constexpr UINT kLanguageMessage = 3089;
} // namespace

QString CAboutWnd::VersionText() {
    QString version;
    for (const UpdateIdentity& row : kUpdateIdentities) {
        if (row.category == 0)
            version = QString::fromLatin1(row.versionText);
    }
    return CResourceManager::GetInstance()->GetText(QStringLiteral("software_rev_text")) + version;
}

void CAboutWnd::InitWindow() {
    ShowVersion();
}

void CAboutWnd::ShowVersion() {
    if (CControlUI* label = m_pm.FindControl(QStringLiteral("software_ver_label")))
        label->SetText(VersionText());
}

void CAboutWnd::OnClick(TNotifyUI& msg) {
    const QString name = msg.pSender ? msg.pSender->GetName() : QString();
    if (name == QLatin1String("closebtn")) {
        Close(IDCANCEL);
        return;
    }
    if (name == QLatin1String("homepage_btn"))
        return;
    WindowImplBase::OnClick(msg);
}

LRESULT CAboutWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    if (uMsg == kLanguageMessage) {
        ShowVersion();
        bHandled = true;
        return 0;
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
