#pragma once

// Shows one child at a time (pages of a panel).

#include "uikit/CContainerUI.h"

class CTabLayoutUI : public CContainerUI {
    Q_OBJECT
public:
    explicit CTabLayoutUI(QWidget* parent = nullptr) : CContainerUI(parent) {}
    QString GetClass() const override { return QStringLiteral("TabLayout"); }

    int GetCurSel() const { return m_iCurSel; }
    // Shows child index and hides the others; false for an index out of range.
    virtual bool SelectItem(int index);
    bool SelectItem(CControlUI* control) { return SelectItem(GetItemIndex(control)); }

    void SetAttribute(const QString& name, const QString& value) override;

protected:
    void OnItemsChanged() override;

private:
    void ShowOnly(int index);
    int m_iCurSel = -1;
    int m_iInitSel = 0;
};
