#pragma once

// A drop-down choice. Its items are list rows (usually ListLabelElement with
// text and userdata); choosing one reports "itemselect" (wParam the new
// index, lParam the old one). SelectItem by the program reports only when asked.

#include "uikit/CListUI.h"

#include <QSet>

class QComboBox;

class CComboUI : public CContainerUI, public IListOwnerUI {
    Q_OBJECT
public:
    explicit CComboUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("Combo"); }

    // The chosen item's text.
    QString GetText() const override;
    TListInfoUI* GetListInfo() override { return &m_info; }
    int GetCurSel() const override { return m_iCurSel; }
    bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = false) override;
    void OnItemPressed(int index, bool ctrl) override;
    void OnItemChanged(CControlUI* item) override;
    // Adds a text item (a text key when resourceText) and returns it.
    CListLabelElementUI* AddString(const QString& text, const QString& userData = {},
                                   bool resourceText = false);
    QComboBox* GetComboBox() const { return m_pCombo; }
    // A hidden item stays in the list (its index counts) but is not offered.
    void SetItemShown(int index, bool shown);
    bool IsItemShown(int index) const { return !m_hiddenRows.contains(index); }

    void SetAttribute(const QString& name, const QString& value) override;
    void SetEnabled(bool enabled = true) override;
    void OnDPIChanged() override;
    void RetranslateText() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void ArrangeItems(const QRect& rc) override;
    void OnItemsChanged() override;

private:
    void RefreshTexts();
    void OnActivated(int index);
    QComboBox* m_pCombo;
    TListInfoUI m_info;
    int m_iCurSel = -1;
    int m_iProgrammatic = 0;
    QSet<int> m_hiddenRows;
};
