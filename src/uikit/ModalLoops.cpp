#include "uikit/ModalLoops.h"

#include "uikit/CWindowWnd.h"
#include "uikit/UIDefines.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace uikit {

namespace {
constexpr int kRetryMs = 10;

void Retry(QPointer<QObject> context, std::shared_ptr<std::function<void()>> action,
           QElapsedTimer since, int timeoutMs) {
    if (!context)
        return;
    if (InNestedEventLoop() && since.elapsed() < timeoutMs) {
        CancelModalWindows();
        QTimer::singleShot(kRetryMs, context.data(), [context, action, since, timeoutMs] {
            Retry(context, action, since, timeoutMs);
        });
        return;
    }
    (*action)();
}
} // namespace

void CancelModalWindows() {
    // A popup that does not close on request stops the loop rather than spinning.
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        if (next == popup)
            break;
        popup = next;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    if (CWindowWnd* owner = CWindowWnd::FromHWND(modal); owner && owner->GetHWND() == modal)
        owner->Close(IDCANCEL);
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

bool InNestedEventLoop() {
    return QThread::currentThread()->loopLevel() > 1;
}

void AfterModalLoops(QObject* context, std::function<void()> action, int timeoutMs) {
    QElapsedTimer since;
    since.start();
    Retry(context, std::make_shared<std::function<void()>>(std::move(action)), since, timeoutMs);
}

} // namespace uikit
