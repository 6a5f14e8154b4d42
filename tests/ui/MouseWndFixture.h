#pragma once

// The main window with the simulated mouse on its cable, and the mouse's requests
// as the simulator logged them: what the window's controls send to the mouse.

#include "MainWndFixture.h"

#include "mouse/MousePage.h"
#include "support/MouseMemoryDump.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mainwndtest {

class MouseWndFixture : public MainWndFixture {
protected:
    void SetUp() override {
        MainWndFixture::SetUp();
        sim.setLogSink([this](const std::string& line) {
            const std::lock_guard lock(logMutex);
            log.push_back(line);
        });
        ASSERT_EQ(Sim("log mouse on"), "ok");
    }

    // The window with the mouse on its cable, read and selected.
    void OpenWithMouse() {
        OpenWindow();
        ASSERT_EQ(Sim("plug mouse cable"), "ok");
        ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
        mouse = dynamic_cast<MousePage*>(MouseDevicePage());
        ASSERT_NE(mouse, nullptr);
        ASSERT_TRUE(WaitFor([this] { return mouse->Protocol().Ready(); }, 3000));
        QTest::qWait(100); // the read's refresh and the first frames
        ClearLog();
    }

    // Command byte and first address byte of each request since the last ClearLog.
    std::vector<std::pair<BYTE, BYTE>> Requests() {
        if (mouse) {
            EXPECT_TRUE(mouse->SettleDeviceWork());
        }
        const std::lock_guard lock(logMutex);
        std::vector<std::pair<BYTE, BYTE>> requests;
        for (const std::string& line : log) {
            const std::string request = line.substr(line.find(' ') + 1);
            const auto byte = [&](int i) {
                return static_cast<BYTE>(std::stoul(request.substr(2 * i, 2), nullptr, 16));
            };
            requests.emplace_back(byte(3), byte(5));
        }
        return requests;
    }
    void ClearLog() {
        const std::lock_guard lock(logMutex);
        log.clear();
    }
    // The DPI the mouse holds for a stage, once the page's device work is done.
    WORD DeviceStageDpi(int stage) {
        EXPECT_TRUE(mouse->SettleDeviceWork());
        return static_cast<WORD>(StageDpiInMouseDump(Sim("read mouse 0 80"), stage));
    }

    MousePage* mouse = nullptr;
    std::mutex logMutex;
    std::vector<std::string> log;
};

} // namespace mainwndtest
