#pragma once

// A seeded random walk of device and bus events against the running program:
// devices plugged and unplugged, links lost, device events and status, every
// fault kind of the simulator with latencies up to 200 ms, and the program's bus
// methods called meanwhile with good and bad input. The same seed gives the same
// walk; the test and the soak benchmark share it.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

class SoakWalk {
public:
    using Devsim = std::function<std::string(const std::string&)>;

    static constexpr int kMaxLatencyMs = 200;
    static constexpr int kMaxPauseMs = 60;

    struct Figures {
        int steps = 0;
        int busCalls = 0;
        int busUnanswered = 0; // no reply at all within the call's time
        qint64 busSlowestMs = 0;
        std::string busSlowestAfter; // the walk's last steps before the slowest call
        int devsimSilent = 0;        // the simulator answered nothing
        std::string lastStep;
    };

    SoakWalk(std::uint32_t seed, Devsim devsim, QDBusConnection bus)
        : m_rng(seed), m_devsim(std::move(devsim)), m_bus(std::move(bus)) {}

    // One step, then a pause of up to kMaxPauseMs.
    void Step() {
        ++m_figures.steps;
        const int pick = Uniform(0, 99);
        if (pick < 18)
            TogglePlug();
        else if (pick < 24)
            Command(std::string("link ") + (Coin() ? "mouse" : "keyboard") +
                    (Coin() ? " on" : " off"));
        else if (pick < 40)
            DeviceEvent();
        else if (pick < 45)
            Command("status mouse " + std::to_string(Uniform(0, 100)) + " " +
                    std::to_string(Uniform(0, 1)));
        else if (pick < 62)
            Fault();
        else if (pick < 66)
            Command(std::string("fault ") + Device() + " clear");
        else
            BusCall();
        QThread::msleep(static_cast<unsigned long>(Uniform(0, kMaxPauseMs)));
    }

    // Faults cleared, links on: the devices behave again.
    void Calm() {
        for (const char* device : kDevices)
            Command(std::string("fault ") + device + " clear");
        Command("link mouse on");
        Command("link keyboard on");
    }

    // The bus call of a step, also for a caller that wants one more: every call must be
    // answered, with a result or an error, within timeoutMs.
    void BusCall(int timeoutMs = 2000) {
        static constexpr std::array<const char*, 9> kNames = {
            "Dorezed A-20D Ivida",
            "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}", // installer report
            "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}", // lighting control switch
            "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}", // service tool request
            "Game_Start",
            "Game_Kill",
            "WM_HOOK_KEY_SINGLEKEY_MSG", // never taken from outside
            "no such message",
            "",
        };
        const QString service = QStringLiteral("org.tivrel.Tivrel");
        const QString path = QStringLiteral("/org/tivrel/Tivrel");
        QDBusMessage call;
        const int kind = Uniform(0, 9);
        if (kind < 5) {
            call = QDBusMessage::createMethodCall(service, path, service,
                                                  QStringLiteral("PostMessage"));
            call << QString::fromUtf8(kNames[static_cast<std::size_t>(
                        Uniform(0, static_cast<int>(kNames.size()) - 1))])
                 << static_cast<uint>(Uniform(0, 3)) << static_cast<qlonglong>(Uniform(-1, 300));
        } else if (kind < 8) {
            // Spectrum and colour-sync blocks of the right and wrong sizes, and kinds
            // nobody takes.
            static constexpr std::array<quint64, 5> kKinds = {1, 2, 5, 10, 99};
            static constexpr std::array<int, 5> kSizes = {2000, 24, 0, 23, 4096};
            QByteArray block(kSizes[static_cast<std::size_t>(Uniform(0, 4))], '\0');
            for (char& c : block)
                c = static_cast<char>(Uniform(0, 255));
            call =
                QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CopyData"));
            call << kKinds[static_cast<std::size_t>(Uniform(0, 4))] << block;
        } else if (kind == 8) {
            call = QDBusMessage::createMethodCall(service, path, service,
                                                  QStringLiteral("NoSuchMethod"));
        } else {
            call = QDBusMessage::createMethodCall(service, path,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("GetAll"));
            call << service;
        }
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, timeoutMs);
        const qint64 took = clock.elapsed();
        ++m_figures.busCalls;
        if (took > m_figures.busSlowestMs) {
            m_figures.busSlowestMs = took;
            m_figures.busSlowestAfter.clear();
            for (const std::string& step : m_recent)
                m_figures.busSlowestAfter += step + "; ";
        }
        if (reply.type() == QDBusMessage::ErrorMessage &&
            (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
             reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")))
            ++m_figures.busUnanswered;
    }

    const Figures& Results() const { return m_figures; }

private:
    static constexpr std::array<const char*, 3> kDevices = {"mouse", "pad", "keyboard"};

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    bool Coin() { return Uniform(0, 1) == 1; }
    const char* Device() { return kDevices[static_cast<std::size_t>(Uniform(0, 2))]; }

    std::string Command(const std::string& line) {
        m_figures.lastStep = line;
        if (line != "list") {
            std::rotate(m_recent.begin(), m_recent.begin() + 1, m_recent.end());
            m_recent.back() = line;
        }
        std::string answer = m_devsim(line);
        if (answer.empty())
            ++m_figures.devsimSilent;
        return answer;
    }

    void TogglePlug() {
        static constexpr std::array<const char*, 5> kWays = {
            "mouse cable", "mouse receiver", "pad cable", "keyboard cable", "keyboard receiver"};
        const std::string way = kWays[static_cast<std::size_t>(Uniform(0, 4))];
        const std::string listed = Command("list");
        Command((listed.find(way + " ") != std::string::npos ? "unplug " : "plug ") + way);
    }

    void DeviceEvent() {
        // Codes the pages act on (stage, profile, rate, battery, light, keys) and any other.
        static constexpr std::array<int, 10> kCodes = {0x0481, 0x0482, 0x0483, 0x0401, 0x0402,
                                                       0x0501, 0x0601, 0x0701, 0x0201, 0x0000};
        const int code =
            Coin() ? kCodes[static_cast<std::size_t>(Uniform(0, 9))] : Uniform(0, 0xFFFF);
        static constexpr std::array<const char*, 5> kWays = {
            "mouse cable", "mouse receiver", "pad cable", "keyboard cable", "keyboard receiver"};
        Command(std::string("event ") + kWays[static_cast<std::size_t>(Uniform(0, 4))] + " " +
                std::to_string(code));
    }

    void Fault() {
        const std::string device = Device();
        static constexpr std::array<const char*, 6> kKinds = {"noreply", "wrongcmd", "stale",
                                                              "ff",      "fe",       "unplug"};
        const int which = Uniform(0, static_cast<int>(kKinds.size()));
        if (which == static_cast<int>(kKinds.size())) {
            Command("fault " + device + " latency " + std::to_string(Uniform(0, kMaxLatencyMs)));
            return;
        }
        const std::string kind = kKinds[static_cast<std::size_t>(which)];
        const std::string at = std::to_string(Uniform(1, 8));
        Command("fault " + device + " " + kind + " " + at +
                (kind == "unplug" ? "" : " " + std::to_string(Uniform(1, 4))));
    }

    std::mt19937 m_rng;
    Devsim m_devsim;
    QDBusConnection m_bus;
    Figures m_figures;
    std::array<std::string, 8> m_recent;
};
