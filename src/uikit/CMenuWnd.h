#pragma once

// A pop-up menu built from a layout:
//   <Menu>
//     <MenuElement name="setwnd_menu" text="menu_setting" icon="image/x.svg"/>
//     <Separator/>
//     <MenuElement name="more" text="..."><MenuElement .../></MenuElement>
//   </Menu>
// Texts are language keys (a text without a key shows as written). The
// chosen item reaches the owner window as WM_MENUCLICK (1145), wParam a
// MenuCmd* valid while the message is handled.

#include "uikit/UIDefines.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class CPaintManagerUI;
class QAction;
class QMenu;
struct UIXmlNode;

enum MenuAlignment : DWORD {
    eMenuAlignment_Left = 1 << 1,
    eMenuAlignment_Top = 1 << 2,
    eMenuAlignment_Right = 1 << 3,
    eMenuAlignment_Bottom = 1 << 4,
};

class CMenuWnd : public QObject {
    Q_OBJECT
public:
    // Shows the menu with its aligned edges at point (screen coordinates).
    // The menu deletes itself once closed (hold it in a QPointer); nullptr if
    // the layout cannot be read.
    static CMenuWnd* CreateMenu(const QString& xml, QPoint point, CPaintManagerUI* owner,
                                DWORD alignment = eMenuAlignment_Left | eMenuAlignment_Top);
    ~CMenuWnd() override;

    void Close();
    QMenu* GetMenu() const { return m_pMenu; }
    // The item of that name, as the user would click it; false if there is none.
    bool ChooseItem(const QString& name);
    QAction* FindItem(const QString& name) const;

private:
    CMenuWnd(CPaintManagerUI* owner, QWidget* parent);
    void Fill(QMenu* menu, const UIXmlNode& node);
    void Watch(QMenu* menu);
    void OnTriggered(QAction* action);
    QPoint Place(QPoint point, DWORD alignment) const;

    QPointer<CPaintManagerUI> m_pOwner;
    QMenu* m_pMenu;
};
