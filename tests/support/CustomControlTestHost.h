#pragma once

// A window with a paint manager that records every notification, for tests
// of the custom controls. Controls are put on it by AttachDialog.

#include "uikit/CControlUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/UIDefines.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

class CustomControlTestHost : public INotifyUI {
public:
    explicit CustomControlTestHost(QSize size = QSize(200, 200)) {
        window.resize(size);
        manager.Init(&window);
        manager.AddNotifier(this);
    }
    ~CustomControlTestHost() override { manager.RemoveNotifier(this); }

    void Notify(TNotifyUI& msg) override {
        types.append(msg.sType);
        senders.append(msg.pSender);
    }

    // Puts root on the window, shows it and lets pending layout and paints run.
    // What showing the window sent is forgotten.
    void Attach(CControlUI* root) {
        manager.AttachDialog(root);
        window.show();
        QApplication::processEvents();
        Clear();
    }

    void Clear() {
        types.clear();
        senders.clear();
    }

    // What the system delivers for a double click: press, release, double click, release.
    static void DoubleClick(QWidget* widget, QPoint pos) {
        const QPointF local(pos);
        const QPointF global(widget->mapToGlobal(pos));
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }

    // The types sent by sender, in order.
    QStringList TypesFrom(const CControlUI* sender) const {
        QStringList out;
        for (int i = 0; i < types.size(); ++i) {
            if (senders[i] == sender)
                out.append(types[i]);
        }
        return out;
    }

    // What the control itself paints, over transparent pixels.
    static QImage Render(QWidget* widget) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    QWidget window;
    CPaintManagerUI manager;
    QStringList types;
    QList<const CControlUI*> senders;
};
