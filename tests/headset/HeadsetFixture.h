// The headset's page in the real main window against the simulated headset and the
// simulated audio library, with the messages the window would show kept in a list.
#pragma once

#include "ui/MainWndFixture.h"

#include "dialogs/CMsgWnd.h"
#include "headset/AudioLibrary.h"
#include "headset/CMagicControlUI.h"
#include "headset/CVoice6533ControlUI.h"
#include "headset/HeadsetPage.h"
#include "profile/JsonFile.h"
#include "ui/CDeviceProfileUI.h"
#include "uikit/COptionUI.h"

#include <QStringList>

#include <string>
#include <vector>

namespace headsettest {

using mainwndtest::WaitFor;

constexpr int kHeadsetFamily = 3;

class HeadsetFixture : public mainwndtest::MainWndFixture {
protected:
    void SetUp() override {
        MainWndFixture::SetUp();
        AudioLibrary::UnloadShared();
        AudioLibrary::SetFolderOverride(QStringLiteral(TIVREL_SDK_DIR));
        CDeviceProfileUI::SetMessageFunction([this](QWidget*, const QString& text, bool, int) {
            messages.append(text);
            return MSG_RESULT_CONFIRM;
        });
    }
    void TearDown() override {
        MainWndFixture::TearDown();
        CDeviceProfileUI::SetMessageFunction({});
        AudioLibrary::UnloadShared();
        AudioLibrary::SetFolderOverride(QString());
    }

    CDeviceOptionUI* HeadsetItem() {
        return window->Devices().Item(window->Devices().ItemIndexOfFamily(kHeadsetFamily));
    }
    bool HeadsetShown() {
        CDeviceOptionUI* item = HeadsetItem();
        return item && item->IsVisible();
    }

    // Plugs the headset into an open window and waits for its audio arrival; the
    // page is then the selected one. The simulator is prepared before.
    void PlugHeadset(int arrivals = 1) {
        ASSERT_EQ(Sim("plug headset cable"), "ok");
        ASSERT_TRUE(WaitFor([this] { return HeadsetShown(); }, 5000));
        headset = dynamic_cast<HeadsetPage*>(HeadsetItem()->Page());
        ASSERT_NE(headset, nullptr);
        ASSERT_TRUE(WaitFor([this, arrivals] { return headset->Arrivals() >= arrivals; }, 5000));
        ASSERT_TRUE(headset->SettleDeviceWork());
        QTest::qWait(20); // the posted notices
        window->Devices().ShowItem(window->Devices().ItemIndexOfFamily(kHeadsetFamily), true, true);
        ui = std::make_unique<UiTestDriver>(Pm());
    }
    void OpenWithHeadset() {
        OpenWindow();
        PlugHeadset();
    }

    // The library writes since the last clear, once the page's work is done.
    std::string Writes() {
        EXPECT_TRUE(headset->SettleDeviceWork());
        return Sim("audio headset writes");
    }
    void ClearWrites() {
        EXPECT_TRUE(headset->SettleDeviceWork());
        ASSERT_EQ(Sim("audio headset writes clear"), "ok");
    }
    Json::Value Section() { return ReadJsonFile(headset->GetProfilePath())["Device"][0]; }
    Json::Value Stored(const char* key) {
        const Json::Value section = Section();
        return section["SystemSetStages"][key];
    }
    CVoice6533ControlUI* Voice() {
        return dynamic_cast<CVoice6533ControlUI*>(Find("Voice6533ControlItem"));
    }
    CMagicControlUI* Magic() { return dynamic_cast<CMagicControlUI*>(Find("MagicControlItem")); }
    bool Select(const QString& name) {
        auto* option = ui->FindAs<COptionUI>(name);
        if (!option)
            return false;
        option->Selected(!option->IsSelected(), true);
        return true;
    }

    HeadsetPage* headset = nullptr;
    std::unique_ptr<UiTestDriver> ui;
    QStringList messages;
};

} // namespace headsettest
