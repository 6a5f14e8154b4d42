/*
 * The macro panel of a device page keeps a list of saved macros by name, backed by a MacroStore in
 * one folder, and shows the selected macro's events as CMacroActionRowUI rows. SetFolder loads the
 * store's index and should come before the list commands. SelectMacro turns a macro's stored
 * events into rows, and Save reads them back through TakeEvent. Menu commands insert mouse
 * presses, releases and moves after the selected row. Recording starts with StartRecording, which
 * picks a record mode and a delay mode; OnKeyEvent and OnMouseEvent then pass input for that mode
 * through a per-mode Filter, and Take either records a new row or replaces the selected row's
 * action.
 */
#include "pages/CMacroControlUI.h"

#include "macro/KeyCodeTable.h"
#include "macro/MacroLimits.h"
#include "macro/MouseActionTable.h"
#include "macro/ScanCodeTable.h"
#include "uikit/CButtonUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"

#include "platform/ProgramSettings.h"
#include <QElapsedTimer>

#include <QSettings>

#include <algorithm>

namespace {

// Style names for a row's labels: the name label uses the keyboard or mouse style, and the
// direction label uses the down, up or plain-text style.
constexpr char kKeyboardStyle[] = "macro_label_keyboard_style";
constexpr char kMouseStyle[] = "macro_label_mouse_style";
constexpr char kDownStyle[] = "macro_label_down_style";
constexpr char kUpStyle[] = "macro_label_up_style";
constexpr char kTextStyle[] = "macro_label_text_style";

// Event type numbers as they are stored in MacroEvent::type.
constexpr int kTypeMouseButton = static_cast<int>(MacroEventType::MouseButton);
constexpr int kTypeMoveX = static_cast<int>(MacroEventType::MouseMoveX);
constexpr int kTypeMoveY = static_cast<int>(MacroEventType::MouseMoveY);
constexpr int kTypeModifier = static_cast<int>(MacroEventType::ModifierKey);
constexpr int kTypeKey = static_cast<int>(MacroEventType::Key);
// In a MouseActionTable eventCode the top bit marks a press and the low seven bits are the event
// type (see EventOfRow); kKeyKind is the KeyCodeTable kind that NameKeyOf accepts.
constexpr BYTE kDownBit = 0x80;
constexpr BYTE kKeyKind = 0x20;
constexpr WORD kKeyDown = 0x0100;
constexpr WORD kSysKeyDown = 0x0104;
// Message codes that MouseAction compares: a left press or release can be the stop-button click,
// and the X-button messages are mapped by xButton to the forward or back rows.
constexpr WORD kLeftDown = 0x0201;
constexpr WORD kLeftUp = 0x0202;
constexpr WORD kXDown = 0x020B;
constexpr WORD kXUp = 0x020C;
// Mouse action rows of the forward and back buttons (press, release).
constexpr int kForwardRow = 6;
constexpr int kBackRow = 8;
// Rows 0 to kLastButtonRow hold button presses and releases; rows kFirstMoveRow to kLastMoveRow
// hold moves, the same rows that kMoveButtons uses.
constexpr int kLastButtonRow = 9;
constexpr int kFirstMoveRow = 10;
constexpr int kLastMoveRow = 13;

// Keys and modifiers get the keyboard style and are named from KeyCodeTable; every other type is
// treated as a mouse event.
bool IsKeyboardType(int type) {
    return type == kTypeModifier || type == kTypeKey;
}

// Menu items that insert mouse actions: the table row, or forward/back by bit.
struct MouseCommand {
    // A click entry sets both flags, so for example "right_click" inserts row 2 and then row 3.
    // Both rows get the fixed delay.
    const char* name;
    int row; // MouseActionTable row of the press (the release is row + 1)
    bool press;
    bool release;
};
constexpr MouseCommand kMouseCommands[] = {
    {"left_down", 0, true, false},   {"left_up", 0, false, true},
    {"left_click", 0, true, true},   {"right_down", 2, true, false},
    {"right_up", 2, false, true},    {"right_click", 2, true, true},
    {"middle_down", 4, true, false}, {"middle_up", 4, false, true},
    {"middle_click", 4, true, true}, {"forward_down", 6, true, false},
    {"forward_up", 6, false, true},  {"forward_click", 6, true, true},
    {"back_down", 8, true, false},   {"back_up", 8, false, true},
    {"back_click", 8, true, true},
};

// Each move button reads its distance from its own edit box.
struct MoveButton {
    const char* button;
    const char* edit;
    int row; // MouseActionTable move row
};
constexpr MoveButton kMoveButtons[] = {
    {"macro_inset_moveleftkey_btn", "mouse_x_left_edit", 10},
    {"macro_inset_moverightkey_btn", "mouse_x_right_edit", 11},
    {"macro_inset_moveupkey_btn", "mouse_y_up_edit", 12},
    {"macro_inset_movedownkey_btn", "mouse_y_down_edit", 13},
};

struct RecordCommand {
    const char* name;
    // A delayMode of 0 is resolved when recording starts, from the "macro_check_time" checkbox.
    // The "macro_action_edit" entry replaces the selected row's action instead of adding a row.
    int delayMode; // 0: fixed when "macro_check_time" is checked, else measured
    UINT mode;
};
constexpr RecordCommand kRecordCommands[] = {
    {"macro_btn_starredio", 0, CMacroControlUI::kRecordAppend},
    {"redio_previous_record_time", 0, CMacroControlUI::kRecordBefore},
    {"redio_previous_constant_time", CMacroControlUI::kDelayFixed, CMacroControlUI::kRecordBefore},
    {"redio_previous_ignore_time", CMacroControlUI::kDelayZero, CMacroControlUI::kRecordBefore},
    {"redio_later_record_time", 0, CMacroControlUI::kRecordAfter},
    {"redio_later_constant_time", CMacroControlUI::kDelayFixed, CMacroControlUI::kRecordAfter},
    {"redio_later_ignore_time", CMacroControlUI::kDelayZero, CMacroControlUI::kRecordAfter},
    {"macro_action_edit", CMacroControlUI::kDelayZero, CMacroControlUI::kRecordReplace},
};

// Builds an event from a table row. A code with the top bit set gives down = true, and the type is
// the code masked to its low seven bits. The button is the row's buttonBit; InsertMove overwrites
// it with the distance.
MacroEvent EventOfRow(int row, int delay) {
    const MouseActionRow& r = MouseActionTable[static_cast<std::size_t>(row)];
    MacroEvent e;
    e.down = (r.eventCode & kDownBit) != 0;
    e.type = r.eventCode & 0x7F;
    e.button = r.buttonBit;
    e.delay = delay;
    return e;
}

void ApplyStyle(CControlUI* control, const char* style) {
    control->SetAttribute(QStringLiteral("style"), QString::fromLatin1(style));
}

} // namespace

// --- Action row -------------------------------------------------------------------------------

CMacroActionRowUI::CMacroActionRowUI(const MacroEvent& event, QWidget* parent)
    : CListContainerElementUI(parent), m_event(event), m_name(new CLabelUI),
      m_direction(new CLabelUI), m_delay(new CEditUI) {
    // The name label shows its text as a resource key. The delay edit accepts only numbers from 0
    // to kMaxMacroDelay. Show() runs after the labels are added, and the edit then starts from the
    // event's ShownDelay().
    SetName(QStringLiteral("macro_action"));
    SetFixedHeight(kHeight);
    SetChildVAlign(Qt::AlignVCenter);
    SetContextMenuUsed(true);
    m_name->SetResourceText(true);
    m_delay->SetName(QStringLiteral("macro_delay"));
    ApplyStyle(m_delay, kTextStyle);
    m_delay->SetBkColor(kDelayBackground);
    m_delay->SetFixedHeight(kDelayHeight);
    m_delay->SetMaxChar(kDelayChars);
    m_delay->SetNumberOnly(true);
    m_delay->SetMinNumber(0);
    m_delay->SetMaxNumber(kMaxMacroDelay);
    Add(m_name);
    Add(m_direction);
    Add(m_delay);
    Show();
    m_delay->SetText(QString::number(m_event.ShownDelay()));
}

void CMacroActionRowUI::contextMenuEvent(QContextMenuEvent* event) {
    // A right-click first selects this row in its owner list, so the context menu commands act on
    // the row that was clicked.
    if (IsEnabled() && IsMouseEnabled() && GetOwner())
        GetOwner()->SelectItem(GetIndex(), false, true);
    CListContainerElementUI::contextMenuEvent(event);
}

// Looks up the text key for an event. Keys are searched after the modifier rows and matched on p2;
// modifiers are searched in the first kModifierRowCount rows and matched on p1; mouse buttons are
// matched on buttonBit in the button rows, and the first match wins. The result is empty when
// nothing matches.
QString CMacroActionRowUI::NameKeyOf(const MacroEvent& e) {
    if (e.type == kTypeKey) {
        for (int r = kModifierRowCount; r < kKeyCodeRowCount; ++r) {
            const KeyCodeRow& row = KeyCodeTable[static_cast<std::size_t>(r)];
            if (row.kind == kKeyKind && row.p1 == 0 && row.p2 == e.button)
                return QString::fromLatin1(row.nameKey);
        }
    } else if (e.type == kTypeModifier) {
        for (int r = 0; r < kModifierRowCount; ++r) {
            const KeyCodeRow& row = KeyCodeTable[static_cast<std::size_t>(r)];
            if (row.kind == kKeyKind && row.p2 == 0 && row.p1 == e.button)
                return QString::fromLatin1(row.nameKey);
        }
    } else if (e.type == kTypeMouseButton) {
        for (int r = 0; r <= kLastButtonRow; ++r) {
            if (MouseActionTable[static_cast<std::size_t>(r)].buttonBit == e.button)
                return QString::fromLatin1(MouseActionTable[static_cast<std::size_t>(r)].nameKey);
        }
    } else if (e.type == kTypeMoveX || e.type == kTypeMoveY) {
        // Rebuilds the table code from the type and direction, so a pressed MoveX matches the row
        // whose code is MoveX with kDownBit set.
        const int code = e.type | (e.down ? kDownBit : 0);
        for (int r = kFirstMoveRow; r <= kLastMoveRow; ++r) {
            if (MouseActionTable[static_cast<std::size_t>(r)].eventCode == code)
                return QString::fromLatin1(MouseActionTable[static_cast<std::size_t>(r)].nameKey);
        }
    }
    return {};
}

void CMacroActionRowUI::Show() {
    // A move's direction label shows its distance, which is held in button. Types 2 and 3 show an
    // empty label. Every other type gets a down or up style, and that style carries its own text.
    // The chosen style names are kept in m_nameStyle and m_directionStyle.
    const char* nameStyle = IsKeyboardType(m_event.type) ? kKeyboardStyle : kMouseStyle;
    m_nameStyle = QString::fromLatin1(nameStyle);
    ApplyStyle(m_name, nameStyle);
    m_name->SetText(NameKeyOf(m_event));
    const bool distance = m_event.type == kTypeMoveX || m_event.type == kTypeMoveY;
    const bool plain = m_event.type == 2 || m_event.type == 3;
    const char* style = distance || plain ? kTextStyle : (m_event.down ? kDownStyle : kUpStyle);
    m_directionStyle = QString::fromLatin1(style);
    ApplyStyle(m_direction, style); // a press or release style names its own text
    if (distance || plain) {
        m_direction->SetResourceText(false);
        m_direction->SetText(distance ? QString::number(m_event.button) : QString());
    }
}

void CMacroActionRowUI::SetEvent(const MacroEvent& event) {
    // Only the labels are refreshed here; the delay edit keeps its text. Replace passes in the
    // row's own event, changing only the type and button.
    m_event = event;
    Show();
}

void CMacroActionRowUI::SetDelay(int delay) {
    // Keeps the event and the edit in step, which is how Record sets the pause of the row above.
    m_event.delay = delay;
    m_delay->SetText(QString::number(delay));
}

QString CMacroActionRowUI::DelayText() const {
    return m_delay->GetText();
}

QString CMacroActionRowUI::NameKey() const {
    return m_name->GetRawText();
}

MacroEvent CMacroActionRowUI::TakeEvent() {
    // An empty edit is written back as "0", and the empty text converts to 0. The typed delay
    // reaches m_event only here, so Save must go through TakeEvent.
    QString text = m_delay->GetText();
    if (text.isEmpty())
        m_delay->SetText(QStringLiteral("0"));
    // Digits only, at most six of them: the number always fits.
    const int delay = std::clamp(text.toInt(), 0, kMaxMacroDelay);
    m_event.delay = delay;
    return m_event;
}

// --- Panel -------------------------------------------------------------------------------------

CMacroControlUI::CMacroControlUI(QWidget* parent) : CVerticalLayoutUI(parent) {}

CMacroControlUI::~CMacroControlUI() = default;

// Finds a child by name; returns null when it is missing or has another type.
template <class T> T* CMacroControlUI::Find(const char* name) const {
    return dynamic_cast<T*>(FindSubControl(QString::fromLatin1(name)));
}

CListUI* CMacroControlUI::ActionList() const {
    return Find<CListUI>("macro_action_list");
}

CListUI* CMacroControlUI::NameList() const {
    return Find<CListUI>("macro_name_list");
}

qint64 CMacroControlUI::Now() const {
    // m_clock, when set, supplies the time. Otherwise a function-local QElapsedTimer, started on
    // the first call, gives milliseconds, and measured delays use the same unit.
    if (m_clock)
        return m_clock();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

namespace {
constexpr char kSystemWideKey[] = "Input/SystemWideCapture";
} // namespace

bool CMacroControlUI::SystemWideCapture() {
    // A program-wide setting that defaults to false when it is absent.
    return tivrel::ProgramSettings().value(QLatin1String(kSystemWideKey), false).toBool();
}

void CMacroControlUI::SetSystemWideCapture(bool on) {
    tivrel::ProgramSettings().setValue(QLatin1String(kSystemWideKey), on);
}

void CMacroControlUI::OnSystemWideChecked() {
    // Stores the checkbox state whenever it is toggled.
    if (const auto* check = Find<COptionUI>("macro_check_desktop"))
        SetSystemWideCapture(check->IsSelected());
}

void CMacroControlUI::SetFolder(const QString& folder) {
    // The checkbox is set from the saved setting. The store is then replaced, the names are
    // reloaded in index order, the actions are cleared, and the controls that need a selection
    // stay disabled until a macro is chosen.
    if (auto* check = Find<COptionUI>("macro_check_desktop"))
        check->Selected(SystemWideCapture(), false);
    m_store = MacroStore(folder);
    m_names.clear();
    if (CListUI* list = NameList())
        list->RemoveAll();
    for (const MacroIndexEntry& entry : m_store.LoadIndex())
        AppendNameRow(entry.name, entry.guid);
    if (CListUI* actions = ActionList())
        actions->RemoveAll();
    SetSelectionControlsEnabled(false);
}

void CMacroControlUI::AppendNameRow(const QString& name, const QString& guid) {
    // m_names is appended even without a list. Rename and delete use the same index into m_names,
    // the store's index and the list rows, so these must stay parallel.
    m_names.append(name);
    CListUI* list = NameList();
    if (!list)
        return;
    auto* row = new CListLabelElementUI;
    row->SetText(name);
    row->SetUserData(guid);
    row->SetFixedHeight(kNameRowHeight);
    list->Add(row);
}

int CMacroControlUI::SelectedMacro() const {
    const CListUI* list = NameList();
    // Returns -1 when the list is missing or has no rows; otherwise returns the list's current
    // selection.
    if (!list || list->GetCount() == 0)
        return -1;
    return list->GetCurSel();
}

QString CMacroControlUI::SelectedGuid() const {
    const CListUI* list = NameList();
    // A row's guid is kept as its user data.
    const CControlUI* row = list ? list->GetItemAt(list->GetCurSel()) : nullptr;
    return row ? row->GetUserData() : QString();
}

int CMacroControlUI::ActionCount() const {
    const CListUI* list = ActionList();
    return list ? list->GetCount() : 0;
}

int CMacroControlUI::SelectedAction() const {
    const CListUI* list = ActionList();
    return list ? list->GetCurSel() : -1;
}

CMacroActionRowUI* CMacroControlUI::ActionRow(int index) const {
    const CListUI* list = ActionList();
    // Returns null when the list is missing or the item is not an action row.
    return list ? qobject_cast<CMacroActionRowUI*>(list->GetItemAt(index)) : nullptr;
}

void CMacroControlUI::SetSelectionControlsEnabled(bool enabled) {
    // These controls act on a selected macro.
    for (const char* name : {"macro_action_layout", "mouse_move_layout", "macro_btn_export",
                             "macro_btn_name_sub", "macro_btn_name_edit"}) {
        if (auto* control = Find<CControlUI>(name))
            control->SetEnabled(enabled);
    }
}

// --- Macro list ------------------------------------------------------------------------------

void CMacroControlUI::SelectMacro() {
    // With no selection or no guid, the actions are cleared and the name edit is set to a single
    // space. Otherwise the rows are rebuilt from the stored events. The name comes from the
    // freshly loaded index at the same position, because the rows follow index order.
    CListUI* actions = ActionList();
    auto* nameEdit = Find<CEditUI>("macro_edit_macroname");
    const int selected = SelectedMacro();
    const QString guid = SelectedGuid();
    if (selected < 0 || guid.isEmpty()) {
        if (actions)
            actions->RemoveAll();
        if (nameEdit)
            nameEdit->SetText(QStringLiteral(" "));
        return;
    }
    SetSelectionControlsEnabled(true);
    if (actions) {
        actions->RemoveAll();
        for (const MacroEvent& event : m_store.LoadEvents(guid))
            actions->Add(new CMacroActionRowUI(event));
    }
    const QList<MacroIndexEntry> index = m_store.LoadIndex();
    if (nameEdit && selected < index.size())
        nameEdit->SetText(index[selected].name);
}

bool CMacroControlUI::AddMacro() {
    // Returns false at the per-device limit. An empty guid means the store could not add the
    // entry, and then no row is added. On success the new row is selected and its macro is loaded.
    if (m_names.size() >= kMaxMacrosPerDevice)
        return false;
    const QString name = MacroStore::NewName(m_names);
    const QString guid = m_store.AppendEntry(name);
    if (guid.isEmpty())
        return false;
    AppendNameRow(name, guid);
    if (CListUI* list = NameList())
        list->SelectItem(list->GetCount() - 1);
    SelectMacro();
    return true;
}

CMacroControlUI::RenameResult CMacroControlUI::RenameMacro() {
    // The name is trimmed and compared case-insensitively against every name, including the
    // selected macro's own. So renaming "Macro1" to "macro1" returns NameInUse. The store is
    // renamed first, and the names and row change only if that succeeds.
    const int selected = SelectedMacro();
    const auto* edit = Find<CEditUI>("macro_edit_macroname");
    if (selected < 0 || !edit)
        return RenameResult::Ignored;
    const QString name = edit->GetText().trimmed();
    if (name.isEmpty())
        return RenameResult::Ignored;
    for (const QString& existing : m_names) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return RenameResult::NameInUse;
    }
    if (!m_store.RenameEntry(selected, name))
        return RenameResult::Ignored;
    m_names[selected] = name;
    if (CListUI* list = NameList(); list && list->GetItemAt(selected))
        list->GetItemAt(selected)->SetText(name);
    if (auto* nameEdit = Find<CEditUI>("macro_edit_macroname"))
        nameEdit->SetText(name);
    return RenameResult::Renamed;
}

int CMacroControlUI::DeleteMacro() {
    // Returns the removed index, or -1 when nothing was selected. The store, the names and the
    // list are each shortened at the same index. The first remaining macro is then selected and
    // loaded.
    const int selected = SelectedMacro();
    if (selected < 0)
        return -1;
    m_store.RemoveEntry(selected);
    m_names.removeAt(selected);
    CListUI* list = NameList();
    if (list)
        list->RemoveAt(selected);
    if (CListUI* actions = ActionList())
        actions->RemoveAll();
    auto* nameEdit = Find<CEditUI>("macro_edit_macroname");
    if (m_names.isEmpty()) {
        SetSelectionControlsEnabled(false);
        if (nameEdit)
            nameEdit->SetText(QString());
        return selected;
    }
    if (list)
        list->SelectItem(0);
    SelectMacro();
    return selected;
}

MacroStore::ImportResult CMacroControlUI::Import(const QString& path) {
    // Only a successful import gets a new row; every other status is returned unchanged.
    MacroStore::ImportResult result = m_store.Import(path);
    if (result.status != MacroStore::ImportStatus::Imported)
        return result;
    AppendNameRow(result.name, result.guid);
    return result;
}

bool CMacroControlUI::Export(const QString& path) const {
    const QString guid = SelectedGuid();
    // Fails when no macro is selected, when its guid is empty, or when the store's export fails.
    return SelectedMacro() >= 0 && !guid.isEmpty() && m_store.Export(guid, path);
}

// --- Actions -----------------------------------------------------------------------------------

CMacroControlUI::SaveResult CMacroControlUI::Save() {
    // The row count is checked before the selection. For example, five rows over the limit give
    // TooManyActions with excess 5. With no selection the result is returned as constructed. Each
    // row's TakeEvent normalizes its delay edit before the event is written, and the name is the
    // selected list row's text.
    SaveResult result;
    const int rows = ActionCount();
    if (rows > kMaxEventsPerMacro) {
        result.status = SaveResult::TooManyActions;
        result.excess = rows - kMaxEventsPerMacro;
        return result;
    }
    const QString guid = SelectedGuid();
    if (SelectedMacro() < 0 || guid.isEmpty())
        return result;
    QList<MacroEvent> events;
    events.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        if (CMacroActionRowUI* row = ActionRow(i))
            events.append(row->TakeEvent());
    }
    const QString name = NameList()->GetItemAt(SelectedMacro())->GetText();
    result.status = m_store.SaveMacro(guid, name, events) == MacroStore::SaveStatus::Saved
                        ? SaveResult::Saved
                        : SaveResult::WriteFailed;
    return result;
}

void CMacroControlUI::MoveAction(Move move) {
    // Up at the top and Down at the bottom do nothing. For example, with three rows and row 1
    // selected, Bottom moves it to 2.
    CListUI* list = ActionList();
    const int i = SelectedAction();
    const int last = ActionCount() - 1;
    if (!list || i < 0)
        return;
    int to = i;
    switch (move) {
    case Move::Up:
        to = i > 0 ? i - 1 : i;
        break;
    case Move::Down:
        to = i < last ? i + 1 : i;
        break;
    case Move::Top:
        to = 0;
        break;
    case Move::Bottom:
        to = last;
        break;
    }
    if (to == i)
        return;
    // The row moves whole, so a delay typed into it moves with it.
    list->MoveItem(i, to);
    list->SelectItem(to);
}

void CMacroControlUI::DeleteAction() {
    // The selection stays at the same index, or moves to the new last row. Deleting row 3 of four
    // therefore selects row 2.
    CListUI* list = ActionList();
    const int i = SelectedAction();
    if (!list || i < 0)
        return;
    list->RemoveAt(i);
    if (list->GetCount() > 0)
        list->SelectItem(std::min(i, list->GetCount() - 1));
}

void CMacroControlUI::DeleteAllActions() {
    // The selection is cleared before the rows are removed.
    if (CListUI* list = ActionList()) {
        list->SelectItem(-1);
        list->RemoveAll();
    }
}

CMacroActionRowUI* CMacroControlUI::InsertRow(const MacroEvent& event, int index) {
    CListUI* list = ActionList();
    if (!list)
        return nullptr;
    // The row is added to the list, which then holds it as a child.
    auto* row = new CMacroActionRowUI(event);
    list->AddAt(row, index);
    return row;
}

int CMacroControlUI::InsertionIndex() const {
    // A new row goes just after the selection. An empty list gives 0, and rows with no selection
    // give 1. With three rows and row 2 selected, the result is 3, the end.
    const int selected = SelectedAction();
    if (ActionCount() == 0)
        return 0;
    return (selected < 0 ? 0 : selected) + 1;
}

void CMacroControlUI::InsertAction(const MacroEvent& event) {
    // The new row becomes selected, so a click's press and release land one after the other.
    const int index = InsertionIndex();
    if (InsertRow(event, index))
        ActionList()->SelectItem(index);
}

bool CMacroControlUI::InsertMouseAction(const QString& command) {
    const auto* it =
        std::find_if(std::begin(kMouseCommands), std::end(kMouseCommands),
                     [&](const MouseCommand& c) { return command == QLatin1String(c.name); });
    if (it == std::end(kMouseCommands))
        return false;
    if (it->press)
        InsertAction(EventOfRow(it->row, m_fixedDelay));
    if (it->release)
        InsertAction(EventOfRow(it->row + 1, m_fixedDelay));
    return true;
}

int CMacroControlUI::TakeDistance(const char* edit) {
    // A missing edit or a non-number gives 1. Other values are clamped to 1 through
    // kMaxMoveDistance, so "0" or "-5" becomes 1. The edit is rewritten to show the value actually
    // used.
    auto* box = Find<CEditUI>(edit);
    if (!box)
        return 1;
    bool ok = false;
    const qlonglong typed = box->GetText().trimmed().toLongLong(&ok);
    // A distance is one byte on the device.
    const int value = static_cast<int>(std::clamp<qlonglong>(ok ? typed : 1, 1, kMaxMoveDistance));
    if (box->GetText() != QString::number(value))
        box->SetText(QString::number(value));
    return value;
}

bool CMacroControlUI::InsertMove(const QString& button) {
    const auto* it =
        std::find_if(std::begin(kMoveButtons), std::end(kMoveButtons),
                     [&](const MoveButton& b) { return button == QLatin1String(b.button); });
    if (it == std::end(kMoveButtons))
        return false;
    // For a move event, the button field holds the distance rather than a button.
    MacroEvent event = EventOfRow(it->row, m_fixedDelay);
    event.button = TakeDistance(it->edit);
    InsertAction(event);
    return true;
}

// --- Recording ---------------------------------------------------------------------------------

bool CMacroControlUI::IsInsertCommand(const QString& command) {
    return std::any_of(std::begin(kMouseCommands), std::end(kMouseCommands),
                       [&](const MouseCommand& c) { return command == QLatin1String(c.name); });
}

bool CMacroControlUI::IsRecordCommand(const QString& command) {
    return std::any_of(std::begin(kRecordCommands), std::end(kRecordCommands),
                       [&](const RecordCommand& c) { return command == QLatin1String(c.name); });
}

UINT CMacroControlUI::StartRecording(const QString& command) {
    // Returns the record mode, or 0 for an unknown command. Callers pass that mode back with each
    // input event. m_lastTick restarts, so the first measured pause counts from this call.
    const auto* it =
        std::find_if(std::begin(kRecordCommands), std::end(kRecordCommands),
                     [&](const RecordCommand& c) { return command == QLatin1String(c.name); });
    if (it == std::end(kRecordCommands))
        return 0;
    int mode = it->delayMode;
    if (mode == 0) {
        const auto* check = Find<COptionUI>("macro_check_time");
        mode = check && check->IsSelected() ? kDelayFixed : kDelayMeasured;
    }
    m_delayMode = static_cast<DelayMode>(mode);
    m_lastTick = Now();
    if (m_delayMode == kDelayFixed) {
        if (auto* edit = Find<CEditUI>("macro_fixed_time_edit")) {
            // Text that is not an unsigned number, such as "-5", converts to 0. The value is
            // capped at kMaxMacroDelay and written back to the edit.
            const qulonglong typed = edit->GetText().trimmed().toULongLong();
            const int value = static_cast<int>(std::min<qulonglong>(typed, kMaxMacroDelay));
            if (value != m_fixedDelay || edit->GetText() != QString::number(value)) {
                edit->SetText(QString::number(value));
                m_fixedDelay = value;
            }
        }
    }
    // A new recording starts afresh: the stop click or a key held at the last stop
    // must not hide this recording's first press.
    m_filters = {};
    m_recordMode = it->mode;
    SetRecordingLook(true);
    return it->mode;
}

void CMacroControlUI::StopRecording() {
    // With the mode cleared, events that still carry the old mode no longer match in OnKeyEvent or
    // OnMouseEvent.
    m_recordMode = 0;
    SetRecordingLook(false);
}

void CMacroControlUI::SetRecordingLook(bool recording) {
    // While recording, the name tab and action list ignore the mouse, the edit tabs are disabled,
    // and the stop button takes the place of the start button.
    if (auto* tab = Find<CControlUI>("macro_name_tab"))
        tab->SetMouseEnabled(!recording);
    if (CListUI* list = ActionList())
        list->SetMouseEnabled(!recording);
    for (const char* name : {"macro_tab_macroaction_edit", "macro_tab_macrodelay_edit"}) {
        if (auto* control = Find<CControlUI>(name))
            control->SetEnabled(!recording);
    }
    if (auto* start = Find<CControlUI>("macro_btn_starredio"))
        start->SetVisible(!recording);
    if (auto* stop = Find<CControlUI>("macro_btn_stopredio"))
        stop->SetVisible(recording);
}

CMacroControlUI::Filter& CMacroControlUI::FilterOf(UINT recordMode) {
    // There is one Filter per record mode: append (the default), before, after and replace.
    // StartRecording resets all of them together.
    switch (recordMode) {
    case kRecordBefore:
        return m_filters[1];
    case kRecordAfter:
        return m_filters[2];
    case kRecordReplace:
        return m_filters[3];
    default:
        return m_filters[0];
    }
}

std::optional<MacroEvent> CMacroControlUI::KeyAction(Filter& filter, bool press, WORD scanCode,
                                                     bool extended) {
    // A key is its scan code plus the extended flag. A second press of the last pressed key is
    // dropped as auto-repeat. A release clears the filter only when it is that key's release. The
    // filter changes before the table lookup, so a key with no table row still counts as the last
    // key.
    const std::pair<WORD, bool> key{scanCode, extended};
    if (press) {
        if (filter.lastKeyDown == key)
            return std::nullopt; // auto-repeat
        filter.lastKeyDown = key;
    } else if (filter.lastKeyDown == key) {
        filter.lastKeyDown.reset();
    }
    const int row = FindScanCodeRow(scanCode, extended);
    if (row < 0)
        return std::nullopt;
    const KeyCodeRow& key_row = KeyCodeTable[static_cast<std::size_t>(row)];
    MacroEvent e;
    e.down = press;
    if (key_row.p2 != 0) {
        e.type = kTypeKey;
        e.button = key_row.p2;
    } else if (key_row.p1 != 0) {
        e.type = kTypeModifier;
        e.button = key_row.p1;
    } else {
        return std::nullopt;
    }
    return e;
}

QRect CMacroControlUI::StopButtonRect() const {
    // Returns an empty rectangle when the stop button is missing or hidden, so no click position
    // can fall inside it.
    const auto* stop = Find<CControlUI>("macro_btn_stopredio");
    if (!stop || !stop->isVisible())
        return {};
    return QRect(stop->mapToGlobal(QPoint(0, 0)), stop->size());
}

std::optional<MacroEvent> CMacroControlUI::MouseAction(Filter& filter, WORD message, WORD xButton,
                                                       QPoint globalPos) {
    // xButton 2 maps to the forward rows 6 and 7, and xButton 1 to the back rows 8 and 9. Other
    // messages are looked up in the table, and only button rows are accepted. A second consecutive
    // event on the same row, such as two left presses, is dropped.
    int row = -1;
    if (message == kXDown || message == kXUp) {
        const int offset = message == kXUp ? 1 : 0;
        if (xButton == 2)
            row = kForwardRow + offset;
        else if (xButton == 1)
            row = kBackRow + offset;
    } else {
        row = FindMouseActionByMessage(message);
        if (row > kLastButtonRow)
            row = -1;
    }
    if (row < 0)
        return std::nullopt;
    // The row (button and direction), not the message: back after forward is new.
    if (row == filter.lastMouseRow)
        return std::nullopt;
    filter.lastMouseRow = row;
    // lastMouseRow has already been updated, so the row is still remembered even when this click
    // is dropped. Events are built with delay 0, and Record assigns the real delay.
    if ((message == kLeftDown || message == kLeftUp) && StopButtonRect().contains(globalPos))
        return std::nullopt; // the click that ends the recording
    return EventOfRow(row, 0);
}

void CMacroControlUI::OnKeyEvent(UINT recordMode, bool press, WORD scanCode, bool extended) {
    // Input tagged with any other mode than the current recording is ignored.
    if (recordMode == m_recordMode)
        Take(recordMode, KeyAction(FilterOf(recordMode), press, scanCode, extended));
}

void CMacroControlUI::OnMouseEvent(UINT recordMode, WORD message, WORD xButton, QPoint globalPos) {
    if (recordMode == m_recordMode)
        Take(recordMode, MouseAction(FilterOf(recordMode), message, xButton, globalPos));
}

void CMacroControlUI::Take(UINT recordMode, const std::optional<MacroEvent>& action) {
    // Events that a filter dropped arrive empty and are ignored.
    if (!action)
        return;
    if (recordMode == kRecordReplace)
        Replace(*action);
    else
        Record(recordMode, *action);
}

void CMacroControlUI::Record(UINT recordMode, const MacroEvent& action) {
    CListUI* list = ActionList();
    // Nothing is recorded past kMaxRecordedRows. Before and after need a selected row.
    if (!list || list->GetCount() >= kMaxRecordedRows)
        return;
    const int selected = list->GetCurSel();
    if ((recordMode == kRecordBefore || recordMode == kRecordAfter) && selected < 0)
        return;
    // A fixed delay uses m_fixedDelay, a measured delay is the milliseconds since the previous
    // recorded event (clamped), and any other mode gives 0. For example, with appending and
    // measured delays, starting at 1000: a press at 1250 lands at index 0 with delay 0. A release
    // at 1400 is added with delay 0, and the press above it gets 150.
    int delay = 0;
    if (m_delayMode == kDelayFixed) {
        delay = m_fixedDelay;
    } else if (m_delayMode == kDelayMeasured) {
        const qint64 now = Now();
        delay = static_cast<int>(std::clamp<qint64>(now - m_lastTick, 0, kMaxMacroDelay));
        m_lastTick = now;
    }
    if (delay > kMaxMacroDelay - 1)
        delay = kMaxMacroDelay;

    // Appending adds at the end, before inserts at the selected row, and after inserts just past
    // it.
    int index = list->GetCount();
    if (recordMode == kRecordBefore)
        index = selected;
    else if (recordMode == kRecordAfter)
        index = selected + 1;
    MacroEvent event = action;
    const bool first = index == 0;
    event.delay = first || m_delayMode != kDelayFixed ? 0 : m_fixedDelay;
    InsertRow(event, index);
    // The pause measured now follows the action before this one.
    if (!first && m_rowRecorded) {
        if (CMacroActionRowUI* above = ActionRow(index - 1))
            above->SetDelay(delay);
    }
    m_rowRecorded = true;
    // When inserting before, the earlier selected row shifts down and stays selected, so each new
    // event goes ahead of it in order. In the other modes the new row is selected, so the next
    // event follows it.
    if (recordMode == kRecordBefore)
        list->SelectItem(selected + 1);
    else
        list->SelectItem(index);
    // Scrolling happens later, when the timer fires; DoTimer kills the timer and brings the
    // selection into view.
    if (CPaintManagerUI* manager = GetManager())
        manager->SetTimer(this, kScrollTimer, kScrollDelayMs);
}

void CMacroControlUI::Replace(const MacroEvent& action) {
    // Only the type and button change; the row keeps its delay and its down flag.
    CMacroActionRowUI* row = ActionRow(SelectedAction());
    if (!row)
        return;
    MacroEvent event = row->Event();
    event.button = action.button;
    event.type = action.type;
    row->SetEvent(event);
}

void CMacroControlUI::DoTimer(UINT id) {
    // Timers other than the scroll timer go to the base layout.
    if (id != kScrollTimer) {
        CVerticalLayoutUI::DoTimer(id);
        return;
    }
    if (CPaintManagerUI* manager = GetManager())
        manager->KillTimer(this, kScrollTimer);
    if (CListUI* list = ActionList(); list && list->GetCurSel() >= 0)
        list->EnsureVisible(list->GetCurSel());
}
