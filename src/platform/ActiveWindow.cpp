#include "platform/ActiveWindow.h"

#include "platform/DebugLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QSocketNotifier>
#include <QTemporaryFile>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tivrel {

QString ExecutableOfProcess(qint64 pid, const QString& procRoot) {
    const QByteArray folder = (procRoot + QLatin1Char('/') + QString::number(pid)).toLocal8Bit();
    std::array<char, 4096> target{};
    const ssize_t n = ::readlink((folder + "/exe").constData(), target.data(), target.size() - 1);
    if (n > 0) {
        QByteArray path(target.data(), n);
        // A program replaced while it runs still counts as itself.
        if (path.endsWith(" (deleted)"))
            path.chop(10);
        return QString::fromLocal8Bit(path.mid(path.lastIndexOf('/') + 1));
    }
    // Another user's process: its short name (up to 15 bytes) is all there is.
    const int fd = ::open((folder + "/comm").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t read = ::read(fd, target.data(), target.size() - 1);
    ::close(fd);
    return read > 0 ? QString::fromLocal8Bit(target.data(), read).trimmed() : QString();
}

FocusSource FocusSourceFor(const DesktopSession& session) {
    if (session.IsX11())
        return FocusSource::X11;
    if (session.IsWayland() && DetectDesktop(session) == DesktopKind::Plasma)
        return FocusSource::KWin;
    return FocusSource::None;
}

std::unique_ptr<ActiveWindowWatch> WatchActiveWindow(const DesktopSession& session) {
    switch (FocusSourceFor(session)) {
    case FocusSource::X11:
        return WatchX11ActiveWindow(session.display);
    case FocusSource::KWin:
        return WatchKWinActiveWindow();
    case FocusSource::None:
        break;
    }
    return nullptr;
}

// --- X11 ---------------------------------------------------------------------------------

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

class X11ActiveWindow final : public ActiveWindowWatch {
public:
    explicit X11ActiveWindow(xcb_connection_t* connection) : m_connection(connection) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        m_activeAtom = Atom("_NET_ACTIVE_WINDOW");
        m_pidAtom = Atom("_NET_WM_PID");
        // Property changes of the root window only: the window manager's focus moves.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                       QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { OnEvents(); });
        m_current = Read();
        Drain(&xcb_poll_for_queued_event); // told before the first look
    }
    ~X11ActiveWindow() override {
        m_notifier.reset();
        xcb_disconnect(m_connection);
    }

    FocusSource Source() const override { return FocusSource::X11; }
    std::optional<ActiveWindowInfo> Current() const override { return m_current; }

private:
    xcb_atom_t Atom(const char* name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // The property's value, null when the window is gone or has none. Errors come back
    // as this request's reply, never through a handler of the whole program.
    XcbReply<xcb_get_property_reply_t> Property(xcb_window_t window, xcb_atom_t atom,
                                                xcb_atom_t type, uint32_t longs) {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, window, atom, type, 0, longs);
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookie, &error));
        std::free(error);
        if (!reply || reply->type == XCB_ATOM_NONE)
            return nullptr;
        return reply;
    }

    std::optional<ActiveWindowInfo> Read() {
        const auto active = Property(m_root, m_activeAtom, XCB_ATOM_WINDOW, 1);
        if (!active || xcb_get_property_value_length(active.get()) < 4)
            return std::nullopt;
        const xcb_window_t window =
            *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
        if (window == XCB_WINDOW_NONE)
            return std::nullopt;
        ActiveWindowInfo info;
        // WM_CLASS: instance and class, each ending in a zero byte.
        if (const auto wmClass = Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256)) {
            const auto* bytes = static_cast<const char*>(xcb_get_property_value(wmClass.get()));
            const int length = xcb_get_property_value_length(wmClass.get());
            const QList<QByteArray> parts = QByteArray(bytes, length).split('\0');
            info.instance = parts.isEmpty() ? QString() : QString::fromLocal8Bit(parts[0]);
            info.className = parts.size() < 2 ? QString() : QString::fromLocal8Bit(parts[1]);
        }
        if (const auto pid = Property(window, m_pidAtom, XCB_ATOM_CARDINAL, 1);
            pid && xcb_get_property_value_length(pid.get()) >= 4)
            info.pid = *static_cast<const uint32_t*>(xcb_get_property_value(pid.get()));
        return info;
    }

    // Takes the events a poll gives; true when one was a focus change.
    bool Drain(xcb_generic_event_t* (*poll)(xcb_connection_t*)) {
        bool focusMoved = false;
        while (xcb_generic_event_t* event = poll(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                focusMoved = focusMoved || notify->atom == m_activeAtom;
            }
            std::free(event);
        }
        return focusMoved;
    }

    void OnEvents() {
        bool focusMoved = Drain(&xcb_poll_for_event);
        if (xcb_connection_has_error(m_connection)) {
            // The server went away: nothing more will come.
            m_notifier->setEnabled(false);
            return;
        }
        while (focusMoved) {
            std::optional<ActiveWindowInfo> now = Read();
            // Events that came in with the replies wait in xcb's queue: the socket
            // will not tell of them again.
            focusMoved = Drain(&xcb_poll_for_queued_event);
            if (now == m_current)
                continue;
            m_current = std::move(now);
            Changed();
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeAtom = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::optional<ActiveWindowInfo> m_current;
};

} // namespace

std::unique_ptr<ActiveWindowWatch> WatchX11ActiveWindow(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11ActiveWindow>(connection);
}

// --- KWin ----------------------------------------------------------------------------------

namespace {

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kReceiverPath = QStringLiteral("/org/tivrel/ActiveWindow");
const QString kReceiverInterface = QStringLiteral("org.tivrel.Tivrel.ActiveWindow");
const QString kScriptName = QStringLiteral("tivrel-active-window");

} // namespace

// The object KWin's script calls; takes calls from KWin only, so that no other program
// on the bus can make a profile switch.
class KWinActivationReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tivrel.Tivrel.ActiveWindow")
public:
    std::function<void(std::optional<ActiveWindowInfo>)> activated;

public slots:
    void Activated(const QString& instance, const QString& className, int pid) {
        const QDBusConnection bus = connection();
        const QString owner = bus.interface()->serviceOwner(kKWinService);
        if (!calledFromDBus() || message().service() != owner)
            return;
        if (instance.isEmpty() && className.isEmpty()) {
            activated(std::nullopt);
            return;
        }
        activated(ActiveWindowInfo{instance, className, pid});
    }
};

namespace {

class KWinActiveWindow final : public ActiveWindowWatch {
public:
    KWinActiveWindow() {
        m_receiver.activated = [this](std::optional<ActiveWindowInfo> info) {
            if (info == m_current)
                return;
            m_current = std::move(info);
            Changed();
        };
    }
    ~KWinActiveWindow() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (m_loaded) {
            QDBusMessage unload = QDBusMessage::createMethodCall(
                kKWinService, QStringLiteral("/Scripting"),
                QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
            unload << kScriptName;
            bus.call(unload, QDBus::Block, 1000);
        }
        bus.unregisterObject(kReceiverPath);
    }

    bool Start() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() ||
            !bus.registerObject(kReceiverPath, &m_receiver, QDBusConnection::ExportAllSlots))
            return false;
        m_script.setFileTemplate(QDir::tempPath() + QStringLiteral("/tivrel-kwin-XXXXXX.js"));
        if (!m_script.open())
            return false;
        m_script.write(KWinActiveWindowScript(bus.baseService(), kReceiverPath).toUtf8());
        m_script.flush();
        auto call = [&bus](const QString& path, const QString& interface, const QString& method,
                           const QVariantList& args) {
            QDBusMessage m = QDBusMessage::createMethodCall(kKWinService, path, interface, method);
            m.setArguments(args);
            return bus.call(m, QDBus::Block, 2000);
        };
        const QString scripting = QStringLiteral("org.kde.kwin.Scripting");
        // A script of an earlier run that did not end cleanly goes first.
        call(QStringLiteral("/Scripting"), scripting, QStringLiteral("unloadScript"),
             {kScriptName});
        const QDBusMessage loaded =
            call(QStringLiteral("/Scripting"), scripting, QStringLiteral("loadScript"),
                 {m_script.fileName(), kScriptName});
        if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty())
            return false;
        m_loaded = true;
        const int id = loaded.arguments().constFirst().toInt();
        // Plasma 6 puts the script under /Scripting, Plasma 5 at the root.
        const QString script = QStringLiteral("org.kde.kwin.Script");
        const QDBusMessage ran =
            call(QStringLiteral("/Scripting/Script%1").arg(id), script, QStringLiteral("run"), {});
        if (ran.type() != QDBusMessage::ReplyMessage)
            call(QStringLiteral("/%1").arg(id), script, QStringLiteral("run"), {});
        return true;
    }

    FocusSource Source() const override { return FocusSource::KWin; }
    std::optional<ActiveWindowInfo> Current() const override { return m_current; }

private:
    KWinActivationReceiver m_receiver;
    QTemporaryFile m_script;
    bool m_loaded = false;
    std::optional<ActiveWindowInfo> m_current;
};

} // namespace

QString KWinActiveWindowScript(const QString& service, const QString& path) {
    // Plasma 6 names them windowActivated / activeWindow, Plasma 5 clientActivated /
    // activeClient.
    return QStringLiteral(
               "function report(w) {\n"
               "    callDBus(\"%1\", \"%2\", \"%3\", \"Activated\",\n"
               "             w ? String(w.resourceName) : \"\", w ? String(w.resourceClass) : "
               "\"\",\n"
               "             w ? w.pid : 0);\n"
               "}\n"
               "if (workspace.windowActivated)\n"
               "    workspace.windowActivated.connect(report);\n"
               "else\n"
               "    workspace.clientActivated.connect(report);\n"
               "report(workspace.activeWindow !== undefined ? workspace.activeWindow : "
               "workspace.activeClient);\n")
        .arg(service, path, kReceiverInterface);
}

std::unique_ptr<ActiveWindowWatch> WatchKWinActiveWindow() {
    auto watch = std::make_unique<KWinActiveWindow>();
    if (!watch->Start()) {
        TIVREL_DEBUG(QStringLiteral("game profiles: KWin did not load the focus script"));
        return nullptr;
    }
    return watch;
}

} // namespace tivrel

#include "ActiveWindow.moc"
