#include "uikit/CTabLayoutUI.h"

bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= GetCount())
        return false;
    m_iCurSel = index;
    ShowOnly(index);
    return true;
}

void CTabLayoutUI::ShowOnly(int index) {
    for (int i = 0; i < GetCount(); ++i)
        GetItemAt(i)->SetVisible(i == index);
    NeedUpdate();
}

void CTabLayoutUI::SetAttribute(const QString& name, const QString& value) {
    if (name.compare(QLatin1String("selectedid"), Qt::CaseInsensitive) == 0) {
        m_iInitSel = value.toInt();
        SelectItem(m_iInitSel);
        return;
    }
    CContainerUI::SetAttribute(name, value);
}

void CTabLayoutUI::OnItemsChanged() {
    // A child that joins later starts hidden; the selection stays in range.
    if (m_iCurSel >= GetCount())
        m_iCurSel = GetCount() - 1;
    const int target = m_iCurSel >= 0 ? m_iCurSel : m_iInitSel;
    if (target < GetCount())
        m_iCurSel = target;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = GetItemAt(i);
        if (item->IsVisible() != (i == target))
            item->SetVisible(i == target);
    }
}
