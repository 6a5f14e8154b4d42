#pragma once

// The macro editor of mouse and keyboard pages ("MacroControlItem"): the device's
// macros in "macro_name_list", the selected macro's actions in "macro_action_list",
// and recording from the computer's keyboard and mouse into that list. The panel
// keeps the files; questions and refusals are the main window's to show, so each
// operation says what happened.

#include "macro/MacroEvent.h"
#include "macro/MacroStore.h"
#include "uikit/CListUI.h"
#include "uikit/CVerticalLayoutUI.h"

#include <QPointer>
#include <QRect>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class CEditUI;
class CLabelUI;

// One action of the selected macro: name, direction or distance, and the delay edit
// ("macro_delay") whose text a save takes.
class CMacroActionRowUI : public CListContainerElementUI {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;
    static constexpr int kDelayHeight = 25;
    static constexpr int kDelayChars = 6;
    static constexpr UIColor kDelayBackground = 0xFF444444;

    explicit CMacroActionRowUI(const MacroEvent& event, QWidget* parent = nullptr);

    const MacroEvent& Event() const { return m_event; }
    // The event with the delay edit's number, an empty edit becoming "0".
    MacroEvent TakeEvent();
    void SetEvent(const MacroEvent& event);
    void SetDelay(int delay);
    QString DelayText() const;
    QString NameKey() const;
    QString NameStyle() const { return m_nameStyle; }
    QString DirectionStyle() const { return m_directionStyle; }

    // The language key of an action's name; empty when no table row matches.
    static QString NameKeyOf(const MacroEvent& event);

protected:
    // The row's menu acts on the row: it becomes the selected one first.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Show();

    MacroEvent m_event;
    CLabelUI* m_name;
    CLabelUI* m_direction;
    CEditUI* m_delay;
    QString m_nameStyle;
    QString m_directionStyle;
};

class CMacroControlUI : public CVerticalLayoutUI {
    Q_OBJECT
public:
    static constexpr int kNameRowHeight = 30;
    static constexpr int kDefaultFixedDelay = 50;
    static constexpr UINT kScrollTimer = 4101;
    static constexpr UINT kScrollDelayMs = 50;

    enum DelayMode { kDelayMeasured = 1, kDelayFixed = 2, kDelayZero = 3 };
    // Recording modes (the hook modes they use).
    enum RecordMode : UINT {
        kRecordAppend = 0x4,
        kRecordBefore = 0x8,
        kRecordAfter = 0x10,
        kRecordReplace = 0x20,
    };

    explicit CMacroControlUI(QWidget* parent = nullptr);
    ~CMacroControlUI() override;
    QString GetClass() const override { return QStringLiteral("MacroControl"); }

    // The device's macro folder (ends with '/'); the name list is read at once.
    void SetFolder(const QString& folder);
    QString Folder() const { return m_store.Folder(); }
    const MacroStore& Store() const { return m_store; }
    QStringList Names() const { return m_names; }
    // -1 when none is selected or the list is empty.
    int SelectedMacro() const;

    // The action list.
    int ActionCount() const;
    int SelectedAction() const;
    CMacroActionRowUI* ActionRow(int index) const;

    // --- Macro list ----------------------------------------------------------------------
    // Item selected in "macro_name_list", and Cancel: the selected macro's actions.
    void SelectMacro();
    // A new macro named by the store, selected. False at the 50-macro limit.
    bool AddMacro();
    enum class RenameResult { Ignored, NameInUse, Renamed };
    RenameResult RenameMacro();
    // The selected macro's file, row and entry; the first macro is selected after.
    // Its index, or -1 when none was selected.
    int DeleteMacro();
    MacroStore::ImportResult Import(const QString& path);
    bool Export(const QString& path) const;

    // --- Actions -------------------------------------------------------------------------
    struct SaveResult {
        enum Status { Saved, TooManyActions, NoMacro, WriteFailed } status = NoMacro;
        int excess = 0; // actions above the limit
    };
    SaveResult Save();
    enum class Move { Up, Down, Top, Bottom };
    void MoveAction(Move move);
    void DeleteAction();
    void DeleteAllActions();
    // Menu items "left_down" ... "back_click"; false for another name.
    bool InsertMouseAction(const QString& command);
    // The four "macro_inset_move*key_btn" buttons; false for another name.
    bool InsertMove(const QString& button);

    // --- Recording -----------------------------------------------------------------------
    // "macro_btn_starredio" and the action menu's recording items: the mode to record
    // in, or 0 for another command.
    UINT StartRecording(const QString& command);
    void StopRecording();
    bool IsRecording() const { return m_recordMode != 0; }
    UINT RecordingMode() const { return m_recordMode; }
    DelayMode CurrentDelayMode() const { return m_delayMode; }
    int FixedDelay() const { return m_fixedDelay; }
    // A key or mouse button reported by the hook in recordMode.
    void OnKeyEvent(UINT recordMode, bool press, WORD scanCode, bool extended);
    void OnMouseEvent(UINT recordMode, WORD message, WORD xButton, QPoint globalPos);
    // Milliseconds; tests give their own clock.
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    // Whether recording and key capture read the computer's input devices (the user's
    // choice, "macro_check_desktop", kept in the settings).
    static bool SystemWideCapture();
    static void SetSystemWideCapture(bool on);
    // "macro_check_desktop" changed.
    void OnSystemWideChecked();

    static bool IsRecordCommand(const QString& command);
    // The action menu's items that insert mouse actions.
    static bool IsInsertCommand(const QString& command);

    void DoTimer(UINT id) override;

private:
    // Per recording mode: the last key pressed and the last mouse row seen.
    struct Filter {
        std::optional<std::pair<WORD, bool>> lastKeyDown;
        int lastMouseRow = -1;
    };

    template <class T> T* Find(const char* name) const;
    CListUI* ActionList() const;
    CListUI* NameList() const;
    void SetSelectionControlsEnabled(bool enabled);
    void SetRecordingLook(bool recording);
    CMacroActionRowUI* InsertRow(const MacroEvent& event, int index);
    // Where a new action goes: after the selected row, after the first, or alone.
    int InsertionIndex() const;
    void InsertAction(const MacroEvent& event);
    std::optional<MacroEvent> KeyAction(Filter& filter, bool press, WORD scanCode, bool extended);
    std::optional<MacroEvent> MouseAction(Filter& filter, WORD message, WORD xButton,
                                          QPoint globalPos);
    // A recorded action (none when the filters dropped it) into the list.
    void Take(UINT recordMode, const std::optional<MacroEvent>& action);
    void Record(UINT recordMode, const MacroEvent& action);
    void Replace(const MacroEvent& action);
    void AppendNameRow(const QString& name, const QString& guid);
    Filter& FilterOf(UINT recordMode);
    QRect StopButtonRect() const;
    int TakeDistance(const char* edit);
    qint64 Now() const;
    QString SelectedGuid() const;

    MacroStore m_store{QString()};
    QStringList m_names;
    DelayMode m_delayMode = kDelayMeasured;
    int m_fixedDelay = kDefaultFixedDelay;
    qint64 m_lastTick = 0;
    bool m_rowRecorded = false;
    UINT m_recordMode = 0;
    std::array<Filter, 4> m_filters;
    std::function<qint64()> m_clock;
};
