#include "platform/DesktopPointer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr char kKwinService[] = "org.kde.KWin";
constexpr char kKwinDevices[] = "/org/kde/KWin/InputDevice";
// KWin answers at once; a desktop without it must not hold up the page.
constexpr int kKwinTimeoutMs = 250;

// KGlobalSettings' change type "settings changed" with category "mouse": KWin reloads
// the libinput settings of kcminputrc and KDE programs the mouse values of kdeglobals.
constexpr int kSettingsChanged = 3;
constexpr int kSettingsMouse = 0;

// libinput's acceleration profiles as KWin stores them.
constexpr int kProfileFlat = 1;
constexpr int kProfileAdaptive = 2;

constexpr int kPlasmaDoubleClick = 400;
constexpr int kPlasmaWheelLines = 3;

// A KDE configuration file edited in place: only the entries written change, every
// other line (other groups, comments, localized or immutable entries) stays as it was.
class KdeConfigFile {
public:
    explicit KdeConfigFile(QString path) : m_path(std::move(path)) {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            m_lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
    }

    std::optional<QString> Value(const QStringList& group, const QString& key) const {
        const int header = FindGroup(group);
        if (header < 0)
            return std::nullopt;
        const int line = FindKey(header, key);
        if (line < 0)
            return std::nullopt;
        return m_lines[line].mid(m_lines[line].indexOf(QLatin1Char('=')) + 1).trimmed();
    }

    void SetValue(const QStringList& group, const QString& key, const QString& value) {
        const QString entry = key + QLatin1Char('=') + value;
        const int header = FindGroup(group);
        if (header < 0) {
            if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
                m_lines.append(QString());
            m_lines.append(Header(group));
            m_lines.append(entry);
        } else if (const int line = FindKey(header, key); line >= 0) {
            m_lines[line] = entry;
        } else {
            int last = header;
            for (int i = header + 1; i < GroupEnd(header); ++i) {
                if (!m_lines[i].trimmed().isEmpty())
                    last = i;
            }
            m_lines.insert(last + 1, entry);
        }
        m_changed = true;
    }

    bool Save() {
        if (!m_changed)
            return true;
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write((m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        m_changed = false;
        return file.commit();
    }

private:
    static QString Header(const QStringList& group) {
        return QLatin1Char('[') + group.join(QLatin1String("][")) + QLatin1Char(']');
    }

    int FindGroup(const QStringList& group) const {
        const QString header = Header(group);
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].trimmed() == header)
                return i;
        }
        return -1;
    }

    int GroupEnd(int header) const {
        for (int i = header + 1; i < m_lines.size(); ++i) {
            if (m_lines[i].trimmed().startsWith(QLatin1Char('[')))
                return i;
        }
        return static_cast<int>(m_lines.size());
    }

    int FindKey(int header, const QString& key) const {
        for (int i = header + 1; i < GroupEnd(header); ++i) {
            const QString& line = m_lines[i];
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && !line.trimmed().startsWith(QLatin1Char('#')) &&
                line.left(eq).trimmed() == key)
                return i;
        }
        return -1;
    }

    QString m_path;
    QStringList m_lines;
    bool m_changed = false;
};

// KConfig escapes brackets and backslashes in group names; such names are left out
// rather than written in a form KWin might not read back.
bool PlainGroupName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\\') ||
            c.unicode() < 0x20)
            return false;
    }
    return true;
}

std::optional<QDBusMessage> CallKwin(const QString& path, const QString& method,
                                     const QVariantList& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kKwinService), path,
                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kKwinTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply;
}

// The pointers KWin handles that are not touchpads, as its mouse settings list them.
std::vector<PlasmaPointerDevice> KwinPointers() {
    std::vector<PlasmaPointerDevice> devices;
    const auto names = CallKwin(
        QLatin1String(kKwinDevices), QStringLiteral("Get"),
        {QStringLiteral("org.kde.KWin.InputDeviceManager"), QStringLiteral("devicesSysNames")});
    if (!names)
        return devices;
    const QStringList sysNames =
        qdbus_cast<QDBusVariant>(names->arguments().first()).variant().toStringList();
    for (const QString& sysName : sysNames) {
        const auto all =
            CallKwin(QLatin1String(kKwinDevices) + QLatin1Char('/') + sysName,
                     QStringLiteral("GetAll"), {QStringLiteral("org.kde.KWin.InputDevice")});
        if (!all)
            continue;
        const QVariantMap p = qdbus_cast<QVariantMap>(all->arguments().first());
        if (!p.value(QStringLiteral("pointer")).toBool() ||
            p.value(QStringLiteral("touchpad")).toBool())
            continue;
        devices.push_back({p.value(QStringLiteral("vendor")).toUInt(),
                           p.value(QStringLiteral("product")).toUInt(),
                           p.value(QStringLiteral("name")).toString()});
    }
    return devices;
}

void NotifyMouseSettingsChanged() {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/KGlobalSettings"),
                                                     QStringLiteral("org.kde.KGlobalSettings"),
                                                     QStringLiteral("notifyChange"));
    signal.setArguments({kSettingsChanged, kSettingsMouse});
    QDBusConnection::sessionBus().send(signal);
}

class PlasmaPointer final : public DesktopPointer {
public:
    explicit PlasmaPointer(PlasmaPointerOptions options) : m_options(std::move(options)) {
        if (!m_options.listPointers)
            m_options.listPointers = &KwinPointers;
        if (!m_options.notifyChange)
            m_options.notifyChange = &NotifyMouseSettingsChanged;
    }

    DesktopKind Kind() const override { return DesktopKind::Plasma; }

    PointerCapabilities Capabilities() const override {
        PointerCapabilities caps;
        caps.speed = true;
        caps.precision = true;
        caps.wheelLines = true;
        caps.doubleClick = true;
        caps.unavailableTextKey = QStringLiteral("pointer_unavailable_plasma");
        return caps;
    }

    PointerValues Read() override {
        PointerValues values;
        const KdeConfigFile input(Path("kcminputrc"));
        double speed = 0;
        bool flat = false;
        if (m_options.wayland) {
            const std::vector<QStringList> groups = PointerGroups();
            if (const auto v = First(input, groups, QStringLiteral("PointerAcceleration")))
                speed = v->toDouble();
            if (const auto v = First(input, groups, QStringLiteral("PointerAccelerationProfile")))
                flat = v->toInt() == kProfileFlat;
        } else {
            const QStringList mouse{QStringLiteral("Mouse")};
            speed = input.Value(mouse, QStringLiteral("XLbInptPointerAcceleration"))
                        .value_or(QString())
                        .toDouble();
            flat = input.Value(mouse, QStringLiteral("XLbInptAccelProfileFlat")) ==
                   QLatin1String("true");
        }
        values.speed = PointerUnits::PanelSpeedFromLibinput(speed);
        values.precision = !flat;

        const KdeConfigFile globals(Path("kdeglobals"));
        const QStringList kde{QStringLiteral("KDE")};
        values.doubleClick = PointerUnits::ClampDoubleClick(
            IntOr(globals.Value(kde, QStringLiteral("DoubleClickInterval")), kPlasmaDoubleClick));
        values.wheelLines = PointerUnits::ClampWheelLines(
            IntOr(globals.Value(kde, QStringLiteral("WheelScrollLines")), kPlasmaWheelLines));
        return values;
    }

    bool Apply(const PointerValues& values) override {
        bool ok = true;
        bool written = false;
        if (values.speed || values.precision) {
            KdeConfigFile input(Path("kcminputrc"));
            const QString speed =
                values.speed
                    ? QString::number(PointerUnits::LibinputSpeedFromPanel(*values.speed), 'f', 3)
                    : QString();
            if (m_options.wayland) {
                for (const QStringList& group : PointerGroups()) {
                    if (values.speed)
                        input.SetValue(group, QStringLiteral("PointerAcceleration"), speed);
                    if (values.precision)
                        input.SetValue(
                            group, QStringLiteral("PointerAccelerationProfile"),
                            QString::number(*values.precision ? kProfileAdaptive : kProfileFlat));
                }
            } else {
                const QStringList mouse{QStringLiteral("Mouse")};
                if (values.speed)
                    input.SetValue(mouse, QStringLiteral("XLbInptPointerAcceleration"), speed);
                if (values.precision)
                    input.SetValue(mouse, QStringLiteral("XLbInptAccelProfileFlat"),
                                   *values.precision ? QStringLiteral("false")
                                                     : QStringLiteral("true"));
            }
            ok &= input.Save();
            written = true;
        }
        if (values.doubleClick || values.wheelLines) {
            KdeConfigFile globals(Path("kdeglobals"));
            const QStringList kde{QStringLiteral("KDE")};
            if (values.doubleClick)
                globals.SetValue(
                    kde, QStringLiteral("DoubleClickInterval"),
                    QString::number(PointerUnits::ClampDoubleClick(*values.doubleClick)));
            if (values.wheelLines)
                globals.SetValue(
                    kde, QStringLiteral("WheelScrollLines"),
                    QString::number(PointerUnits::ClampWheelLines(*values.wheelLines)));
            ok &= globals.Save();
            written = true;
        }
        if (written)
            m_options.notifyChange();
        return ok;
    }

private:
    QString Path(const char* file) const {
        return m_options.configHome + QLatin1Char('/') + QLatin1String(file);
    }

    // Each pointer's own group first (KWin prefers it), then the defaults KWin uses for
    // pointers without one.
    std::vector<QStringList> PointerGroups() const {
        std::vector<QStringList> groups;
        for (const PlasmaPointerDevice& d : m_options.listPointers()) {
            if (PlainGroupName(d.name))
                groups.push_back({QStringLiteral("Libinput"), QString::number(d.vendor),
                                  QString::number(d.product), d.name});
        }
        groups.push_back(
            {QStringLiteral("Libinput"), QStringLiteral("Defaults"), QStringLiteral("Pointer")});
        return groups;
    }

    static std::optional<QString>
    First(const KdeConfigFile& file, const std::vector<QStringList>& groups, const QString& key) {
        for (const QStringList& group : groups) {
            if (auto v = file.Value(group, key))
                return v;
        }
        return std::nullopt;
    }

    static int IntOr(const std::optional<QString>& text, int fallback) {
        bool ok = false;
        const int v = text ? text->toInt(&ok) : 0;
        return ok ? v : fallback;
    }

    PlasmaPointerOptions m_options;
};

} // namespace

std::unique_ptr<DesktopPointer> MakePlasmaPointer(PlasmaPointerOptions options) {
    return std::make_unique<PlasmaPointer>(std::move(options));
}
