/*
 * Wraps a QComboBox that fills the control. The container's items stay as hidden children whose
 * texts RefreshTexts copies into the box by index, and m_iCurSel holds the selection. SelectItem
 * updates each item's selected flag and the box. Box changes made by code run inside a QuietScope
 * on m_iProgrammatic, and OnActivated acts only while that counter is zero. Hidden rows are a set
 * of indexes applied to the popup's list view.
 */
#include "uikit/CComboUI.h"

#include "uikit/QuietScope.h"

#include <QComboBox>
#include <QListView>

CComboUI::CComboUI(QWidget* parent) : CContainerUI(parent), m_pCombo(new QComboBox(this)) {
    m_pCombo->setCursor(Qt::PointingHandCursor);
    // Focus given to the control (by a reader, by a label) goes to the box inside.
    setFocusProxy(m_pCombo);
    // activated is emitted for the user's choices only.
    connect(m_pCombo, &QComboBox::activated, this, [this](int index) { OnActivated(index); });
}

QString CComboUI::GetText() const {
    CControlUI* item = GetItemAt(m_iCurSel);
    return item ? item->GetText() : QString();
}

bool CComboUI::SelectItem(int index, bool takeFocus, bool triggerEvent) {
    // An index of -1 is accepted and clears the selection. Any other out-of-range index fails and
    // changes nothing.
    if (index < -1 || index >= GetCount())
        return false;
    const int old = m_iCurSel;
    m_iCurSel = index;
    for (int i = 0; i < GetCount(); ++i) {
        if (auto* item = dynamic_cast<IListItemUI*>(GetItemAt(i)))
            item->SetItemSelected(i == index);
    }
    {
        QuietScope quiet(m_iProgrammatic);
        m_pCombo->setCurrentIndex(index);
    }
    if (takeFocus)
        m_pCombo->setFocus();
    // Notifies only when asked and only when the index really changed. wParam is the new index and
    // lParam the old one.
    if (triggerEvent && old != index)
        SendNotify(DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(index), old);
    return true;
}

void CComboUI::OnItemPressed(int index, bool ctrl) {
    (void)ctrl;
    SelectItem(index, false, true);
}

void CComboUI::OnItemChanged(CControlUI* item) {
    (void)item;
    RefreshTexts();
}

CListLabelElementUI* CComboUI::AddString(const QString& text, const QString& userData,
                                         bool resourceText) {
    auto* item = new CListLabelElementUI;
    item->SetResourceText(resourceText);
    item->SetText(text);
    item->SetUserData(userData);
    Add(item);
    return item;
}

void CComboUI::SetAttribute(const QString& name, const QString& value) {
    // The index is only stored here. The box shows it at the next RefreshTexts, and OnItemsChanged
    // resets it to -1 while it is at or beyond the item count.
    if (name.compare(QLatin1String("selectedid"), Qt::CaseInsensitive) == 0)
        m_iCurSel = value.toInt();
    else
        CContainerUI::SetAttribute(name, value);
}

void CComboUI::SetEnabled(bool enabled) {
    CContainerUI::SetEnabled(enabled);
    m_pCombo->setEnabled(enabled);
}

void CComboUI::OnDPIChanged() {
    CContainerUI::OnDPIChanged();
    m_pCombo->setFont(GetPaintFont());
}

void CComboUI::RetranslateText() {
    CContainerUI::RetranslateText();
    RefreshTexts();
}

void CComboUI::resizeEvent(QResizeEvent* event) {
    CContainerUI::resizeEvent(event);
    m_pCombo->setGeometry(rect());
}

void CComboUI::ArrangeItems(const QRect& rc) {
    // Items live in the drop-down, not on the control.
    (void)rc;
}

void CComboUI::OnItemsChanged() {
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = GetItemAt(i);
        // Items are never shown on the control itself. They only supply text and receive their
        // owner and index.
        item->QWidget::setVisible(false);
        if (auto* row = dynamic_cast<IListItemUI*>(item)) {
            row->SetOwner(this);
            row->SetIndex(i);
        }
    }
    if (m_iCurSel >= GetCount())
        m_iCurSel = -1;
    // Only an empty list clears the hidden set. Other changes keep its indexes as they are.
    if (GetCount() == 0)
        m_hiddenRows.clear();
    RefreshTexts();
}

void CComboUI::RefreshTexts() {
    QuietScope quiet(m_iProgrammatic);
    const int count = GetCount();
    // The box is trimmed first, then texts are overwritten in place or appended, so box row i
    // always mirrors item i. For example, 5 rows and 3 items remove two rows and set three texts.
    while (m_pCombo->count() > count)
        m_pCombo->removeItem(m_pCombo->count() - 1);
    for (int i = 0; i < count; ++i) {
        const QString text = GetItemAt(i)->GetText();
        if (i < m_pCombo->count())
            m_pCombo->setItemText(i, text);
        else
            m_pCombo->addItem(text);
    }
    // Hidden flags are applied again for every row, since rows may just have been added. If the
    // popup view is not a QListView, hiding is skipped.
    if (auto* view = qobject_cast<QListView*>(m_pCombo->view())) {
        for (int i = 0; i < count; ++i)
            view->setRowHidden(i, m_hiddenRows.contains(i));
    }
    m_pCombo->setCurrentIndex(m_iCurSel);
}

void CComboUI::SetItemShown(int index, bool shown) {
    if (shown)
        m_hiddenRows.remove(index);
    else
        m_hiddenRows.insert(index);
    // The set changes even for indexes the box does not have yet. RefreshTexts applies those
    // later.
    if (auto* view = qobject_cast<QListView*>(m_pCombo->view());
        view && index >= 0 && index < m_pCombo->count())
        view->setRowHidden(index, !shown);
}

void CComboUI::OnActivated(int index) {
    // Only a user choice arriving while no programmatic change is running becomes a selection that
    // notifies.
    if (m_iProgrammatic == 0)
        SelectItem(index, false, true);
}
