/*
 * Turns named test actions into the Qt events a user's input would cause and delivers them at once
 * with QApplication::sendEvent. They go to the control itself or to the Qt widget inside an edit,
 * rich edit, combo or slider. Every named action first resolves its control through Find, which
 * uses the injected finder when there is one and otherwise searches the paint manager's root,
 * preferring shown controls. Composite actions build on simpler ones: Click goes through ClickAt
 * and Hover, Select through Click, and PickItemByUserData through PickComboItem or ClickListItem.
 * The raw input functions near the end keep file-level modifier and button state, so a key or
 * button pressed by one call stays held until a later call releases it.
 */
#include "uikit/UiTestDriver.h"

#include "uikit/CColorPaletteUI.h"
#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CListUI.h"
#include "uikit/CMenuWnd.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CRichEditUI.h"
#include "uikit/CSliderUI.h"
#include "uikit/EvdevKeyTable.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QSlider>

#include <algorithm>

CControlUI* UiTestDriver::Find(const QString& name) const {
    if (m_finder)
        return m_finder(name);
    if (!m_pManager || !m_pManager->GetRoot())
        return nullptr;
    // "name#n": the n-th shown control of that name (the device list's items share theirs).
    const qsizetype hash = name.lastIndexOf(QLatin1Char('#'));
    bool numbered = false;
    // hash > 0, so a name that starts with '#' is looked up whole. "row#2" gives wanted 2 (the
    // second shown "row"). "row#x" fails toInt, and "row#0" gives 0; both fall through to a plain
    // lookup of the whole string.
    const int wanted = hash > 0 ? name.mid(hash + 1).toInt(&numbered) : 0;
    if (numbered && wanted > 0) {
        int seen = 0;
        const auto all = m_pManager->GetRoot()->findChildren<CControlUI*>(name.left(hash));
        for (CControlUI* c : all) {
            if (c->isVisible() && ++seen == wanted)
                return c;
        }
        return nullptr;
    }
    // Every device page has its own controls of the same names: the one on screen is
    // the one a user would reach.
    CControlUI* first = m_pManager->FindControl(name);
    // If the manager finds nothing, no further search is made. If no same-named control is shown,
    // the hidden first one is still returned, so the action goes to it.
    if (!first || first->isVisible())
        return first;
    const auto all = m_pManager->GetRoot()->findChildren<CControlUI*>(name);
    for (CControlUI* c : all) {
        if (c->isVisible())
            return c;
    }
    return first;
}

void UiTestDriver::SendMouse(QWidget* target, int type, QPoint pos, int button) {
    const QPointF local(pos);
    const QPointF global(target->mapToGlobal(pos));
    const auto b = static_cast<Qt::MouseButton>(button);
    // A press or double click reports its own button as held, and a release reports none;
    // modifiers are always empty. The event skips the window system's hit testing, so pos must be
    // in target's own coordinates.
    const Qt::MouseButtons held =
        type == static_cast<int>(QEvent::MouseButtonRelease) ? Qt::NoButton : Qt::MouseButtons(b);
    QMouseEvent event(static_cast<QEvent::Type>(type), local, global, b, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void UiTestDriver::SendFocus(QWidget* target, bool in) {
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(target, &event);
}

bool UiTestDriver::Click(const QString& name) const {
    CControlUI* c = Find(name);
    // rect() starts at (0,0). A 100x20 control is clicked at (49,9), because QRect::center uses
    // right = width - 1.
    return c && ClickAt(name, c->rect().center());
}

bool UiTestDriver::ClickAt(const QString& name, QPoint pos) const {
    CControlUI* c = Find(name);
    if (!c)
        return false;
    // The control sees the pointer enter before the press, as it would from a real approach.
    Hover(name);
    SendMouse(c, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    // A click into a text box gives it the focus, as the window system does.
    if (dynamic_cast<CEditUI*>(c) || dynamic_cast<CRichEditUI*>(c))
        FocusIn(name);
    SendMouse(c, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    return true;
}

bool UiTestDriver::DoubleClick(const QString& name) const {
    CControlUI* c = Find(name);
    if (!c)
        return false;
    const QPoint mid = c->rect().center();
    // Qt turns the second press of a double click into MouseButtonDblClick, so the sequence is
    // press, release, double click, release. Unlike Click, there is no Hover first.
    SendMouse(c, QEvent::MouseButtonPress, mid, Qt::LeftButton);
    SendMouse(c, QEvent::MouseButtonRelease, mid, Qt::LeftButton);
    SendMouse(c, QEvent::MouseButtonDblClick, mid, Qt::LeftButton);
    SendMouse(c, QEvent::MouseButtonRelease, mid, Qt::LeftButton);
    return true;
}

bool UiTestDriver::RightClick(const QString& name) const {
    CControlUI* c = Find(name);
    if (!c)
        return false;
    const QPoint mid = c->rect().center();
    // Only a context-menu event is sent. A control that reacts to the right button's press or
    // release sees nothing.
    QContextMenuEvent event(QContextMenuEvent::Mouse, mid, c->mapToGlobal(mid));
    QApplication::sendEvent(c, &event);
    return true;
}

bool UiTestDriver::Hover(const QString& name) const {
    CControlUI* c = Find(name);
    if (!c)
        return false;
    const QPointF mid(c->rect().center());
    // The control-local centre is also passed as the scene (window) position.
    QEnterEvent event(mid, mid, c->mapToGlobal(mid));
    QApplication::sendEvent(c, &event);
    return true;
}

bool UiTestDriver::Leave(const QString& name) const {
    CControlUI* c = Find(name);
    if (!c)
        return false;
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(c, &event);
    return true;
}

bool UiTestDriver::DragSlider(const QString& name, int value) const {
    auto* s = FindAs<CSliderUI>(name);
    if (!s || !s->IsEnabled())
        return false;
    QSlider* slider = s->GetSlider();
    // While the slider is down, position changes count as a drag. The step through the midpoint
    // uses integer division toward zero: from 10 to 50 it passes 30, and from 50 to 45 it passes
    // 48.
    slider->setSliderDown(true);
    const int from = slider->value();
    // Pass through a middle point, as a hand would.
    slider->setSliderPosition(from + (value - from) / 2);
    slider->setSliderPosition(value);
    slider->setSliderDown(false);
    return true;
}

bool UiTestDriver::StepSlider(const QString& name, bool up) const {
    auto* s = FindAs<CSliderUI>(name);
    if (!s || !s->IsEnabled())
        return false;
    // Only a key press is sent, with no release; the slider maps Right and Left to its own step
    // direction.
    QKeyEvent press(QEvent::KeyPress, up ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(s->GetSlider(), &press);
    return true;
}

bool UiTestDriver::TypeText(const QString& name, const QString& text) const {
    QWidget* target = nullptr;
    if (auto* e = FindAs<CEditUI>(name))
        target = e->GetLineEdit();
    else if (auto* r = FindAs<CRichEditUI>(name))
        target = r->GetTextEdit();
    if (!target || !target->isEnabled())
        return false;
    SendFocus(target, true);
    // Each character is its own key event with key code 0 and that character as text, so the
    // widget inserts them one by one. A sent focus event does not make the widget the
    // application's focus widget.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
    return true;
}

bool UiTestDriver::PressReturn(const QString& name) const {
    QWidget* target = nullptr;
    if (auto* e = FindAs<CEditUI>(name))
        target = e->GetLineEdit();
    else if (auto* r = FindAs<CRichEditUI>(name))
        target = r->GetTextEdit();
    else
        target = Find(name);
    // For a control that is not an edit, Return goes to the control itself. Unlike TypeText, there
    // is no enabled check, and no key release is sent.
    if (!target)
        return false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    return true;
}

bool UiTestDriver::FocusIn(const QString& name) const {
    if (auto* e = FindAs<CEditUI>(name))
        SendFocus(e->GetLineEdit(), true);
    else if (auto* r = FindAs<CRichEditUI>(name))
        SendFocus(r->GetTextEdit(), true);
    else
        return false;
    return true;
}

bool UiTestDriver::FocusOut(const QString& name) const {
    if (auto* e = FindAs<CEditUI>(name))
        SendFocus(e->GetLineEdit(), false);
    else if (auto* r = FindAs<CRichEditUI>(name))
        SendFocus(r->GetTextEdit(), false);
    else
        return false;
    return true;
}

bool UiTestDriver::PickComboItem(const QString& name, int index) const {
    auto* combo = FindAs<CComboUI>(name);
    if (!combo || !combo->IsEnabled() || index < 0 || index >= combo->GetCount())
        return false;
    QComboBox* box = combo->GetComboBox();
    // setCurrentIndex reports a change only when the index differs. activated is emitted every
    // time, so listeners for a user's pick see it even when the row was already current.
    box->setCurrentIndex(index);
    // What the drop-down reports when the user picks a row.
    emit box->activated(index);
    return true;
}

bool UiTestDriver::ClickListItem(const QString& listName, int index) const {
    auto* list = FindAs<CListUI>(listName);
    // An index GetItemAt has no item for gives false. The row is clicked without a Hover.
    CControlUI* item = list ? list->GetItemAt(index) : nullptr;
    if (!item)
        return false;
    const QPoint mid = item->rect().center();
    SendMouse(item, QEvent::MouseButtonPress, mid, Qt::LeftButton);
    SendMouse(item, QEvent::MouseButtonRelease, mid, Qt::LeftButton);
    return true;
}

bool UiTestDriver::DoubleClickListItem(const QString& listName, int index) const {
    auto* list = FindAs<CListUI>(listName);
    CControlUI* item = list ? list->GetItemAt(index) : nullptr;
    if (!item)
        return false;
    const QPoint mid = item->rect().center();
    SendMouse(item, QEvent::MouseButtonPress, mid, Qt::LeftButton);
    SendMouse(item, QEvent::MouseButtonRelease, mid, Qt::LeftButton);
    SendMouse(item, QEvent::MouseButtonDblClick, mid, Qt::LeftButton);
    SendMouse(item, QEvent::MouseButtonRelease, mid, Qt::LeftButton);
    return true;
}

bool UiTestDriver::PickColor(const QString& name, QPoint pos) const {
    auto* palette = FindAs<CColorPaletteUI>(name);
    if (!palette)
        return false;
    SendMouse(palette, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    SendMouse(palette, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    return true;
}

bool UiTestDriver::ChooseMenuItem(CMenuWnd* menu, const QString& itemName) {
    return menu && menu->ChooseItem(itemName);
}

bool UiTestDriver::Select(const QString& name) const {
    // The click may delete the control. The QPointer then turns null, and the result is false
    // instead of a read through a dangling pointer.
    QPointer<CControlUI> c = Find(name);
    if (!c || !c->IsEnabled())
        return false;
    // An option that is already selected is not clicked again and gives true.
    if (!c->IsSelected())
        Click(name);
    return c && c->IsSelected();
}

bool UiTestDriver::ReplaceText(const QString& name, const QString& text) const {
    QWidget* target = nullptr;
    if (auto* e = FindAs<CEditUI>(name))
        target = e->GetLineEdit();
    else if (auto* r = FindAs<CRichEditUI>(name))
        target = r->GetTextEdit();
    if (!target || !target->isEnabled())
        return false;
    SendFocus(target, true);
    // Everything selected (as Ctrl+A does), so that the first key replaces it.
    if (auto* line = qobject_cast<QLineEdit*>(target))
        line->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(target))
        plain->selectAll();
    // With an empty text, Delete removes the whole selection. Otherwise the first typed character
    // replaces it.
    if (text.isEmpty()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        return true;
    }
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
    return true;
}

bool UiTestDriver::DeliverShortcut(QWidget* target, Qt::Key key) {
    QWidget* window = target->window();
    const QKeySequence sequence(key);
    // The first matching enabled shortcut, in findChildren order, takes the key. Emitting
    // activated directly skips Qt's handling of ambiguous shortcuts.
    for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        auto* owner = qobject_cast<QWidget*>(shortcut->parent());
        if (!owner || !shortcut->isEnabled() || !shortcut->keys().contains(sequence))
            continue;
        bool applies = false;
        switch (shortcut->context()) {
        case Qt::WidgetShortcut:
            applies = owner == target;
            break;
        case Qt::WidgetWithChildrenShortcut:
            applies = owner == target || owner->isAncestorOf(target);
            break;
        // Window and application shortcuts apply only when their owner lies in target's window. A
        // child that is its own top-level window fails this test even though findChildren finds
        // it.
        default:
            applies = owner->window() == window;
            break;
        }
        if (applies) {
            emit shortcut->activated();
            return true;
        }
    }
    return false;
}

bool UiTestDriver::PressKey(const QString& name, Qt::Key key) const {
    CControlUI* c = Find(name);
    if (!c)
        return false;
    QWidget* target = c;
    if (auto* e = dynamic_cast<CEditUI*>(c))
        target = e->GetLineEdit();
    else if (auto* r = dynamic_cast<CRichEditUI*>(c))
        target = r->GetTextEdit();
    else if (auto* combo = dynamic_cast<CComboUI*>(c))
        target = combo->GetComboBox();
    // True only for an edit or rich edit: target was replaced by an inner widget, and the control
    // is not a combo.
    const bool textBox = target != c && !dynamic_cast<CComboUI*>(c);
    const QPointer<QWidget> guard(target);
    // Read before any key is sent, for the Tab focus-out at the end.
    const bool hadFocus = target->hasFocus();
    // A key goes to the active window, whose shortcuts Qt tries before the control
    // gets the key. Where activation is slow or refused, the window's shortcuts are
    // tried here, unless the control claims the key first.
    QWidget* window = target->window();
    if (QApplication::activeWindow() != window)
        window->activateWindow();
    // activateWindow may be refused or take effect later, so the active window is checked again.
    if (QApplication::activeWindow() != window) {
        // The override probe starts ignored. A widget that accepts it wants the key for itself,
        // and the window's shortcuts are not tried. When a shortcut takes the key, the control
        // gets no press or release.
        QKeyEvent probe(QEvent::ShortcutOverride, key, Qt::NoModifier);
        probe.ignore();
        QApplication::sendEvent(target, &probe);
        if (!probe.isAccepted() && DeliverShortcut(target, key))
            return true;
    }
    // Only Return, Tab and Escape carry text. Other keys send an empty text, so they insert
    // nothing.
    QString text;
    if (key == Qt::Key_Return)
        text = QStringLiteral("\r");
    else if (key == Qt::Key_Tab)
        text = QStringLiteral("\t");
    else if (key == Qt::Key_Escape)
        text = QString(QChar(0x1B));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    // The press may delete the target (for example, Escape closing its window). In that case no
    // release is sent, and the call still succeeds.
    if (!guard)
        return true;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(guard, &release);
    // A text box that never had the real focus would not lose it on Tab, so the focus loss is sent
    // here.
    if (key == Qt::Key_Tab && textBox && guard && !hadFocus)
        SendFocus(guard, false);
    return true;
}

bool UiTestDriver::PickItemByUserData(const QString& name, const QString& userData) const {
    CControlUI* c = Find(name);
    auto* combo = dynamic_cast<CComboUI*>(c);
    auto* list = dynamic_cast<CListUI*>(c);
    // Both the combo and the list are containers whose items are the rows. The first row whose
    // user data equals userData exactly (case matters) is picked, and the pick looks the name up
    // again through Find.
    CContainerUI* rows = combo ? static_cast<CContainerUI*>(combo) : list;
    if (!rows)
        return false;
    for (int i = 0; i < rows->GetCount(); ++i) {
        CControlUI* item = rows->GetItemAt(i);
        if (item && item->GetUserData() == userData)
            return combo ? PickComboItem(name, i) : ClickListItem(name, i);
    }
    return false;
}

namespace {

// The open pop-up menu of a CMenuWnd (its submenus carry their items' names).
QMenu* OpenMenu() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        // Returns the first shown top-level QMenu with the object name "CMenuWnd".
        if (menu && menu->isVisible() && menu->objectName() == QLatin1String("CMenuWnd"))
            return menu;
    }
    return nullptr;
}

} // namespace

bool UiTestDriver::ChooseOpenMenuItem(const QString& itemName) {
    QMenu* menu = OpenMenu();
    // findChild searches recursively, so actions of submenus that are children of the menu are
    // found. An empty name is refused because findChild with an empty name matches any QAction.
    QAction* action = menu && !itemName.isEmpty() ? menu->findChild<QAction*>(itemName) : nullptr;
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    // Triggering an action does not close the pop-up, so it is closed here.
    menu->close();
    return true;
}

bool UiTestDriver::IsMenuOpen() {
    return OpenMenu() != nullptr;
}

void UiTestDriver::CloseWindow(QWidget* window) {
    if (!window)
        return;
    QCloseEvent event;
    QApplication::sendEvent(window, &event);
}

namespace {

// X11 and Wayland give Qt the kernel's key code plus 8 as the native scan code.
constexpr int kXkbOffset = 8;
// SendInputKey refuses codes above this.
constexpr int kLastKeyCode = 255;

// What SendInputKey and SendInputButton hold down, as a keyboard and a mouse would.
Qt::KeyboardModifiers g_heldModifiers;
// Both are static and zero at start. They are shared by every driver and target and keep their
// state until a later call releases them.
Qt::MouseButtons g_heldButtons;

// AltGr counts as Alt, and both Super keys count as Meta. Any other key yields no modifier.
Qt::KeyboardModifiers ModifierOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return Qt::AltModifier;
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

QString TextOf(int qtKey, Qt::KeyboardModifiers held) {
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Escape:
        return QString(QChar(0x1B));
    case Qt::Key_Backspace:
        return QString(QChar(0x08));
    default:
        break;
    }
    // Only printable ASCII gives text, and none does while Ctrl, Alt or Meta is held. Qt's letter
    // keys are upper-case ASCII, so Key_A gives "a", or "A" with Shift. Shift does not change
    // other characters (Key_1 gives "1"), because no keyboard layout is applied. Function keys and
    // other non-ASCII keys give empty text.
    if (qtKey < 0x20 || qtKey > 0x7E ||
        (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QString();
    const QChar ch(qtKey);
    return QString(held.testFlag(Qt::ShiftModifier) ? ch : ch.toLower());
}

// Distinct, growing times, as a mouse's events have.
quint64 NextTimestamp() {
    static QElapsedTimer clock;
    static quint64 last = 0;
    if (!clock.isValid())
        clock.start();
    // Milliseconds since the first call, forced to rise by at least one: three calls at elapsed 40
    // give 40, 41 and 42 (when last was below 39).
    last = std::max(last + 1, static_cast<quint64>(clock.elapsed()));
    return last;
}

} // namespace

bool UiTestDriver::SendInputKey(QWidget* target, int evdevCode, bool down) {
    if (!target || evdevCode < 1 || evdevCode > kLastKeyCode)
        return false;
    const EvdevKeyRow* row = FindEvdevKey(evdevCode);
    // An unlisted code, or a row with no Qt key, is sent as Key_unknown.
    const int qtKey = row && row->qtKey != 0 ? row->qtKey : static_cast<int>(Qt::Key_unknown);
    // As on X11: the state before the key, so a modifier's own press does not carry it.
    Qt::KeyboardModifiers modifiers = g_heldModifiers;
    if (row && row->keypad)
        modifiers |= Qt::KeypadModifier;
    // Only a press carries text, worked out from the modifiers held before this key.
    const QString text = down ? TextOf(qtKey, g_heldModifiers) : QString();
    // A modifier's press carries no modifier flag, but its release still carries its own flag,
    // because modifiers was copied before this update. Alt and AltGr share a flag, so releasing
    // either one clears it.
    if (const Qt::KeyboardModifiers own = ModifierOf(qtKey); own != Qt::NoModifier) {
        if (down)
            g_heldModifiers |= own;
        else
            g_heldModifiers &= ~own;
    }
    // The native scan code is the Linux code plus 8 (code 30 becomes 38). The native virtual key
    // and native modifiers are 0.
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, modifiers,
                    static_cast<quint32>(evdevCode + kXkbOffset), 0, 0, text);
    event.setTimestamp(NextTimestamp());
    QApplication::sendEvent(target, &event);
    return true;
}

bool UiTestDriver::SendInputButton(QWidget* window, QPoint pos, Qt::MouseButton button, bool down) {
    if (!window || button == Qt::NoButton)
        return false;
    // The widget under pos receives the event, or the window itself when no child is there.
    QWidget* target = window->childAt(pos);
    if (!target)
        target = window;
    if (down)
        g_heldButtons |= button;
    else
        g_heldButtons &= ~Qt::MouseButtons(button);
    // Local is mapped into the receiving widget. The scene position is the window position. The
    // held buttons include this button on a press and exclude it on a release, and the modifiers
    // come from SendInputKey.
    const QPointF local(target->mapFrom(window, pos));
    const QPointF global(window->mapToGlobal(pos));
    QMouseEvent event(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local,
                      QPointF(pos), global, button, g_heldButtons, g_heldModifiers);
    event.setTimestamp(NextTimestamp());
    QApplication::sendEvent(target, &event);
    return true;
}

void UiTestDriver::ProcessEvents(int times) {
    // Each pass handles the events queued so far, so events posted during one pass may wait for
    // the next; the default is three passes.
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
