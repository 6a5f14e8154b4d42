// A simulated mouse reached through the program's own channel, with a recording
// page view, a task queue standing in for the user-interface thread, and a small
// factory profile written as a literal.
#pragma once

#include "device/CommandChannel.h"
#include "device/HidDevice.h"
#include "lighting/LightEffectEngine.h"
#include "mouse/IMousePageView.h"
#include "mouse/MouseDeviceLogic.h"
#include "pages/IUiPoster.h"
#include "profile/CMouseProfiledata.h"
#include "profile/JsonFile.h"
#include "sim/Simulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mousetest {

using tivrel::CommandChannel;

// Tasks posted by worker threads; the test thread runs them, as the UI thread would.
class QueuePoster : public IUiPoster {
public:
    void Post(std::function<void()> task) override {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    std::size_t Pending() {
        const std::lock_guard lock(mutex_);
        return tasks_.size();
    }
    int Drain() {
        int ran = 0;
        for (;;) {
            std::function<void()> task;
            {
                const std::lock_guard lock(mutex_);
                if (tasks_.empty())
                    return ran;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
            ++ran;
        }
    }
    // Runs posted tasks until done() holds or the time is up.
    template <typename Done> bool RunUntil(Done done, int timeoutMs = 3000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            Drain();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Drain();
        return done();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

// Counts what the logic asks of the page and on which thread.
class RecordingView : public IMousePageView {
public:
    void RefreshPanels() override { Note(refreshPanels); }
    void SetLightingAvailable(bool available) override {
        lightingAvailable = available ? 1 : 0;
        Note(lightingCalls);
    }
    void SetDpiRanges() override { Note(dpiRanges); }
    void ShowPowerStatus(const std::array<BYTE, kStatusSize>& s) override {
        status = s;
        Note(statusShown);
    }
    void ScheduleReread() override { Note(rereads); }
    void RefreshKeySummary() override { Note(keySummaries); }
    void KeyListLoaded(const std::vector<KeyListEntry>&) override { Note(keyListLoads); }
    void ShowStatus(const char* key) override { statusLine = key; }

    int refreshPanels = 0, lightingCalls = 0, dpiRanges = 0, statusShown = 0, rereads = 0,
        keySummaries = 0, keyListLoads = 0;
    int lightingAvailable = -1;
    std::string statusLine;
    std::array<BYTE, kStatusSize> status{};
    std::thread::id uiThread = std::this_thread::get_id();
    bool offThread = false; // a call came from another thread

private:
    void Note(int& counter) {
        ++counter;
        if (std::this_thread::get_id() != uiThread)
            offThread = true;
    }
};

// The factory profile of the tests: the mouse's own button order, seven stages.
inline Json::Value FactorySection() {
    static const DWORD kAssignments[11] = {0x100100, 0x100200, 0x100400, 0x101000,
                                           0x100800, 0x130100, 0x130200, 0x130300,
                                           0xA01B00, 0x169001, 0x147802};
    Json::Value section(Json::objectValue);
    for (Json::ArrayIndex i = 0; i < 11; ++i) {
        section["KeyList"][i]["Assignment"] = Json::UInt(kAssignments[i]);
        section["KeyList"][i]["DefaultAssignment"] = Json::UInt(kAssignments[i]);
    }
    section["DPIStages"]["StageActive"] = 2;
    for (Json::ArrayIndex i = 0; i < 7; ++i) {
        Json::Value& s = section["DPIStages"]["StageDPIs"][i];
        s["StageActive"] = i < 5 ? 1 : 0;
        s["StageXY"] = 0;
        s["StageDPIX"] = 800 * (i + 1);
        s["StageDPIY"] = 400 * (i + 1);
        s["StageColorR"] = 10 * i;
        s["StageColorG"] = 20 * i;
        s["StageColorB"] = 30 * i;
    }
    Json::Value& l = section["LightInfo"];
    l["SelectItem"] = 3;
    l["Light"] = 4;
    l["Speed"] = 1;
    l["Fx"] = 1;
    l["MultiColor"] = 0;
    l["Red"] = 0x11;
    l["Green"] = 0x22;
    l["Blue"] = 0x33;
    section["ReportStages"]["StageActive"] = 2;
    section["ReportStages"]["StageActive24G"] = 1;
    section["SystemStages"]["DoubleClickTime"] = 500;
    return section;
}

// The mouse's mode codes of effects 0-11.
inline QList<int> MouseModeCodes() {
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11};
}

struct LogLine {
    std::string node;
    std::vector<BYTE> request;
    bool replied = false;
    BYTE Command() const { return request.size() > 3 ? request[3] : 0; }
    WORD Address() const { return static_cast<WORD>(request[5] | request[6] << 8); }
    BYTE Length() const { return request[4]; }
};

class MouseSimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tvmouse-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::string error;
        ASSERT_TRUE(sim.start(root_, &error)) << error;
        sim.setLogSink([this](const std::string& line) {
            const std::lock_guard lock(logMutex_);
            log_.push_back(line);
        });
        ASSERT_EQ(sim.command("log mouse on"), "ok");
        HidDevice::SetDeviceRoot(QString::fromStdString(root_.string()));
        ASSERT_TRUE(data_.isValid());
        folder = data_.path() + QStringLiteral("/mouse/");
        QDir().mkpath(folder);
        factoryPath = data_.path() + QStringLiteral("/factory.Json");
        Json::Value factory(Json::objectValue);
        factory["profilename"] = "Factory";
        factory["Device"][0] = FactorySection();
        ASSERT_TRUE(WriteJsonFile(factoryPath, factory));
        profile.SetDefaultProfilePath(factoryPath);
        engine.SetLightCount(15);
        logic = std::make_unique<MouseDeviceLogic>(channel, eventChannel, profile, engine, poster,
                                                   view);
        logic->SetDataFolder(folder);
        logic->SetCurrentProfileId(QStringLiteral("p1"));
        logic->Protocol().SetModeCodes(MouseModeCodes());
        channel.SetSleepFunction([](DWORD) {});
    }

    void TearDown() override {
        logic.reset();
        channel.SetOpen(false);
        channel.CableInterface().Close();
        channel.ReceiverInterface().Close();
        sim.stop();
        HidDevice::SetDeviceRoot(QString());
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // The path of collection col of the cable (receiver = false) or receiver product.
    QString FindPath(bool receiver, DWORD collection) {
        HidDevice lister;
        lister.Enumerate();
        const WORD product = receiver ? 0x2261 : 0x222E;
        for (const QString& path : lister.Paths()) {
            const HidPathInfo info = HidDevice::ParsePath(path);
            if (info.productId == product && info.interfaceNumber == 1 &&
                info.collectionNumber == collection)
                return path;
        }
        return {};
    }

    // Plugs the mouse on a path and opens the command channel there.
    void Connect(bool receiver) {
        ASSERT_EQ(sim.command(std::string("plug mouse ") + (receiver ? "receiver" : "cable")),
                  "ok");
        const QString path = FindPath(receiver, 4);
        ASSERT_FALSE(path.isEmpty());
        HidDevice& device = receiver ? channel.ReceiverInterface() : channel.CableInterface();
        ASSERT_TRUE(device.Open(path, true, true, true, false)) << device.LastError().toStdString();
        channel.SetOpen(true);
        channel.SelectInterface(receiver ? 2 : 1);
    }

    // Loads the profile file (a copy of the factory profile) and reads the key table.
    void LoadAndReadKeys() {
        logic->ReloadProfile();
        ASSERT_EQ(logic->Protocol().ReadKeyTable(), 1);
    }

    std::vector<LogLine> Log() {
        const std::lock_guard lock(logMutex_);
        std::vector<LogLine> lines;
        for (const std::string& text : log_) {
            LogLine line;
            const auto first = text.find(' ');
            const auto second = text.find(' ', first + 1);
            line.node = text.substr(0, first);
            const std::string hex = text.substr(first + 1, second - first - 1);
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                line.request.push_back(
                    static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            line.replied = text.substr(second + 1) != "-";
            lines.push_back(line);
        }
        return lines;
    }
    // The current profile's file as stored (empty when there is none).
    QByteArray ReadProfileBytes() const {
        QFile file(folder + QStringLiteral("p1.Json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void ClearLog() {
        const std::lock_guard lock(logMutex_);
        log_.clear();
    }
    int CountCommand(BYTE command) {
        int n = 0;
        for (const LogLine& l : Log())
            n += l.Command() == command ? 1 : 0;
        return n;
    }

    // Bytes of the simulator's answer to a "read"/"keys"/"macros" command.
    std::vector<BYTE> SimBytes(const std::string& line) {
        const std::string hex = sim.command(line);
        std::vector<BYTE> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }

    // Writes a key table into the mouse through the channel.
    void WriteMouseKeys(const std::vector<BYTE>& table) {
        ASSERT_TRUE(channel.SetBlockLength(static_cast<unsigned>(table.size())));
        ASSERT_EQ(channel.ConfigBegin(), tivrel::CH_OK);
        ASSERT_EQ(channel.WriteKeys(table, 0), tivrel::CH_OK);
        ASSERT_EQ(channel.ConfigEnd(), tivrel::CH_OK);
    }

    tivrel::sim::Simulator sim;
    QString folder;
    QString factoryPath;
    CommandChannel channel;
    CommandChannel eventChannel;
    CMouseProfiledata profile;
    LightEffectEngine engine;
    QueuePoster poster;
    RecordingView view;
    std::unique_ptr<MouseDeviceLogic> logic;

private:
    std::filesystem::path root_;
    QTemporaryDir data_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

// Runs a test body on the cable and on the receiver.
class MouseOnPath : public MouseSimFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool Receiver() const { return GetParam(); }
};

inline std::string PathName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Receiver" : "Cable";
}

} // namespace mousetest
