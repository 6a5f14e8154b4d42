#include "uikit/CWindowWnd.h"

#include "uikit/CControlUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/FocusOrder.h"

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QList>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <unistd.h>

// One line per repaint of a top-level window, for the start-up benchmark; off unless
// switched on (QT_LOGGING_RULES="tivrel.paint.debug=true").
Q_LOGGING_CATEGORY(lcPaintTiming, "tivrel.paint", QtInfoMsg)

namespace uikit_detail {

// Milliseconds since the process started, loading its libraries included; the kernel
// keeps the start in clock ticks (10 ms).
static qint64 MsSinceProcessStart() {
    static const qint64 startMs = [] {
        QFile stat(QStringLiteral("/proc/self/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return qint64{-1};
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return fields.size() < 20 ? qint64{-1}
                                  : fields[19].toLongLong() * 1000 / sysconf(_SC_CLK_TCK);
    }();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return startMs < 0 ? -1 : qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000 - startMs;
}

class WindowHost;

// The link other threads use to reach a window; it outlives the window so
// that senders never touch a destroyed one.
struct MessageChannel {
    // Recursive: a dropped event completes its send while the poster holds the lock.
    std::recursive_mutex mutex;
    std::condition_variable_any cv;
    WindowHost* host = nullptr;
    bool closed = false;
};

struct SendState {
    LRESULT result = 0;
    bool done = false;
};

struct ModalState {
    QEventLoop loop;
    UINT result = 0;
};

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(UINT msg, WPARAM w, LPARAM l, std::shared_ptr<void> payload,
                 std::shared_ptr<MessageChannel> channel, std::shared_ptr<SendState> send)
        : QEvent(kMessageEvent), uMsg(msg), wParam(w), lParam(l), m_payload(std::move(payload)),
          m_channel(std::move(channel)), m_send(std::move(send)) {}
    // A send whose event is dropped (window gone) returns 0 to its sender.
    ~MessageEvent() override { Complete(0); }

    void Complete(LRESULT result) {
        if (!m_send)
            return;
        {
            std::lock_guard lock(m_channel->mutex);
            if (!m_send->done) {
                m_send->result = result;
                m_send->done = true;
            }
        }
        m_channel->cv.notify_all();
        m_send.reset();
    }

    const UINT uMsg;
    const WPARAM wParam;
    const LPARAM lParam;

private:
    std::shared_ptr<void> m_payload;
    std::shared_ptr<MessageChannel> m_channel;
    std::shared_ptr<SendState> m_send;
};

class WindowTimer : public QTimer {
public:
    WindowTimer(QObject* parent, UINT id) : QTimer(parent), m_id(id) {}
    UINT Id() const { return m_id; }

private:
    UINT m_id;
};

// The Qt window behind a CWindowWnd: turns its events into window messages.
class WindowHost : public QWidget {
public:
    WindowHost(CWindowWnd* owner, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), m_owner(owner) {}
    void Detach() { m_owner = nullptr; }
    CWindowWnd* Owner() const { return m_owner; }

protected:
    bool focusNextPrevChild(bool next) override {
        return MoveTabFocus(this, next) || QWidget::focusNextPrevChild(next);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint)
            return PaintTimed(e);
        if (e->type() != kMessageEvent)
            return QWidget::event(e);
        auto* msg = static_cast<MessageEvent*>(e);
        const LRESULT result =
            m_owner ? m_owner->HandleMessage(msg->uMsg, msg->wParam, msg->lParam) : 0;
        msg->Complete(result);
        return true;
    }
    void closeEvent(QCloseEvent* e) override {
        // The window decides in WM_CLOSE whether it really closes.
        e->ignore();
        if (m_owner)
            m_owner->HandleMessage(WM_CLOSE, 0, kCloseByWindowManager);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (!m_owner)
            return;
        if (CPaintManagerUI* pm = m_owner->GetPaintManager(); pm && pm->GetRoot())
            pm->GetRoot()->setGeometry(rect());
        m_owner->HandleMessage(WM_SIZE, isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED,
                               MakeLParam(width(), height()));
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && m_owner)
            m_owner->HandleMessage(WM_ACTIVATE, isActiveWindow() ? 1 : 0, 0);
        // Minimised or restored: the size message says so, as it does for a resize.
        if (e->type() == QEvent::WindowStateChange && m_owner)
            m_owner->HandleMessage(WM_SIZE, isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED,
                                   MakeLParam(width(), height()));
    }
    void enterEvent(QEnterEvent* e) override {
        QWidget::enterEvent(e);
        if (m_owner)
            m_owner->HandleMessage(WM_MOUSEHOVER, 0, 0);
    }
    void leaveEvent(QEvent* e) override {
        QWidget::leaveEvent(e);
        if (m_owner)
            m_owner->HandleMessage(WM_MOUSELEAVE, 0, 0);
    }
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (m_owner)
            m_owner->HandleMessage(WM_SHOWWINDOW, 1, 0);
    }
    void hideEvent(QHideEvent* e) override {
        QWidget::hideEvent(e);
        if (m_owner)
            m_owner->HandleMessage(WM_SHOWWINDOW, 0, 0);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // A press outside a pop-up reaches the pop-up, which closes (through WM_CLOSE).
        if (windowType() == Qt::Popup) {
            QWidget::mousePressEvent(e);
            return;
        }
        // Presses that no control took move the window from its caption area.
        if (e->button() == Qt::LeftButton && InCaption(e->position().toPoint()) && windowHandle())
            windowHandle()->startSystemMove();
    }

private:
    // Changes repaint through an update request; the first paint after showing comes
    // straight from the platform as a paint event. Each is one line when timing is on.
    bool PaintTimed(QEvent* e) {
        if (m_inPaint || !lcPaintTiming().isDebugEnabled())
            return QWidget::event(e);
        m_inPaint = true;
        const bool handled = QWidget::event(e);
        m_inPaint = false;
        qCDebug(lcPaintTiming).noquote()
            << QStringLiteral("paint %1 %2 ms").arg(objectName()).arg(MsSinceProcessStart());
        return handled;
    }
    bool InCaption(QPoint pos) const {
        CPaintManagerUI* pm = m_owner ? m_owner->GetPaintManager() : nullptr;
        if (!pm)
            return false;
        const QRect caption = pm->GetCaptionRect();
        const int top = pm->GetDPIObj()->Scale(caption.top());
        const int bottom = pm->GetDPIObj()->Scale(caption.height());
        return pos.y() >= top && pos.y() < bottom;
    }

    CWindowWnd* m_owner;
    bool m_inPaint = false;
};

} // namespace uikit_detail

using namespace uikit_detail;

CWindowWnd::CWindowWnd() : m_channel(std::make_shared<MessageChannel>()) {}

CWindowWnd::~CWindowWnd() {
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->host = nullptr;
        m_channel->closed = true;
    }
    m_channel->cv.notify_all();
    if (m_host) {
        m_host->Detach();
        delete m_host.data();
    }
}

QWidget* CWindowWnd::GetHWND() const {
    return m_host.data();
}

QWidget* CWindowWnd::Create(QWidget* parent, const QString& caption, DWORD style, DWORD exStyle,
                            int x, int y, int cx, int cy) {
    if (m_host)
        return m_host;
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (exStyle & WS_EX_NOACTIVATE)
        flags = Qt::Popup | Qt::FramelessWindowHint;
    else if (exStyle & WS_EX_TOOLWINDOW)
        flags |= Qt::Tool;
    if (exStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    m_host = new WindowHost(this, parent, flags);
    m_host->setObjectName(GetWindowClassName());
    m_host->setWindowTitle(caption);
    m_host->move(x, y);
    if (cx > 0 && cy > 0)
        m_host->resize(cx, cy);
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->host = m_host;
        m_channel->closed = false;
    }
    HandleMessage(WM_CREATE, 0, 0);
    if ((cx <= 0 || cy <= 0) && GetPaintManager() && m_host) {
        const QSize init = GetPaintManager()->GetInitSize();
        if (!init.isEmpty())
            m_host->resize(GetPaintManager()->GetDPIObj()->Scale(init));
    }
    if ((style & WS_VISIBLE) && m_host)
        ShowWindow(true, true);
    return m_host;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!IsWindow())
        return;
    if (!show) {
        m_host->hide();
        return;
    }
    m_host->show();
    // The offscreen platform (tests, screenshots) has no stacking to change.
    if (takeFocus && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        m_host->raise();
        m_host->activateWindow();
    }
}

UINT CWindowWnd::ShowModal() {
    if (!IsWindow())
        return 0;
    // The state outlives this object: a window may delete itself when it ends.
    auto state = std::make_shared<ModalState>();
    m_modal = state;
    m_host->setWindowModality(Qt::ApplicationModal);
    ShowWindow(true, true);
    state->loop.exec();
    return state->result;
}

void CWindowWnd::Close(UINT result) {
    if (auto modal = m_modal.lock())
        modal->result = result;
    PostMessage(WM_CLOSE, result, 0);
}

void CWindowWnd::CenterWindow() {
    if (!IsWindow())
        return;
    QRect area;
    if (QWidget* parent = m_host->parentWidget())
        area = parent->window()->frameGeometry();
    else if (QScreen* screen = m_host->screen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    QRect frame = m_host->frameGeometry();
    frame.moveCenter(area.center());
    m_host->move(frame.topLeft());
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    if (IsWindow())
        m_host->resize(cx, cy);
}

void CWindowWnd::SetIcon(const QIcon& icon) {
    if (IsWindow())
        m_host->setWindowIcon(icon);
}

void CWindowWnd::DestroyWindow() {
    if (!m_host || m_destroying)
        return;
    m_destroying = true;
    // Release blocked senders first: WM_DESTROY may wait for their threads.
    {
        std::lock_guard lock(m_channel->mutex);
        m_channel->host = nullptr;
        m_channel->closed = true;
    }
    m_channel->cv.notify_all();
    HandleMessage(WM_DESTROY, 0, 0);
    WindowHost* host = m_host;
    m_destroying = false;
    if (!host)
        return;
    m_host = nullptr;
    host->Detach();
    host->hide();
    host->deleteLater();
    if (auto modal = m_modal.lock())
        modal->loop.quit();
    OnFinalMessage(host);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (QThread::currentThread() == qApp->thread())
        return IsWindow() ? HandleMessage(uMsg, wParam, lParam) : 0;
    auto send = std::make_shared<SendState>();
    std::unique_lock lock(m_channel->mutex);
    if (m_channel->closed || !m_channel->host)
        return 0;
    QCoreApplication::postEvent(m_channel->host,
                                new MessageEvent(uMsg, wParam, lParam, {}, m_channel, send));
    const std::shared_ptr<MessageChannel> channel = m_channel;
    channel->cv.wait(lock, [&] { return send->done || channel->closed; });
    return send->done ? send->result : 0;
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam,
                             std::shared_ptr<void> payload) {
    std::lock_guard lock(m_channel->mutex);
    if (m_channel->closed || !m_channel->host)
        return false;
    QCoreApplication::postEvent(
        m_channel->host, new MessageEvent(uMsg, wParam, lParam, std::move(payload), m_channel, {}));
    return true;
}

bool CWindowWnd::SetTimer(UINT id, UINT elapse) {
    if (!IsWindow())
        return false;
    WindowTimer* timer = nullptr;
    for (WindowTimer* t : m_host->findChildren<WindowTimer*>(Qt::FindDirectChildrenOnly)) {
        if (t->Id() == id)
            timer = t;
    }
    if (!timer) {
        timer = new WindowTimer(m_host, id);
        QObject::connect(timer, &QTimer::timeout, m_host, [host = m_host.data(), id] {
            if (CWindowWnd* owner = host->Owner())
                owner->HandleMessage(WM_TIMER, id, 0);
        });
    }
    timer->start(static_cast<int>(elapse));
    return true;
}

bool CWindowWnd::KillTimer(UINT id) {
    if (!m_host)
        return false;
    for (WindowTimer* t : m_host->findChildren<WindowTimer*>(Qt::FindDirectChildrenOnly)) {
        if (t->Id() == id) {
            t->stop();
            t->setParent(nullptr);
            t->deleteLater();
            return true;
        }
    }
    return false;
}

void CWindowWnd::PostQuitMessage(int exitCode) {
    QMetaObject::invokeMethod(
        qApp, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

CWindowWnd* CWindowWnd::FromHWND(QWidget* widget) {
    auto* host = widget ? dynamic_cast<WindowHost*>(widget->window()) : nullptr;
    return host ? host->Owner() : nullptr;
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(uMsg, wParam, lParam);
}

LRESULT CWindowWnd::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (uMsg == WM_CLOSE) {
        DestroyWindow();
    } else if (uMsg == WM_SYSCOMMAND && IsWindow()) {
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            m_host->showMinimized();
            break;
        case SC_MAXIMIZE:
            m_host->showMaximized();
            break;
        case SC_RESTORE:
            m_host->showNormal();
            break;
        case SC_CLOSE:
            HandleMessage(WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
    }
    return 0;
}

void CWindowWnd::OnFinalMessage(QWidget* hWnd) {
    (void)hWnd;
}
