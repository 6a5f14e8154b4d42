/*
 * Keeps one update-list row in step with its state. Each setter stores its value and pushes it to
 * a named child control built from the item layout. SetState derives everything else from one
 * state number: whether the selection box is enabled, the progress and done marks, the text colour
 * and the status text. Build must run first; until it does, the children are not there, so the
 * setters only store their values.
 */
#include "online/CUpdateInfoListItemUI.h"

#include "online/UpdateCheck.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"

#include <array>

namespace {

constexpr UIColor kDoneTextColour = 0xFF666666;
constexpr UIColor kTextColour = 0xFFC9CED8;

// Indexed by state, 0 to 8. States 1 and 2 share one text key.
constexpr std::array<const char*, 9> kStateTexts = {
    "LessUpdateText", "NeedUpdateText", "NeedUpdateText", "DownloadWaitText", "DownloadIngText",
    "DownloadOkText", "UpdateIngText",  "UpdateOkText",   "UpdateFailText"};

} // namespace

// The fixed height keeps every row of the list the same size.
CUpdateInfoListItemUI::CUpdateInfoListItemUI(QWidget* parent) : CListContainerElementUI(parent) {
    SetFixedHeight(kHeight);
}

bool CUpdateInfoListItemUI::Build(CPaintManagerUI* manager) {
    CDialogBuilder builder;
    if (!builder.Create(QStringLiteral("XML\\CustomControlXML\\device_Update_list_item.xml"), {},
                        nullptr, manager, this))
        return false;
    // m_state starts at -1, so this first SetState always passes the "unchanged" check and styles
    // the fresh children.
    SetState(tivrel::online::kStateDone);
    return true;
}

// Searches through the paint manager once the item is attached to one. Otherwise it falls back to
// a Qt child search by object name. The const_cast is needed only because the manager's lookup
// takes a non-const parent.
CControlUI* CUpdateInfoListItemUI::Child(const char* name) const {
    const QString key = QString::fromLatin1(name);
    if (CPaintManagerUI* pm = GetManager())
        return pm->FindSubControlByName(const_cast<CUpdateInfoListItemUI*>(this), key);
    return findChild<CControlUI*>(key);
}

// Out-of-range states, such as the initial -1 or 9, give an empty key rather than indexing past
// the table.
QString CUpdateInfoListItemUI::StateText(int state) {
    if (state < 0 || state >= static_cast<int>(kStateTexts.size()))
        return {};
    return QString::fromLatin1(kStateTexts[static_cast<std::size_t>(state)]);
}

void CUpdateInfoListItemUI::SetState(int state, const QString& textKey) {
    // Both the state and the override key must match to skip. The same state with a new key still
    // re-renders, so a failure text can replace a plain one.
    if (state == m_state && textKey == m_textKey)
        return;
    m_state = state;
    m_textKey = textKey;
    using namespace tivrel::online;
    // The box can be ticked only in states that still need an update or that failed, so finished
    // or busy rows cannot be selected again.
    const bool selectable =
        state == kStateNeed || state == kStateNeedAgain || state == kStateFailed;
    SetSelectable(selectable);
    if (CControlUI* progress = Child("update_progress_value"))
        progress->SetVisible(state == kStateDownloading || state == kStateInstalling);
    if (CControlUI* busy = Child("update_status_ing"))
        busy->SetVisible(state == kStateInstalling || state == kStateDownloading);
    if (CControlUI* done = Child("update_status_ok"))
        done->SetVisible(state == kStateDownloaded);
    const UIColor colour = state == kStateDone ? kDoneTextColour : kTextColour;
    for (const char* name : {"check_name_select", "OldRev", "update_status_text"}) {
        if (CControlUI* child = Child(name))
            child->SetTextColor(colour);
    }
    // Entering a busy state restarts the percentage at 0. Repeating the same busy state returns
    // early above, so the progress already shown is kept.
    if (state == kStateDownloading || state == kStateInstalling)
        SetProgress(0);
    ShowStateText();
}

void CUpdateInfoListItemUI::ShowStateText() {
    if (CControlUI* text = Child("update_status_text"))
        text->SetText(m_textKey.isEmpty() ? StateText(m_state) : m_textKey);
}

void CUpdateInfoListItemUI::SetProgress(int percent) {
    // Out-of-range reports are pinned, so 150 shows as "100%" and -5 as "0%".
    m_progress = std::clamp(percent, 0, 100);
    if (CControlUI* value = Child("update_progress_value"))
        value->SetText(QStringLiteral("%1%2").arg(m_progress).arg(QLatin1Char('%')));
}

void CUpdateInfoListItemUI::SetName(const QString& name) {
    m_name = name;
    if (CControlUI* box = Child("check_name_select"))
        box->SetText(name);
}

void CUpdateInfoListItemUI::SetCurrentVersion(const QString& text) {
    m_current = text;
    if (CControlUI* label = Child("OldRev"))
        label->SetText(text);
}

void CUpdateInfoListItemUI::SetOfferedVersion(const QString& text) {
    m_offered = text;
    if (CControlUI* label = Child("updateRev")) {
        label->SetText(text);
        // An empty offered version also disables its label.
        label->SetEnabled(!text.isEmpty());
    }
}

CCheckBoxUI* CUpdateInfoListItemUI::SelectBox() const {
    return dynamic_cast<CCheckBoxUI*>(Child("check_name_select"));
}

bool CUpdateInfoListItemUI::IsChecked() const {
    const CCheckBoxUI* box = SelectBox();
    return box && box->GetCheck();
}

void CUpdateInfoListItemUI::SetChecked(bool checked, bool notify) {
    if (CCheckBoxUI* box = SelectBox())
        box->SetCheck(checked, notify);
}

void CUpdateInfoListItemUI::SetSelectable(bool enabled) {
    if (CCheckBoxUI* box = SelectBox())
        box->SetEnabled(enabled);
}

void CUpdateInfoListItemUI::RetranslateText() {
    CListContainerElementUI::RetranslateText();
    // Reapplies the status key after the base pass, so an override key keeps priority over the
    // state's own text.
    ShowStateText();
}
