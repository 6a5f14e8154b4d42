#include "uikit/FocusOrder.h"

#include "uikit/CContainerUI.h"

#include <QScrollArea>
#include <QSet>
#include <QWidget>

namespace {

bool TakesTab(const QWidget* w) {
    return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0;
}

void Walk(QWidget* w, QSet<const QWidget*>& seen, QList<QWidget*>& chain) {
    if (seen.contains(w) || !w->isVisible())
        return;
    seen.insert(w);
    if (TakesTab(w))
        chain.append(w);
    // A container's items first, in layout order; then what else it holds (a list's
    // scroll area, a slider's Qt slider), skipping items met already.
    if (auto* container = qobject_cast<CContainerUI*>(w)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            if (CControlUI* item = container->GetItemAt(i))
                Walk(item, seen, chain);
        }
    }
    for (QObject* child : w->children()) {
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow())
            Walk(cw, seen, chain);
    }
}

} // namespace

QList<QWidget*> TabChain(QWidget* root) {
    QList<QWidget*> chain;
    if (!root)
        return chain;
    QSet<const QWidget*> seen;
    seen.insert(root);
    for (QObject* child : root->children()) {
        if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow())
            Walk(cw, seen, chain);
    }
    return chain;
}

QWidget* NextInTabChain(QWidget* root, QWidget* current, bool forward) {
    const QList<QWidget*> chain = TabChain(root);
    if (chain.isEmpty())
        return nullptr;
    const qsizetype at = current ? chain.indexOf(current) : -1;
    if (at < 0)
        return forward ? chain.first() : chain.last();
    const qsizetype n = chain.size();
    return chain[(at + (forward ? 1 : n - 1)) % n];
}

bool MoveTabFocus(QWidget* root, bool forward) {
    QWidget* next = NextInTabChain(root, root ? root->focusWidget() : nullptr, forward);
    if (!next)
        return false;
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget* p = next->parentWidget(); p && p != root; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(next);
            break;
        }
    }
    return true;
}
