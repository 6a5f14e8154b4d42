#include "ui/CWndUI.h"

#include <QEvent>

bool CWndUI::Attach(QWidget* window) {
    if (window == this || (window && window->isAncestorOf(this)))
        return false;
    UnwatchAncestors();
    m_hosted = window;
    if (m_hosted)
        WatchAncestors();
    SyncHostedWindow();
    return true;
}

QWidget* CWndUI::Detach() {
    UnwatchAncestors();
    QWidget* window = m_hosted;
    m_hosted = nullptr;
    return window;
}

void CWndUI::SyncHostedWindow() {
    if (!m_hosted)
        return;
    QRect target(mapToGlobal(QPoint(0, 0)), size());
    // A window of its own is placed in screen coordinates, a child in its parent's.
    if (!m_hosted->isWindow() && m_hosted->parentWidget())
        target.moveTopLeft(m_hosted->parentWidget()->mapFromGlobal(target.topLeft()));
    if (m_hosted->geometry() != target)
        m_hosted->setGeometry(target);
    const bool show = isVisible();
    if (m_hosted->isVisible() != show) {
        m_hosted->setAttribute(Qt::WA_ShowWithoutActivating, true);
        m_hosted->setVisible(show);
    }
}

bool CWndUI::event(QEvent* event) {
    const bool result = CControlUI::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        SyncHostedWindow();
        break;
    case QEvent::ParentChange:
        if (m_hosted) {
            UnwatchAncestors();
            WatchAncestors();
            SyncHostedWindow();
        }
        break;
    default:
        break;
    }
    return result;
}

bool CWndUI::eventFilter(QObject* watched, QEvent* event) {
    // An ancestor that moves moves this control within its window or on the screen.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        SyncHostedWindow();
        break;
    default:
        break;
    }
    return CControlUI::eventFilter(watched, event);
}

void CWndUI::WatchAncestors() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

void CWndUI::UnwatchAncestors() {
    for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
}
