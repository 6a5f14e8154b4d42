/*
 * Builds the row's children from an XML layout in DoInit, caches three named sub-controls and
 * registers the row with its paint manager as a notifier. Notify then raises the changed flag when
 * one of them reports a selection change or the delay edit reports Return; only SetChanged lowers
 * it again.
 */
#include "ui/CComboEditContainerElementUI.h"

#include "uikit/CDialogBuilder.h"
#include "uikit/CPaintManagerUI.h"

#include <QKeyEvent>

namespace {
const QString kItemLayout = QStringLiteral("XML\\CustomControlXML\\ComboEditElementItem.xml");
} // namespace

CComboEditContainerElementUI::CComboEditContainerElementUI(QWidget* parent)
    : CListContainerElementUI(parent) {}

CComboEditContainerElementUI::~CComboEditContainerElementUI() {
    // QPointer is null once the manager is gone, and set only when registration succeeded.
    if (m_pNotifyManager)
        m_pNotifyManager->RemoveNotifier(this);
}

void CComboEditContainerElementUI::DoInit() {
    CListContainerElementUI::DoInit();
    CPaintManagerUI* manager = GetManager();
    CDialogBuilder builder;
    // The children must exist before the FindSubControl lookups below.
    builder.Create(kItemLayout, {}, nullptr, manager, this);
    m_pText1 = FindSubControl(QStringLiteral("text1"));
    m_pText2 = FindSubControl(QStringLiteral("text2"));
    m_pDelayEdit = FindSubControl(QStringLiteral("delay_edit"));
    if (manager && manager->AddNotifier(this))
        m_pNotifyManager = manager;
}

void CComboEditContainerElementUI::Notify(TNotifyUI& msg) {
    if (!msg.pSender)
        return;
    const bool fromOption =
        msg.pSender == m_pText1 || msg.pSender == m_pText2 || msg.pSender == m_pDelayEdit;
    // Any of the three may report a selection change, but only the delay edit's Return counts.
    if (fromOption && msg.sType == DUI_MSGTYPE_SELECTCHANGED)
        m_bChanged = true;
    else if (msg.pSender == m_pDelayEdit && msg.sType == DUI_MSGTYPE_RETURN)
        m_bChanged = true;
}

void CComboEditContainerElementUI::SetAttribute(const QString& name, const QString& value) {
    // Lower-cased, so the image attributes are dropped whatever their case.
    const QString key = name.toLower();
    // The row's look comes from its content.
    if (key == QLatin1String("normalimage") || key == QLatin1String("hotimage") ||
        key == QLatin1String("selectedimage"))
        return;
    CListContainerElementUI::SetAttribute(name, value);
}

void CComboEditContainerElementUI::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter never reach the base handler, even when activation fails.
        if (Activate())
            SendNotify(DUI_MSGTYPE_RETURN);
        return;
    }
    CListContainerElementUI::keyPressEvent(event);
}
