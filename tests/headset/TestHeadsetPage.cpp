// The headset's page in the main window against the simulated headset and its audio
// library: devices chosen at each arrival, the initialisation pass and state read,
// the equaliser, user presets, microphone, monitor and voice changer as they reach
// the library, and the messages a headset (and only a headset) brings.

#include "HeadsetFixture.h"

#include "uikit/CLabelUI.h"
#include "uikit/COptionUI.h"

#include <QTemporaryDir>

namespace headsettest {
namespace {

// Expected write log for a preset: the switch, then the ten sliders numbered from 1, joined by ";
// ". BandWrites("0:0", {1, 2}) gives "0:0 Enable_EQ_GFX 1; 0:0 EQ_Slider1 1; 0:0 EQ_Slider2 2".
std::string BandWrites(const char* device, const std::vector<int>& bands) {
    std::string text = std::string(device) + " Enable_EQ_GFX 1";
    for (std::size_t b = 0; b < bands.size(); ++b)
        text += "; " + std::string(device) + " EQ_Slider" + std::to_string(b + 1) + " " +
                std::to_string(bands[b]);
    return text;
}

std::vector<int> Filled(int value) {
    // Ten bands of one value, matching the ten sliders the presets write.
    return std::vector<int>(10, value);
}

using Headset = HeadsetFixture;

TEST_F(Headset, ArrivalChoosesTheSpeakersAndWritesOnlyWhatItCannotRead) {
    // Before the window opens, the simulator gets a device list, RFX_ROOMSIZE loses its value and
    // the reads of Enable_ENC_LFX and VolumeControl fail, so those three are the only writes
    // expected from the initialisation pass.
    ASSERT_EQ(Sim("audio headset devices 12:1,1:1 2:1"), "ok");
    ASSERT_EQ(Sim("audio headset unset RFX_ROOMSIZE"), "ok");
    ASSERT_EQ(Sim("audio headset fail Enable_ENC_LFX read"), "ok");
    ASSERT_EQ(Sim("audio headset fail VolumeControl read"), "ok");
    OpenWithHeadset();
    // Of the listed devices, the one of type 1 is expected to be chosen for playback.
    EXPECT_EQ(headset->ChosenDevices().playback.device.type, 1);
    // In the pass's order, each with the second argument its read had.
    EXPECT_EQ(Writes(), "1:0 Enable_ENC_LFX 0; 1:0 VolumeControl 0 -1; 0:1 RFX_ROOMSIZE 0");
    ClearWrites();
    // After the pass's writes are cleared, preset 2 writes its ten bands to "0:1", the device
    // RFX_ROOMSIZE went to.
    ASSERT_TRUE(Select(QStringLiteral("6533_eq_option_2")));
    EXPECT_EQ(Writes(), BandWrites("0:1", {7, 11, 6, -3, -11, -1, 6, 13, 6, 13}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Headset, StateReadShowsTheHeadsetAndSkipsWhatItLacks) {
    // The mic's scalar 0.57 shows as level 57, and MuteControl 1 shows the mic as off.
    ASSERT_EQ(Sim("audio headset set VolumeScalarControl 0.57"), "ok");
    ASSERT_EQ(Sim("audio headset set MuteControl 1"), "ok");
    // Without "GetAAMaxVol" the monitor keeps the profile's values (off, 50).
    ASSERT_EQ(Sim("audio headset fail GetAAMaxVol read"), "ok");
    ASSERT_EQ(Sim("audio headset set AAMuteControl 0"), "ok");
    ASSERT_EQ(Sim("audio headset set AAVolumeScalarControl 0.9"), "ok");
    // Without bit 0x20000 the voice changer's state stays the profile's.
    ASSERT_EQ(Sim("audio headset features 0,0,0,0,0,0,0"), "ok");
    ASSERT_EQ(Sim("audio headset set Enable_MAGICVOICE 1"), "ok");
    ASSERT_EQ(Sim("audio headset set MagicVoice_Selection 3"), "ok");
    OpenWithHeadset();
    ASSERT_NE(Voice(), nullptr);
    EXPECT_EQ(Voice()->GetMicLevel(), 57);
    EXPECT_FALSE(Voice()->IsMicOn());
    EXPECT_EQ(Voice()->GetMonitorLevel(), 50);
    EXPECT_FALSE(Voice()->IsMonitorOn());
    EXPECT_EQ(headset->AudioSettings()[HeadsetPage::kMagicEnable], 0u);
    EXPECT_EQ(headset->AudioSettings()[HeadsetPage::kMagicType], 4u);
    EXPECT_EQ(Voice()->ChosenPreset(), 5);
    // Nothing is written at start, and the profile is as it was.
    EXPECT_EQ(Writes(), "none");
    // The mic shows 57 while the profile still holds 80: values read from the headset are shown,
    // not stored.
    EXPECT_EQ(Stored("MicInValue").asInt(), 80);
    // The headset lacks the voice changer and the monitor: both say so.
    auto* lacks = dynamic_cast<CLabelUI*>(Find("magic_lacks_text"));
    ASSERT_NE(lacks, nullptr);
    EXPECT_TRUE(lacks->IsVisible());
    EXPECT_FALSE(Find("magic_enable_option")->IsEnabled());
    EXPECT_FALSE(Find("6533_moniter_layout")->IsEnabled());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Headset, PresetsWriteTheirBandsAndABandMovesToTheUserPresetUnstored) {
    OpenWithHeadset();
    // Preset 1 is picked first and its writes cleared, so only preset 5's bands are in the log.
    ASSERT_TRUE(Select(QStringLiteral("6533_eq_option_1")));
    ClearWrites();
    ASSERT_TRUE(Select(QStringLiteral("6533_eq_option_5")));
    EXPECT_EQ(Writes(), BandWrites("0:0", Filled(0)));
    EXPECT_EQ(Stored("EqType").asInt(), 5);

    ASSERT_TRUE(Select(QStringLiteral("6533_eq_option_3")));
    ClearWrites();
    // Slider names count from 0 and writes from 1, so slider 4 writes EQ_Slider5; moving a band
    // shows preset 13 and enables the user-preset layout, while the stored EqType stays 3.
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("6533_eq_hz_slider_4"), 6));
    EXPECT_EQ(Writes(), "0:0 EQ_Slider5 6");
    EXPECT_EQ(Voice()->ChosenPreset(), 13);
    EXPECT_TRUE(Find("custom_eq_option_layout")->IsEnabled());
    EXPECT_EQ(Stored("EqType").asInt(), 3);
}

class HeadsetPresets : public HeadsetFixture {
protected:
    // Sets all ten bands through the voice control, types the name and saves; the fixture's
    // message function records each message's text and answers confirm.
    void SaveAs(const QString& name, int value) {
        for (int b = 0; b < 10; ++b)
            Voice()->SetBand(b, value);
        ASSERT_TRUE(ui->ReplaceText(QStringLiteral("custom_eq_name_edit"), name));
        ASSERT_TRUE(ui->Click(QStringLiteral("hs_EQ_btn_save")));
    }
    std::vector<int> StoredBands(int index) {
        return headset->HeadsetProfile().GetCustomEqBands(index);
    }
    // Names in the order stored under CustomEQNameInfo in the profile's first Device section.
    QStringList StoredNames() {
        QStringList names;
        const Json::Value section = Section();
        for (const Json::Value& name : section["CustomEQNameInfo"])
            names.append(QString::fromStdString(name["Name"].asString()));
        return names;
    }
};

TEST_F(HeadsetPresets, NamesAreUniqueIgnoringCaseAndAtMostTwenty) {
    OpenWithHeadset();
    // Preset 13, the one a moved band leads to, is picked so the save controls are in use.
    ASSERT_TRUE(Select(QStringLiteral("6533_eq_option_13")));
    SaveAs(QStringLiteral("Bass"), 4);
    EXPECT_EQ(StoredNames(), QStringList{QStringLiteral("Bass")});
    EXPECT_EQ(StoredBands(0), Filled(4));
    EXPECT_EQ(Stored("CustomEqSeletIndex").asInt(), 0);
    EXPECT_TRUE(messages.isEmpty());

    // "BASS" matches "Bass" ignoring case, so it is refused with message_text_5 and nothing is
    // added.
    SaveAs(QStringLiteral("BASS"), 5);
    EXPECT_EQ(messages, QStringList{QStringLiteral("message_text_5")});
    EXPECT_EQ(StoredNames().size(), 1);

    // P2 to P20 add nineteen names, making twenty; a twenty-first is refused with
    // hs6533_presets_full and the count stays.
    for (int i = 2; i <= 20; ++i)
        SaveAs(QStringLiteral("P%1").arg(i), i);
    EXPECT_EQ(StoredNames().size(), 20);
    SaveAs(QStringLiteral("P21"), 21);
    EXPECT_EQ(StoredNames().size(), 20);
    EXPECT_EQ(messages.last(), QStringLiteral("hs6533_presets_full"));
}

TEST_F(HeadsetPresets, DeletingKeepsEachNameWithItsOwnValues) {
    OpenWithHeadset();
    ASSERT_TRUE(Select(QStringLiteral("6533_eq_option_13")));
    SaveAs(QStringLiteral("A"), 1);
    SaveAs(QStringLiteral("B"), 2);
    SaveAs(QStringLiteral("C"), 3);
    // Item 1 of the combo is B, whose bands (all 2) are loaded; deleting it keeps A and C each
    // with its own bands, and the selection moves to index 0.
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("custom_eq_name_combo"), 1));
    EXPECT_EQ(headset->Bands(), Filled(2));
    ASSERT_TRUE(ui->Click(QStringLiteral("hs_EQ_btn_delete")));
    EXPECT_EQ(StoredNames(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(StoredBands(0), Filled(1));
    EXPECT_EQ(StoredBands(1), Filled(3));
    EXPECT_EQ(Voice()->SelectedPresetName(), 0);
}

TEST_F(HeadsetPresets, DeletingTheOnlyOneShowsPresetOneAndWritesNothing) {
    OpenWithHeadset();
    ASSERT_TRUE(Select(QStringLiteral("6533_eq_option_13")));
    SaveAs(QStringLiteral("Solo"), 7);
    ClearWrites();
    // Deleting the last user preset shows preset 1 and disables the user layout without a library
    // write; no names remain and EqType 1 is stored.
    ASSERT_TRUE(ui->Click(QStringLiteral("hs_EQ_btn_delete")));
    EXPECT_EQ(Voice()->ChosenPreset(), 1);
    EXPECT_EQ(Voice()->GetBand(0), 7);
    EXPECT_EQ(Voice()->GetBand(1), 11);
    EXPECT_FALSE(Find("custom_eq_option_layout")->IsEnabled());
    EXPECT_EQ(Stored("EqType").asInt(), 1);
    EXPECT_TRUE(StoredNames().isEmpty());
    EXPECT_EQ(Writes(), "none");
}

TEST_F(Headset, LevelsAndMutesReachTheMicrophoneAndAFailedWriteGoesBack) {
    OpenWithHeadset();
    ClearWrites();
    // Levels go out as scalars, 57 as 0.57 for the mic and 30 as 0.3 for the monitor, and are
    // stored as the whole numbers.
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("6533_MicIn_slider"), 57));
    EXPECT_EQ(Writes(), "1:0 VolumeScalarControl 0.57 -1");
    EXPECT_EQ(Stored("MicInValue").asInt(), 57);
    ClearWrites();
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("6533_MicMoniter_slider"), 30));
    EXPECT_EQ(Writes(), "1:0 AAVolumeScalarControl 0.3 0");
    EXPECT_EQ(Stored("MicMoniterValue").asInt(), 30);

    ClearWrites();
    // With the MuteControl write failing, switching the mic off is undone: the option comes back
    // on, waited for because it follows the settled work, and the stored selection stays 1.
    ASSERT_EQ(Sim("audio headset fail MuteControl write"), "ok");
    ASSERT_TRUE(Voice()->IsMicOn());
    ASSERT_TRUE(Select(QStringLiteral("6533_MicIn_option")));
    ASSERT_TRUE(headset->SettleDeviceWork());
    EXPECT_TRUE(WaitFor([this] { return Voice()->IsMicOn(); }));
    EXPECT_EQ(Stored("MicInSelect").asInt(), 1);
    // "none" clears the failure, so the same click now writes MuteControl 1 and stores 0.
    ASSERT_EQ(Sim("audio headset fail MuteControl none"), "ok");
    ASSERT_TRUE(Select(QStringLiteral("6533_MicIn_option")));
    EXPECT_EQ(Writes(), "1:0 MuteControl 1");
    EXPECT_FALSE(Voice()->IsMicOn());
    EXPECT_EQ(Stored("MicInSelect").asInt(), 0);

    // A failed volume write brings the slider back to 57 and leaves 57 stored.
    ASSERT_EQ(Sim("audio headset fail VolumeScalarControl write"), "ok");
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("6533_MicIn_slider"), 20));
    ASSERT_TRUE(headset->SettleDeviceWork());
    EXPECT_TRUE(WaitFor([this] { return Voice()->GetMicLevel() == 57; }));
    EXPECT_EQ(Stored("MicInValue").asInt(), 57);
}

TEST_F(Headset, VoiceChangerWritesItsSwitchEchoAndVoice) {
    OpenWithHeadset();
    ClearWrites();
    // Switching the voice changer on writes its switch and turns the echo off; option 3 goes out
    // as selection 2 but is stored as MagicType 3.
    ASSERT_TRUE(Select(QStringLiteral("magic_enable_option")));
    EXPECT_EQ(Writes(), "1:0 Enable_MAGICVOICE 1; 1:0 Enable_MICECHO 0");
    EXPECT_TRUE(Find("magic_option_layout")->IsEnabled());
    ClearWrites();
    ASSERT_TRUE(Select(QStringLiteral("magic_option_3")));
    EXPECT_EQ(Writes(), "1:0 MagicVoice_Selection 2");
    EXPECT_EQ(Stored("MagicType").asInt(), 3);
    EXPECT_EQ(Stored("MagicEnable").asInt(), 1);
}

// Two ways to lack a usable library: an empty folder, and one whose library has no PlayTestSound.
// The headset is plugged by hand, as PlugHeadset would wait for an audio arrival.
TEST_F(Headset, WithoutAUsableLibraryTheAudioPanelsSaySoQuietly) {
    QTemporaryDir empty;
    const struct {
        const char* what;
        QString folder;
    } cases[] = {
        {"no library", empty.path()},
        {"no PlayTestSound", QStringLiteral(TIVREL_PARTIAL_SDK_DIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AudioLibrary::UnloadShared();
        AudioLibrary::SetFolderOverride(c.folder);
        OpenWindow();
        ASSERT_EQ(Sim("plug headset cable"), "ok");
        ASSERT_TRUE(WaitFor([this] { return HeadsetShown(); }, 5000));
        headset = dynamic_cast<HeadsetPage*>(HeadsetItem()->Page());
        ASSERT_NE(headset, nullptr);
        ASSERT_TRUE(headset->SettleDeviceWork());
        // A short wait for any posted messages; none may appear.
        QTest::qWait(50);
        EXPECT_FALSE(headset->AudioAvailable());
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_FALSE(Find("6533_eq_layout")->IsEnabled());
        EXPECT_TRUE(Find("6533_lacks_text")->IsVisible());
        // Both panels are expected to show the same lack text.
        EXPECT_EQ(Find("6533_lacks_text")->GetText(), Find("magic_lacks_text")->GetText());
        ASSERT_EQ(Sim("unplug headset cable"), "ok");
        // Each case unplugs and destroys its window so the next OpenWindow starts afresh.
        window->DestroyWindow();
        window.reset();
    }
}

TEST_F(Headset, LibraryMessagesComeOnlyWithTheHeadset) {
    // The library's initialisation fails and the simulator gets a feature list; with no headset,
    // 300 ms pass without a message, and both library messages appear, in this order, only once
    // the headset is plugged.
    ASSERT_EQ(Sim("audio headset init fail"), "ok");
    ASSERT_EQ(Sim("audio headset features 1,2,3,4,5"), "ok");
    OpenWindow();
    QTest::qWait(300);
    EXPECT_TRUE(messages.isEmpty());
    PlugHeadset();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("ConfLibInit called failed!"),
                                     QStringLiteral("UpdateAPOAvailable failed!")}));
    // The library is used all the same.
    EXPECT_TRUE(headset->ChosenDevices().chosen);
}

TEST_F(Headset, AHeadsetPluggedLaterGetsItsDevicesAtEachArrival) {
    OpenWindow();
    QTest::qWait(1000);
    // The window has been open a second before the headset arrives.
    PlugHeadset();
    ASSERT_EQ(Sim("unplug headset cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return !HeadsetShown(); }, 5000));
    EXPECT_FALSE(headset->ChosenDevices().chosen);
    ASSERT_EQ(Sim("audio headset devices 4:1,1:1 2:1"), "ok");
    // Arrivals counts every arrival on the page, so the second plug waits for 2; the new list
    // gives playback id 1, and preset 4 then writes its bands to "0:1".
    PlugHeadset(2);
    EXPECT_EQ(headset->ChosenDevices().playback.device.id, 1);
    ClearWrites();
    ASSERT_TRUE(Select(QStringLiteral("6533_eq_option_4")));
    EXPECT_EQ(Writes(), BandWrites("0:1", {2, 1, -2, -3, -5, -7, 0, 4, 9, 8}));
}

TEST_F(Headset, LightFramesGoOutClampedInTheirOrderAndOnlyWhenChanged) {
    OpenWithHeadset();
    // The preview is stopped so it cannot send frames of its own between the count and the checks.
    headset->Preview().Stop();
    for (int i = 0; i < HeadsetPage::kLights; ++i)
        headset->SetKeyColour(i, {255, 0, static_cast<BYTE>(i), 255});
    const int before = headset->FramesSent();
    headset->SendLightFrame();
    ASSERT_TRUE(headset->SettleDeviceWork());
    const std::string lights = Sim("lights headset");
    // Red 255 at brightness 255 goes out as 247; blue i as (i * 255) >> 8.
    EXPECT_EQ(lights.substr(0, 20), "f70000,f70000,f70001");
    // The reports follow the first space: the first is ff, group 22, register aa, a zero byte, red
    // of lights 0-6 as f7, then zeros.
    const std::string reports = lights.substr(lights.find(' ') + 1);
    EXPECT_EQ(reports.substr(0, 2 * HeadsetPage::kReportSize),
              "ff22aa00f7f7f7f7f7f7f7000000000000");
    EXPECT_EQ(headset->FramesSent(), before + 1);
    // The same colours again: nothing is sent and the count stays.
    headset->SendLightFrame();
    EXPECT_EQ(headset->FramesSent(), before + 1);
}

// For each channel in turn, groups 0x22 and 0x44 each get two reports, one for lights 0-6 and one
// for lights 7-12; registers 0xAA-0xAC hold the first half and 0xAD-0xAF the second, by channel.
TEST(HeadsetFrame, TwelveReportsInOrderShareOneBuffer) {
    std::array<std::array<BYTE, 3>, HeadsetPage::kLights> colours{};
    for (int i = 0; i < HeadsetPage::kLights; ++i)
        colours[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(100 + i),
                                                static_cast<BYTE>(200 + i)};
    const HeadsetPage::Frame frame = HeadsetPage::BuildFrame(colours);
    const struct {
        BYTE group;
        BYTE reg;
        int channel;
        int first;
    } plans[] = {{0x22, 0xAA, 0, 0}, {0x22, 0xAD, 0, 7}, {0x44, 0xAA, 0, 0}, {0x44, 0xAD, 0, 7},
                 {0x22, 0xAB, 1, 0}, {0x22, 0xAE, 1, 7}, {0x44, 0xAB, 1, 0}, {0x44, 0xAE, 1, 7},
                 {0x22, 0xAC, 2, 0}, {0x22, 0xAF, 2, 7}, {0x44, 0xAC, 2, 0}, {0x44, 0xAF, 2, 7}};
    for (std::size_t r = 0; r < frame.size(); ++r) {
        SCOPED_TRACE(r);
        const auto& report = frame[r];
        // Bytes 0-2 are 0xFF, group and register; the lights start at byte 4.
        EXPECT_EQ(report[0], 0xFF);
        EXPECT_EQ(report[1], plans[r].group);
        EXPECT_EQ(report[2], plans[r].reg);
        // First-half reports carry seven lights in bytes 4-10, second-half reports six in bytes
        // 4-9.
        const int lights = plans[r].first == 0 ? 7 : 6;
        for (int i = 0; i < lights; ++i) {
            EXPECT_EQ(report[static_cast<std::size_t>(4 + i)],
                      colours[static_cast<std::size_t>(plans[r].first + i)]
                             [static_cast<std::size_t>(plans[r].channel)]);
        }
        // Lights 7-12 leave byte 10 as the report before set it: light 6.
        if (lights == 6) {
            EXPECT_EQ(report[10], colours[6][static_cast<std::size_t>(plans[r].channel)]);
        }
        // Every byte from 11 to the end of the report is zero.
        for (std::size_t b = 11; b < report.size(); ++b) {
            EXPECT_EQ(report[b], 0);
        }
    }
}

} // namespace
} // namespace headsettest
