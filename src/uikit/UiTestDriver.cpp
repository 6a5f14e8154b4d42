#include "uikit/UiTestDriver.h"

#include "uikit/CColorPaletteUI.h"
#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CListUI.h"
#include "uikit/CMenuWnd.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CRichEditUI.h"
#include "uikit/CSliderUI.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSlider>

CControlUI* UiTestDriver::Find(const QString& name) const {
    return m_pManager ? m_pManager->FindControl(name) : nullptr;
}

void UiTestDriver::SendMouse(QWidget* target, int type, QPoint pos, int button) {
    const QPointF local(pos);
    const QPointF global(target->mapToGlobal(pos));
    const auto b = static_cast<Qt::MouseButton>(button);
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
    return c && ClickAt(name, c->rect().center());
}

bool UiTestDriver::ClickAt(const QString& name, QPoint pos) const {
    CControlUI* c = Find(name);
    if (!c)
        return false;
    Hover(name);
    SendMouse(c, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    SendMouse(c, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
    return true;
}

bool UiTestDriver::DoubleClick(const QString& name) const {
    CControlUI* c = Find(name);
    if (!c)
        return false;
    const QPoint mid = c->rect().center();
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
    QContextMenuEvent event(QContextMenuEvent::Mouse, mid, c->mapToGlobal(mid));
    QApplication::sendEvent(c, &event);
    return true;
}

bool UiTestDriver::Hover(const QString& name) const {
    CControlUI* c = Find(name);
    if (!c)
        return false;
    const QPointF mid(c->rect().center());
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
    box->setCurrentIndex(index);
    // What the drop-down reports when the user picks a row.
    emit box->activated(index);
    return true;
}

bool UiTestDriver::ClickListItem(const QString& listName, int index) const {
    auto* list = FindAs<CListUI>(listName);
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

void UiTestDriver::ProcessEvents(int times) {
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
