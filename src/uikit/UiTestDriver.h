#pragma once

// Drives a window's controls by name the way a user would (mouse, keys,
// focus), so that they report exactly what a user's action reports. Meant
// for tests and the simulator; every call returns false when the control is
// missing or of another kind.

#include "uikit/UIDefines.h"

#include <QPoint>
#include <QString>

#include <functional>

class CControlUI;
class CMenuWnd;
class CPaintManagerUI;
class QWidget;

class UiTestDriver {
public:
    explicit UiTestDriver(CPaintManagerUI* manager) : m_pManager(manager) {}
    // Looks names up with finder instead of taking a window's first control of that
    // name (the script runner chooses among windows and same-named controls).
    using Finder = std::function<CControlUI*(const QString& name)>;
    explicit UiTestDriver(Finder finder) : m_pManager(nullptr), m_finder(std::move(finder)) {}

    CControlUI* Find(const QString& name) const;
    template <class T> T* FindAs(const QString& name) const { return dynamic_cast<T*>(Find(name)); }

    // Press and release the left button in the control's middle (or at pos).
    bool Click(const QString& name) const;
    bool ClickAt(const QString& name, QPoint pos) const;
    bool DoubleClick(const QString& name) const;
    bool RightClick(const QString& name) const;
    bool Hover(const QString& name) const;
    bool Leave(const QString& name) const;
    // Drags the slider's handle to value (movevaluechanged, then valuechanged).
    bool DragSlider(const QString& name, int value) const;
    // One step by the keyboard (valuechanged).
    bool StepSlider(const QString& name, bool up) const;
    // Focuses the edit and types text at the end (setfocus, textchanged).
    bool TypeText(const QString& name, const QString& text) const;
    bool PressReturn(const QString& name) const;
    bool FocusIn(const QString& name) const;
    bool FocusOut(const QString& name) const;
    bool PickComboItem(const QString& name, int index) const;
    bool ClickListItem(const QString& listName, int index) const;
    bool DoubleClickListItem(const QString& listName, int index) const;
    // Picks the colour under pos of a colour palette.
    bool PickColor(const QString& name, QPoint pos) const;

    // Selects an option (tab, radio button, check box) with a click unless it is
    // selected already; false when it is not selected afterwards.
    bool Select(const QString& name) const;
    // Focuses the text box and types text over its whole text (setfocus, textchanged);
    // an empty text deletes it.
    bool ReplaceText(const QString& name, const QString& text) const;
    // Activates the control's window and presses and releases key on the control (on
    // the text box of an edit) the way the keyboard delivers it: a shortcut of the
    // window takes the key unless the control claims it. Tab out of a text box that
    // never got the real focus also reports the focus loss, as the move to the next
    // control would.
    bool PressKey(const QString& name, Qt::Key key) const;
    // Picks the drop-down's row, or clicks the list's row, whose user data is userData.
    bool PickItemByUserData(const QString& name, const QString& userData) const;

    static bool ChooseMenuItem(CMenuWnd* menu, const QString& itemName);
    // The item (in submenus too) of the pop-up menu that is open; false when no open
    // menu has an enabled item of that name.
    static bool ChooseOpenMenuItem(const QString& itemName);
    static bool IsMenuOpen();
    // The window manager's close of a window: a close event, which the window may refuse.
    static void CloseWindow(QWidget* window);
    // A key of the keyboard by its Linux key code, pressed (down) or released on target
    // the way X11 and Wayland deliver it: native scan code code + 8, and the Qt key, the
    // text and the modifiers (Shift, Ctrl, Alt and Meta held by earlier calls) where
    // known. False for a code outside 1-255.
    static bool SendInputKey(QWidget* target, int evdevCode, bool down);
    // A button of the mouse pressed or released at pos (window coordinates) of window,
    // on the widget there, with its global position.
    static bool SendInputButton(QWidget* window, QPoint pos, Qt::MouseButton button, bool down);
    // Lets queued events (posted messages, async notifications) run.
    static void ProcessEvents(int times = 3);

private:
    static void SendMouse(QWidget* target, int type, QPoint pos, int button);
    static void SendFocus(QWidget* target, bool in);
    static bool DeliverShortcut(QWidget* target, Qt::Key key);
    CPaintManagerUI* m_pManager;
    Finder m_finder;
};
