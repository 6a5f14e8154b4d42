#pragma once

// One entry of the settings window's update list: name with its selection box,
// current and offered version, state text, progress and done mark, built from
// "device_Update_list_item.xml". The entry's user data is its download address.

#include "uikit/CListUI.h"

class CCheckBoxUI;

class CUpdateInfoListItemUI : public CListContainerElementUI {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit CUpdateInfoListItemUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("UpdateInfoListItemUI"); }

    // Builds the children from the skin; false when the layout is missing.
    bool Build(CPaintManagerUI* manager);

    int State() const { return m_state; }
    // Shows state (0-8); the same state again changes nothing. A text key replaces
    // the state's own text until the next change.
    void SetState(int state, const QString& textKey = {});
    QString StateTextKey() const { return m_textKey; }
    void SetProgress(int percent);
    int Progress() const { return m_progress; }

    void SetName(const QString& name);
    QString Name() const { return m_name; }
    void SetCurrentVersion(const QString& text);
    QString CurrentVersion() const { return m_current; }
    void SetOfferedVersion(const QString& text);
    QString OfferedVersion() const { return m_offered; }

    CCheckBoxUI* SelectBox() const;
    bool IsChecked() const;
    void SetChecked(bool checked, bool notify);
    void SetSelectable(bool enabled);

    // The state's text key (0-8).
    static QString StateText(int state);
    void RetranslateText() override;

private:
    CControlUI* Child(const char* name) const;
    void ShowStateText();

    int m_state = -1;
    int m_progress = 0;
    QString m_textKey;
    QString m_name;
    QString m_current;
    QString m_offered;
};
