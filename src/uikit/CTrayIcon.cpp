#include "uikit/CTrayIcon.h"

#include "uikit/CWindowWnd.h"

#include <QSystemTrayIcon>

CTrayIcon::CTrayIcon() = default;

CTrayIcon::~CTrayIcon() {
    DeleteTrayIcon();
}

void CTrayIcon::CreateTrayIcon(CWindowWnd* receiver, const QIcon& icon, const QString& tooltip,
                               UINT message, UINT iconId) {
    DeleteTrayIcon();
    m_pReceiver = receiver;
    m_uMessage = message;
    m_uIconId = iconId;
    m_pTray = new QSystemTrayIcon(icon, this);
    m_pTray->setToolTip(tooltip);
    connect(m_pTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Report(WM_LBUTTONUP);
                else if (reason == QSystemTrayIcon::Context)
                    Report(WM_RBUTTONUP);
            });
    // Desktops without a notification area simply show nothing.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_pTray->show();
}

void CTrayIcon::DeleteTrayIcon() {
    if (!m_pTray)
        return;
    m_pTray->hide();
    delete m_pTray;
    m_pTray = nullptr;
    m_pReceiver = nullptr;
}

bool CTrayIcon::SetTooltipText(const QString& tooltip) {
    if (!m_pTray)
        return false;
    m_pTray->setToolTip(tooltip);
    return true;
}

QString CTrayIcon::GetTooltipText() const {
    return m_pTray ? m_pTray->toolTip() : QString();
}

bool CTrayIcon::SetIcon(const QIcon& icon) {
    if (!m_pTray)
        return false;
    m_pTray->setIcon(icon);
    return true;
}

bool CTrayIcon::SetShowIcon() {
    if (!m_pTray || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_pTray->show();
    return true;
}

bool CTrayIcon::SetHideIcon() {
    if (!m_pTray)
        return false;
    m_pTray->hide();
    return true;
}

bool CTrayIcon::IsVisible() const {
    return m_pTray && m_pTray->isVisible();
}

void CTrayIcon::Report(LPARAM mouseMessage) {
    if (m_pReceiver && m_uMessage != 0)
        m_pReceiver->PostMessage(m_uMessage, m_uIconId, mouseMessage);
}

bool CTrayIcon::IsTrayAvailable() {
    if (s_availableForTest >= 0)
        return s_availableForTest != 0;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::SetTrayAvailableForTest(int available) {
    s_availableForTest = available;
}
