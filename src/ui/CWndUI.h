#pragma once

// Holds a place in a layout for a widget that is not a control (another
// window's widget, a native view). The hosted widget is kept on the
// control's rectangle and shown only while the control is visible.

#include "uikit/CControlUI.h"

#include <QPointer>

class CWndUI : public CControlUI {
    Q_OBJECT
public:
    explicit CWndUI(QWidget* parent = nullptr) : CControlUI(parent) {}
    QString GetClass() const override { return QStringLiteral("Wnd"); }

    // Starts hosting window (nullptr: none). The control does not own it.
    bool Attach(QWidget* window);
    // Stops hosting and returns the window.
    QWidget* Detach();
    QWidget* GetHostedWindow() const { return m_hosted; }

    // Moves the hosted window onto the control and shows or hides it.
    void SyncHostedWindow();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchAncestors();
    void UnwatchAncestors();

    QPointer<QWidget> m_hosted;
    QList<QPointer<QWidget>> m_watched;
};
