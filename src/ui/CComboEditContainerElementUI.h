#pragma once

// A list row with editable content built from
// "XML\\CustomControlXML\\ComboEditElementItem.xml": two options ("text1",
// "text2") and a delay edit ("delay_edit"). The row notes when the user
// changes any of them. Return on the row activates it and reports "return".

#include "uikit/CListUI.h"

#include <QPointer>

class CComboEditContainerElementUI : public CListContainerElementUI, public INotifyUI {
    Q_OBJECT
public:
    explicit CComboEditContainerElementUI(QWidget* parent = nullptr);
    ~CComboEditContainerElementUI() override;
    QString GetClass() const override { return QStringLiteral("ComboEditContainerElement"); }

    void DoInit() override;
    void Notify(TNotifyUI& msg) override;
    void SetAttribute(const QString& name, const QString& value) override;

    bool IsChanged() const { return m_bChanged; }
    void SetChanged(bool changed) { m_bChanged = changed; }
    CControlUI* GetText1() const { return m_pText1; }
    CControlUI* GetText2() const { return m_pText2; }
    CControlUI* GetDelayEdit() const { return m_pDelayEdit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<CPaintManagerUI> m_pNotifyManager;
    QPointer<CControlUI> m_pText1;
    QPointer<CControlUI> m_pText2;
    QPointer<CControlUI> m_pDelayEdit;
    bool m_bChanged = false;
};
