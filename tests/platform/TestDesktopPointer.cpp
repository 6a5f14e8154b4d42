// The desktop's pointer settings: the unit mapping, which desktop a session is, GNOME
// through GSettings' keyfile backend, Plasma through its files in a temporary config
// home (with a fake KWin on the session bus) and a desktop that has none of them.

// GIO first: its headers name struct members "signals", which Qt defines as a macro.
#include <gio/gio.h>

#include "platform/DesktopPointer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <map>
#include <vector>

namespace {

// GLib reads the backend and the config home once per process: both are set before main.
const QString& GnomeConfigHome() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

const bool kGnomeEnvironment = [] {
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", GnomeConfigHome().toLocal8Bit());
    return true;
}();

constexpr char kMouseSchema[] = "org.gnome.desktop.peripherals.mouse";

QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void WriteText(const QString& path, const char* text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Entries of an INI-style file by group header ("[KDE]") and key.
using IniEntries = std::map<QString, std::map<QString, QString>>;

IniEntries ReadIni(const QString& path) {
    IniEntries entries;
    QString group;
    for (const QString& raw : ReadText(path).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line;
            entries[group];
        } else if (const int eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            entries[group][line.left(eq)] = line.mid(eq + 1);
        }
    }
    return entries;
}

bool AllUnset(const PointerValues& v) {
    return !v.speed && !v.precision && !v.wheelLines && !v.scrollPage && !v.doubleClick;
}

template <typename Pred> bool SpinUntil(Pred done) {
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// --- Unit mapping ------------------------------------------------------------------------

TEST(PointerUnits, SpeedMapsBothEndsAndTheDefaultOntoLibinput) {
    struct Case {
        int panel;
        double libinput;
    };
    const Case cases[] = {{1, -1.0}, {5, -5.0 / 9}, {10, 0.0}, {15, 0.5}, {20, 1.0},
                          {0, -1.0}, {-7, -1.0},    {21, 1.0}, {99, 1.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PointerUnits::LibinputSpeedFromPanel(c.panel), c.libinput) << c.panel;
}

TEST(PointerUnits, LibinputSpeedReadsBackAsTheNearestPanelStep) {
    struct Case {
        double libinput;
        int panel;
    };
    const Case cases[] = {{-1.0, 1},  {0.0, 10},  {1.0, 20},   {-2.5, 1}, {3.0, 20},
                          {0.04, 10}, {0.06, 11}, {-0.05, 10}, {NAN, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(PointerUnits::PanelSpeedFromLibinput(c.libinput), c.panel) << c.libinput;
    for (int s = PointerUnits::kSpeedMin; s <= PointerUnits::kSpeedMax; ++s)
        EXPECT_EQ(PointerUnits::PanelSpeedFromLibinput(PointerUnits::LibinputSpeedFromPanel(s)), s);
}

TEST(PointerUnits, XAccelerationCarriesSpeedOnlyWhileAccelerating) {
    using PointerUnits::XAcceleration;
    struct Case {
        int speed;
        bool precision;
        int threshold;
        XAcceleration expected;
    };
    const Case cases[] = {
        {10, true, 4, {20, 10, 4}}, // the server's default factor 2
        {1, true, 0, {11, 10, 4}},  // a threshold of 0 would switch the server's curve
        {20, true, 6, {30, 10, 6}}, {25, true, 4, {30, 10, 4}}, {15, false, 4, {1, 1, 4}},
    };
    for (const Case& c : cases) {
        const XAcceleration x =
            PointerUnits::XAccelerationFromPanel(c.speed, c.precision, c.threshold);
        EXPECT_EQ(x.numerator, c.expected.numerator) << c.speed;
        EXPECT_EQ(x.denominator, c.expected.denominator) << c.speed;
        EXPECT_EQ(x.threshold, c.expected.threshold) << c.speed;
        const PointerValues back = PointerUnits::PanelFromXAcceleration(x);
        EXPECT_EQ(back.precision, c.precision);
        EXPECT_EQ(back.speed,
                  c.precision ? std::optional(PointerUnits::ClampSpeed(c.speed)) : std::nullopt);
    }
    // What other programs leave: the server's default, a plain factor 3 and a broken 1/0.
    EXPECT_EQ(PointerUnits::PanelFromXAcceleration({2, 1, 4}).speed, 10);
    EXPECT_EQ(PointerUnits::PanelFromXAcceleration({3, 1, 4}).speed, 20);
    EXPECT_EQ(PointerUnits::PanelFromXAcceleration({1, 0, 4}).precision, false);
}

// --- The session -------------------------------------------------------------------------

TEST(DetectDesktop, FromTheSessionsVariables) {
    struct Case {
        const char* desktop;
        const char* type;
        const char* display;
        const char* wayland;
        DesktopKind kind;
    };
    const Case cases[] = {
        {"GNOME", "wayland", ":0", "wayland-0", DesktopKind::Gnome},
        {"ubuntu:GNOME", "x11", ":0", "", DesktopKind::Gnome},
        {"gnome-classic:gnome", "x11", ":0", "", DesktopKind::Gnome},
        {"KDE", "wayland", ":1", "wayland-0", DesktopKind::Plasma},
        {"KDE", "x11", ":0", "", DesktopKind::Plasma},
        {"XFCE", "x11", ":0.0", "", DesktopKind::X11},
        {"", "", ":1", "", DesktopKind::X11},           // no logind session
        {"", "", ":1", "wayland-0", DesktopKind::None}, // XWayland inside a compositor
        {"sway", "wayland", ":0", "wayland-1", DesktopKind::None},
        {"XFCE", "x11", "", "", DesktopKind::None}, // no display to talk to
        {"", "tty", "", "", DesktopKind::None},
    };
    for (const Case& c : cases) {
        DesktopSession s;
        s.currentDesktop = QString::fromLatin1(c.desktop);
        s.sessionType = QString::fromLatin1(c.type);
        s.display = QString::fromLatin1(c.display);
        s.waylandDisplay = QString::fromLatin1(c.wayland);
        EXPECT_EQ(DetectDesktop(s), c.kind) << c.desktop << " " << c.type << " " << c.display;
    }
}

TEST(DesktopPointer, AnUnknownDesktopHasNothingToSet) {
    DesktopSession sway;
    sway.currentDesktop = QStringLiteral("sway");
    sway.sessionType = QStringLiteral("wayland");
    sway.waylandDisplay = QStringLiteral("wayland-1");
    const auto pointer = DesktopPointer::ForSession(sway);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->Kind(), DesktopKind::None);
    const PointerCapabilities caps = pointer->Capabilities();
    EXPECT_FALSE(caps.speed || caps.precision || caps.wheelLines || caps.scrollPage ||
                 caps.doubleClick);
    EXPECT_EQ(caps.unavailableTextKey, QLatin1String("pointer_unavailable_other"));
    EXPECT_TRUE(AllUnset(pointer->Read()));
    EXPECT_TRUE(pointer->Apply({.speed = 3, .precision = false, .doubleClick = 500}));
}

TEST(DesktopPointer, EveryDesktopsToolTextIsInBothLanguages) {
    QStringList keys{MakeNoDesktopPointer()->Capabilities().unavailableTextKey,
                     MakePlasmaPointer({})->Capabilities().unavailableTextKey,
                     QStringLiteral("pointer_unavailable_x11")};
    if (auto gnome = MakeGnomePointer())
        keys << gnome->Capabilities().unavailableTextKey;
    for (const char* file : {"lan_en_mouse.xml", "lan_cn_mouse.xml"}) {
        QFile xml(QStringLiteral(TIVREL_SOURCE_DIR "/skin/language/") + QLatin1String(file));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << file;
        QStringList found;
        QXmlStreamReader reader(&xml);
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement ||
                reader.name() != QLatin1String("Text"))
                continue;
            const QString key = reader.attributes().value(QLatin1String("key")).toString();
            if (!reader.readElementText().isEmpty())
                found << key;
        }
        for (const QString& key : keys)
            EXPECT_TRUE(found.contains(key)) << file << " lacks " << key.toStdString();
    }
}

// --- GNOME -------------------------------------------------------------------------------

class GnomePointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pointer = MakeGnomePointer();
        if (!pointer)
            GTEST_SKIP() << "gsettings-desktop-schemas is not installed";
        settings = g_settings_new(kMouseSchema);
        for (const char* key : {"speed", "accel-profile", "double-click"})
            g_settings_reset(settings, key);
        g_settings_sync();
    }
    void TearDown() override {
        if (settings)
            g_object_unref(settings);
    }

    // The raw entry the keyfile backend wrote, empty when the key is at its default.
    static QString KeyfileEntry(const char* key) {
        const IniEntries entries =
            ReadIni(GnomeConfigHome() + QStringLiteral("/glib-2.0/settings/keyfile"));
        const auto group = entries.find(QStringLiteral("[org/gnome/desktop/peripherals/mouse]"));
        if (group == entries.end())
            return {};
        const auto entry = group->second.find(QLatin1String(key));
        return entry == group->second.end() ? QString() : entry->second;
    }

    std::unique_ptr<DesktopPointer> pointer;
    GSettings* settings = nullptr;
};

TEST_F(GnomePointerTest, AppliedValuesLandInGSettingsAndReadBack) {
    EXPECT_EQ(pointer->Kind(), DesktopKind::Gnome);
    const PointerCapabilities caps = pointer->Capabilities();
    EXPECT_TRUE(caps.speed && caps.precision && caps.doubleClick);
    EXPECT_FALSE(caps.wheelLines || caps.scrollPage);
    EXPECT_EQ(caps.unavailableTextKey, QLatin1String("pointer_unavailable_gnome"));

    // GNOME's defaults before anything is written.
    PointerValues now = pointer->Read();
    EXPECT_EQ(now.speed, 10);
    EXPECT_EQ(now.precision, true);
    EXPECT_EQ(now.doubleClick, 400);

    ASSERT_TRUE(pointer->Apply({.speed = 15,
                                .precision = false,
                                .wheelLines = 7,
                                .scrollPage = true,
                                .doubleClick = 650}));
    g_settings_sync();
    EXPECT_EQ(KeyfileEntry("speed"), QLatin1String("0.5"));
    EXPECT_EQ(KeyfileEntry("accel-profile"), QLatin1String("'flat'"));
    EXPECT_EQ(KeyfileEntry("double-click"), QLatin1String("650"));

    now = pointer->Read();
    EXPECT_EQ(now.speed, 15);
    EXPECT_EQ(now.precision, false);
    EXPECT_EQ(now.doubleClick, 650);
    EXPECT_FALSE(now.wheelLines || now.scrollPage);
}

TEST_F(GnomePointerTest, OutOfRangeValuesAreClampedBothWays) {
    ASSERT_TRUE(pointer->Apply({.speed = 0, .doubleClick = 5000}));
    g_settings_sync();
    EXPECT_EQ(KeyfileEntry("speed"), QLatin1String("-1.0"));
    EXPECT_EQ(KeyfileEntry("double-click"), QLatin1String("900"));

    // Values other programs may leave outside the panel's ranges.
    g_settings_set_int(settings, "double-click", 120);
    EXPECT_EQ(pointer->Read().doubleClick, 200);
}

TEST_F(GnomePointerTest, PrecisionOnKeepsTheDevicesDefaultProfile) {
    ASSERT_TRUE(pointer->Apply({.precision = true}));
    g_settings_sync();
    EXPECT_EQ(KeyfileEntry("accel-profile"), QString()); // still 'default'

    ASSERT_TRUE(pointer->Apply({.precision = false}));
    ASSERT_TRUE(pointer->Apply({.precision = true}));
    g_settings_sync();
    EXPECT_EQ(KeyfileEntry("accel-profile"), QLatin1String("'adaptive'"));
    EXPECT_EQ(pointer->Read().precision, true);
}

TEST(GnomePointer, AMissingSchemaGivesNoBackendInsteadOfAborting) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_EQ(MakeGnomePointer(empty.path()), nullptr);
    EXPECT_EQ(MakeGnomePointer(empty.path() + QStringLiteral("/missing")), nullptr);
}

// --- Plasma ------------------------------------------------------------------------------

constexpr char kInputRc[] = "[Keyboard]\n"
                            "RepeatDelay=250\n"
                            "\n"
                            "[Libinput][12815][4096][Dorezed Mouse]\n"
                            "NaturalScroll=true\n"
                            "PointerAcceleration=0.200\n"
                            "\n"
                            "[Mouse]\n"
                            "cursorTheme=breeze_cursors\n";

constexpr char kGlobals[] = "[General]\n"
                            "ColorScheme=BreezeDark\n"
                            "\n"
                            "[KDE]\n"
                            "SingleClick=false\n"
                            "# kept as it is\n";

class PlasmaPointerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    std::unique_ptr<DesktopPointer> Make(bool wayland) {
        PlasmaPointerOptions options;
        options.configHome = home.path();
        options.wayland = wayland;
        options.listPointers = [this] {
            ++listed;
            return std::vector<PlasmaPointerDevice>{{12815, 4096, QStringLiteral("Dorezed Mouse")},
                                                    {1133, 49291, QStringLiteral("G502 HERO")},
                                                    {1, 2, QStringLiteral("Odd [name]")}};
        };
        options.notifyChange = [this] { ++notified; };
        return MakePlasmaPointer(std::move(options));
    }

    QString Path(const char* file) const {
        return home.path() + QLatin1Char('/') + QLatin1String(file);
    }

    QTemporaryDir home;
    int listed = 0;
    int notified = 0;
};

TEST_F(PlasmaPointerTest, WaylandWritesEveryPointersGroupAndKeepsTheRest) {
    WriteText(Path("kcminputrc"), kInputRc);
    WriteText(Path("kdeglobals"), kGlobals);
    const auto pointer = Make(true);
    const PointerCapabilities caps = pointer->Capabilities();
    EXPECT_TRUE(caps.speed && caps.precision && caps.wheelLines && caps.doubleClick);
    EXPECT_FALSE(caps.scrollPage);

    PointerValues now = pointer->Read();
    EXPECT_EQ(now.speed, 12); // the mouse's own 0.2
    EXPECT_EQ(now.precision, true);
    EXPECT_EQ(now.doubleClick, 400); // Plasma's defaults
    EXPECT_EQ(now.wheelLines, 3);

    ASSERT_TRUE(pointer->Apply({.speed = 20,
                                .precision = false,
                                .wheelLines = 7,
                                .scrollPage = true,
                                .doubleClick = 600}));
    EXPECT_EQ(notified, 1);

    const IniEntries input = ReadIni(Path("kcminputrc"));
    EXPECT_EQ(input.at("[Keyboard]").at("RepeatDelay"), "250");
    EXPECT_EQ(input.at("[Mouse]").at("cursorTheme"), "breeze_cursors");
    EXPECT_EQ(input.at("[Libinput][12815][4096][Dorezed Mouse]").at("NaturalScroll"), "true");
    for (const char* group :
         {"[Libinput][12815][4096][Dorezed Mouse]", "[Libinput][1133][49291][G502 HERO]",
          "[Libinput][Defaults][Pointer]"}) {
        ASSERT_EQ(input.count(QLatin1String(group)), 1u) << group;
        EXPECT_EQ(input.at(QLatin1String(group)).at("PointerAcceleration"), "1.000") << group;
        EXPECT_EQ(input.at(QLatin1String(group)).at("PointerAccelerationProfile"), "1") << group;
    }
    EXPECT_FALSE(ReadText(Path("kcminputrc")).contains(QLatin1String("Odd")));

    const IniEntries globals = ReadIni(Path("kdeglobals"));
    EXPECT_EQ(globals.at("[General]").at("ColorScheme"), "BreezeDark");
    EXPECT_EQ(globals.at("[KDE]").at("SingleClick"), "false");
    EXPECT_EQ(globals.at("[KDE]").at("DoubleClickInterval"), "600");
    EXPECT_EQ(globals.at("[KDE]").at("WheelScrollLines"), "7");
    EXPECT_TRUE(ReadText(Path("kdeglobals")).contains(QLatin1String("# kept as it is")));

    now = pointer->Read();
    EXPECT_EQ(now.speed, 20);
    EXPECT_EQ(now.precision, false);
    EXPECT_EQ(now.doubleClick, 600);
    EXPECT_EQ(now.wheelLines, 7);
    EXPECT_FALSE(now.scrollPage);

    // Writing again replaces the entries instead of adding more.
    ASSERT_TRUE(pointer->Apply({.speed = 1, .precision = true, .wheelLines = 200}));
    const QString text = ReadText(Path("kcminputrc"));
    EXPECT_EQ(text.count(QLatin1String("PointerAcceleration=")), 3);
    EXPECT_EQ(text.count(QLatin1String("PointerAcceleration=-1.000")), 3);
    EXPECT_EQ(text.count(QLatin1String("PointerAccelerationProfile=2")), 3);
    EXPECT_EQ(ReadIni(Path("kdeglobals")).at("[KDE]").at("WheelScrollLines"), "100");
    EXPECT_EQ(notified, 2);
}

TEST_F(PlasmaPointerTest, X11SessionUsesTheMouseGroupWithoutAskingKwin) {
    WriteText(Path("kcminputrc"), kInputRc);
    const auto pointer = Make(false);
    ASSERT_TRUE(pointer->Apply({.speed = 5, .precision = false}));
    EXPECT_EQ(listed, 0);

    const IniEntries input = ReadIni(Path("kcminputrc"));
    EXPECT_EQ(input.at("[Mouse]").at("cursorTheme"), "breeze_cursors");
    EXPECT_EQ(input.at("[Mouse]").at("XLbInptPointerAcceleration"), "-0.556");
    EXPECT_EQ(input.at("[Mouse]").at("XLbInptAccelProfileFlat"), "true");
    EXPECT_EQ(input.at("[Libinput][12815][4096][Dorezed Mouse]").at("PointerAcceleration"),
              "0.200");
    EXPECT_FALSE(input.count("[Libinput][Defaults][Pointer]"));

    const PointerValues now = pointer->Read();
    EXPECT_EQ(now.speed, 5);
    EXPECT_EQ(now.precision, false);
}

TEST_F(PlasmaPointerTest, OnlyTheFilesOfGivenValuesAreWritten) {
    const auto pointer = Make(true);
    ASSERT_TRUE(pointer->Apply({}));
    ASSERT_TRUE(pointer->Apply({.scrollPage = true}));
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(QFile::exists(Path("kdeglobals")));

    ASSERT_TRUE(pointer->Apply({.doubleClick = 300}));
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(QFile::exists(Path("kcminputrc")));
    EXPECT_EQ(ReadText(Path("kdeglobals")), QLatin1String("[KDE]\nDoubleClickInterval=300\n"));
}

TEST_F(PlasmaPointerTest, AnUnwritableConfigHomeFailsTheApply) {
    WriteText(Path("blocker"), "");
    PlasmaPointerOptions options;
    options.configHome = Path("blocker"); // a file where the folder should be
    options.listPointers = [] { return std::vector<PlasmaPointerDevice>{}; };
    options.notifyChange = [] {};
    EXPECT_FALSE(MakePlasmaPointer(std::move(options))->Apply({.doubleClick = 300}));
}

// KWin as the mouse settings see it on the session bus: a manager listing device
// names and one object per device.
class FakeKwinDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDevice")
    Q_PROPERTY(bool pointer MEMBER m_pointer)
    Q_PROPERTY(bool touchpad MEMBER m_touchpad)
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(quint32 vendor MEMBER m_vendor)
    Q_PROPERTY(quint32 product MEMBER m_product)

public:
    FakeKwinDevice(bool pointer, bool touchpad, QString name, quint32 vendor, quint32 product)
        : m_pointer(pointer), m_touchpad(touchpad), m_name(std::move(name)), m_vendor(vendor),
          m_product(product) {}

private:
    bool m_pointer;
    bool m_touchpad;
    QString m_name;
    quint32 m_vendor;
    quint32 m_product;
};

class FakeKwinManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDeviceManager")
    Q_PROPERTY(QStringList devicesSysNames MEMBER m_names)

public:
    QStringList m_names;
};

class NotifyListener : public QObject {
    Q_OBJECT
public slots:
    void onNotifyChange(int type, int arg) { seen.emplace_back(type, arg); }

public:
    std::vector<std::pair<int, int>> seen;
};

class PlasmaSessionBusTest : public PlasmaPointerTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus";
        PlasmaPointerTest::SetUp();
    }
};

TEST_F(PlasmaSessionBusTest, PointersComeFromKwin) {
    const QString connectionName = QStringLiteral("fake-kwin");
    QDBusConnection kwin =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    ASSERT_TRUE(kwin.isConnected());
    FakeKwinManager manager;
    manager.m_names = {QStringLiteral("event3"), QStringLiteral("event5"),
                       QStringLiteral("event7")};
    FakeKwinDevice mouse(true, false, QStringLiteral("Dorezed Mouse"), 12815, 4096);
    FakeKwinDevice touchpad(true, true, QStringLiteral("SYNA Touchpad"), 1739, 52934);
    FakeKwinDevice keyboard(false, false, QStringLiteral("AT Keyboard"), 1, 1);
    const auto options = QDBusConnection::ExportAllProperties;
    ASSERT_TRUE(kwin.registerObject(QStringLiteral("/org/kde/KWin/InputDevice"),
                                    QStringLiteral("org.kde.KWin.InputDeviceManager"), &manager,
                                    options));
    const std::pair<const char*, FakeKwinDevice*> devices[] = {
        {"event3", &mouse}, {"event5", &touchpad}, {"event7", &keyboard}};
    for (const auto& [sysName, device] : devices)
        ASSERT_TRUE(kwin.registerObject(
            QStringLiteral("/org/kde/KWin/InputDevice/") + QLatin1String(sysName),
            QStringLiteral("org.kde.KWin.InputDevice"), device, options));
    ASSERT_TRUE(kwin.registerService(QStringLiteral("org.kde.KWin")));

    PlasmaPointerOptions plasma;
    plasma.configHome = home.path();
    plasma.notifyChange = [] {};
    const auto pointer = MakePlasmaPointer(std::move(plasma));
    // KWin's answers need this thread's event loop: apply from another one.
    auto applied = std::async(std::launch::async, [&] { return pointer->Apply({.speed = 15}); });
    ASSERT_TRUE(SpinUntil(
        [&] { return applied.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(applied.get());
    kwin.unregisterService(QStringLiteral("org.kde.KWin"));
    QDBusConnection::disconnectFromBus(connectionName);

    const IniEntries input = ReadIni(Path("kcminputrc"));
    EXPECT_EQ(input.at("[Libinput][12815][4096][Dorezed Mouse]").at("PointerAcceleration"),
              "0.500");
    EXPECT_EQ(input.at("[Libinput][Defaults][Pointer]").at("PointerAcceleration"), "0.500");
    EXPECT_EQ(input.size(), 2u) << ReadText(Path("kcminputrc")).toStdString();
}

TEST_F(PlasmaSessionBusTest, KwinAndKdeProgramsAreToldToReload) {
    NotifyListener listener;
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(
        QString(), QStringLiteral("/KGlobalSettings"), QStringLiteral("org.kde.KGlobalSettings"),
        QStringLiteral("notifyChange"), &listener, SLOT(onNotifyChange(int, int))));
    PlasmaPointerOptions plasma;
    plasma.configHome = home.path();
    plasma.listPointers = [] { return std::vector<PlasmaPointerDevice>{}; };
    ASSERT_TRUE(MakePlasmaPointer(std::move(plasma))->Apply({.wheelLines = 5}));
    ASSERT_TRUE(SpinUntil([&] { return !listener.seen.empty(); }));
    EXPECT_EQ(listener.seen.front(), std::make_pair(3, 0)); // settings changed, mouse
}

} // namespace

#include "TestDesktopPointer.moc"
