/*
 * Builds a popup menu from an XML layout and turns chosen items into messages for the owner's
 * window. CreateMenu parses the file, Fill adds actions and submenus that carry name and userdata
 * properties, and the menu pops up at a point shifted by the alignment flags. Each menu and
 * submenu is watched, so a triggered action reaches OnTriggered once, which posts WM_MENUCLICK
 * with a shared MenuCmd. The object deletes itself once the menu hides, and its destructor deletes
 * the QMenu.
 */
#include "uikit/CMenuWnd.h"

#include "platform/DebugLog.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CWindowWnd.h"
#include "uikit/UIAttributes.h"
#include "uikit/UIXmlNode.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace {
constexpr const char* kItemName = "menuItemName";
constexpr const char* kItemData = "menuItemUserData";
} // namespace

CMenuWnd::CMenuWnd(CPaintManagerUI* owner, QWidget* parent)
    : m_pOwner(owner), m_pMenu(new QMenu(parent)) {
    m_pMenu->setObjectName(QStringLiteral("CMenuWnd"));
    Watch(m_pMenu);
    // The menu hiding, whether by a choice, Close or a click outside, ends this object;
    // deleteLater defers the deletion until control returns to the event loop.
    connect(m_pMenu, &QMenu::aboutToHide, this, [this] { deleteLater(); });
}

CMenuWnd::~CMenuWnd() {
    delete m_pMenu;
}

CMenuWnd* CMenuWnd::CreateMenu(const QString& xml, QPoint point, CPaintManagerUI* owner,
                               DWORD alignment) {
    UIXmlNode root;
    QString error;
    // A file that fails to parse is logged and yields no menu.
    if (!UIXmlNode::ParseFile(CResourceManager::GetInstance()->GetXmlPath(xml), &root, &error)) {
        TIVREL_DEBUG(QStringLiteral("menu %1 not built: %2").arg(xml, error));
        return nullptr;
    }
    QWidget* parent = owner ? owner->GetPaintWindow() : nullptr;
    auto* menu = new CMenuWnd(owner, parent);
    menu->Fill(menu->m_pMenu, root);
    // popup does not block, so the caller gets the object back while the menu is still open.
    menu->m_pMenu->popup(menu->Place(point, alignment));
    return menu;
}

void CMenuWnd::Fill(QMenu* menu, const UIXmlNode& node) {
    CResourceManager* res = CResourceManager::GetInstance();
    for (const UIXmlNode& child : node.children) {
        if (child.name == QLatin1String("Separator")) {
            menu->addSeparator();
            continue;
        }
        if (child.name != QLatin1String("MenuElement"))
            continue;
        // The text attribute is used as a resource key.
        const QString text = res->GetText(child.Attribute(QStringLiteral("text")));
        // An element with children becomes a submenu, and of its own attributes only text and name
        // are read.
        if (!child.children.isEmpty()) {
            QMenu* sub = menu->addMenu(text);
            sub->setObjectName(child.Attribute(QStringLiteral("name")));
            Watch(sub);
            Fill(sub, child);
            continue;
        }
        QAction* action = menu->addAction(text);
        action->setObjectName(child.Attribute(QStringLiteral("name")));
        action->setProperty(kItemName, child.Attribute(QStringLiteral("name")));
        action->setProperty(kItemData, child.Attribute(QStringLiteral("userdata")));
        const QString icon = child.Attribute(QStringLiteral("icon"));
        if (!icon.isEmpty())
            action->setIcon(QIcon(res->GetImagePath(icon)));
        action->setCheckable(UIAttr::ParseBool(child.Attribute(QStringLiteral("checkitem"))));
        action->setChecked(UIAttr::ParseBool(child.Attribute(QStringLiteral("checked"))));
        // Enabled unless the attribute is exactly "false"; a missing attribute counts as "true".
        action->setEnabled(child.Attribute(QStringLiteral("enabled"), QStringLiteral("true")) !=
                           QLatin1String("false"));
    }
}

void CMenuWnd::Watch(QMenu* menu) {
    // Each menu reports its own items once (parents repeat their submenus' items).
    connect(menu, &QMenu::triggered, this, [this, menu](QAction* a) {
        if (a && a->parent() == menu)
            OnTriggered(a);
    });
}

QPoint CMenuWnd::Place(QPoint point, DWORD alignment) const {
    const QSize size = m_pMenu->sizeHint();
    QPoint top = point;
    // Right and Bottom put the given point at the menu's right or bottom edge. For example, a 200
    // by 100 menu at (500, 400) with both flags pops up at (300, 300).
    if (alignment & eMenuAlignment_Right)
        top.rx() -= size.width();
    if (alignment & eMenuAlignment_Bottom)
        top.ry() -= size.height();
    return top;
}

void CMenuWnd::OnTriggered(QAction* action) {
    // Without an owner window there is nothing to post to, and the click is dropped.
    CWindowWnd* window = m_pOwner ? CWindowWnd::FromHWND(m_pOwner->GetPaintWindow()) : nullptr;
    if (!window || !action)
        return;
    auto cmd = std::make_shared<MenuCmd>();
    cmd->szName = action->property(kItemName).toString();
    cmd->szUserData = action->property(kItemData).toString();
    cmd->szText = action->text();
    cmd->bChecked = action->isChecked();
    // The shared pointer passed with the message keeps the MenuCmd alive after this call returns,
    // while wParam carries its raw pointer.
    window->PostMessage(WM_MENUCLICK, reinterpret_cast<WPARAM>(cmd.get()), 0, cmd);
}

void CMenuWnd::Close() {
    m_pMenu->close();
}

QAction* CMenuWnd::FindItem(const QString& name) const {
    // Actions are found by object name anywhere below the menu, including submenus; an empty name
    // never matches.
    return name.isEmpty() ? nullptr : m_pMenu->findChild<QAction*>(name);
}

bool CMenuWnd::ChooseItem(const QString& name) {
    QAction* action = FindItem(name);
    // A missing or disabled item is not chosen, and the menu stays open.
    if (!action || !action->isEnabled())
        return false;
    // The menu of the action reports it, as a click would.
    action->trigger();
    m_pMenu->close();
    return true;
}
