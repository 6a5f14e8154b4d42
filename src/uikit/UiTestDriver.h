#pragma once

// Drives a window's controls by name the way a user would (mouse, keys,
// focus), so that they report exactly what a user's action reports. Meant
// for tests and the simulator; every call returns false when the control is
// missing or of another kind.

#include "uikit/UIDefines.h"

#include <QPoint>
#include <QString>

class CControlUI;
class CMenuWnd;
class CPaintManagerUI;
class QWidget;

class UiTestDriver {
public:
    explicit UiTestDriver(CPaintManagerUI* manager) : m_pManager(manager) {}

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

    static bool ChooseMenuItem(CMenuWnd* menu, const QString& itemName);
    // Lets queued events (posted messages, async notifications) run.
    static void ProcessEvents(int times = 3);

private:
    static void SendMouse(QWidget* target, int type, QPoint pos, int button);
    static void SendFocus(QWidget* target, bool in);
    CPaintManagerUI* m_pManager;
};
