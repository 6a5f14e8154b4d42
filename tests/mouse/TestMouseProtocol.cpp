// The mouse configuration protocol against the simulated mouse, on the cable and
// through the receiver.

#include "MouseSimFixture.h"

#include "macro/MacroStore.h"
#include "mouse/AssignmentEncoding.h"
#include "mouse/UiKeyMap.h"

using namespace mousetest;
using tivrel::CMD_CONFIG_BEGIN;
using tivrel::CMD_CONFIG_END;
using tivrel::CMD_LINK_QUERY;
using tivrel::CMD_WRITE_DATA;
using tivrel::CMD_WRITE_KEYS;
using tivrel::CMD_WRITE_MACROS;

namespace {

// The factory profile of the fixture as the mouse must receive it.
const std::vector<BYTE> kExpectedBlock = {
    0x00, 0x04, 0x04, 0x03, 0x01, 0x00, 0x11, 0x22, 0x33, 0x00, 0x00, 0x02, 0x02, 0x00, // 0-13
    0x01, 0x00, 0x20, 0x03, 0x20, 0x03, 0x00, 0x00, 0x00,                               // stage 0
    0x01, 0x00, 0x40, 0x06, 0x40, 0x06, 0x0a, 0x14, 0x1e,                               // stage 1
    0x01, 0x00, 0x60, 0x09, 0x60, 0x09, 0x14, 0x28, 0x3c,                               // stage 2
    0x01, 0x00, 0x80, 0x0c, 0x80, 0x0c, 0x1e, 0x3c, 0x5a,                               // stage 3
    0x01, 0x00, 0xa0, 0x0f, 0xa0, 0x0f, 0x28, 0x50, 0x78,                               // stage 4
    0x00, 0x00, 0xc0, 0x12, 0xc0, 0x12, 0x32, 0x64, 0x96,                               // stage 5
    0x00, 0x00, 0xe0, 0x15, 0xe0, 0x15, 0x3c, 0x78, 0xb4,                               // stage 6
    0x01, 0x00, 0x66};

// The simulated mouse's own key order (see its factory data).
std::vector<BYTE> FactoryKeyTable() {
    return {0x10, 0x01, 0,    0x10, 0x02, 0,    0x10, 0x04, 0,    0x10, 0x08,
            0,    0x10, 0x10, 0,    0x13, 0x03, 0,    0x13, 0x01, 0,    0x13,
            0x02, 0,    0x14, 0x78, 2,    0x16, 0x90, 1,    0xA0, 0x1B, 0};
}

KeyAssignment Macro(WORD button, BYTE slot) {
    KeyAssignment a;
    a.button = button;
    a.type = 0x70;
    a.p1 = slot;
    return a;
}

QList<MacroEvent> Events(int count) {
    QList<MacroEvent> events;
    for (int i = 0; i < count; ++i) {
        MacroEvent e;
        e.down = i % 2 == 0;
        e.type = static_cast<int>(MacroEventType::Key);
        e.button = 4;
        e.delay = 10;
        events.append(e);
    }
    return events;
}

// Adds macros with the given event counts to macro.config.
void AddMacros(const QString& folder, const std::vector<int>& eventCounts) {
    MacroStore store(folder);
    for (const int count : eventCounts) {
        const QString guid = store.AppendEntry(store.NewName());
        ASSERT_FALSE(guid.isEmpty());
        ASSERT_EQ(store.SaveMacro(guid, QStringLiteral("m"), Events(count)),
                  MacroStore::SaveStatus::Saved);
    }
}

} // namespace

TEST(AssignmentEncodingTest, BytesNameTheirFunction) {
    struct Case {
        BYTE type, p1, p2;
        QStringList keys;
    };
    const QStringList none;
    const Case cases[] = {
        {0x10, 0x01, 0, {"mouse_key_left"}},
        {0x10, 0x10, 0, {"mouse_key_forward"}},
        {0x11, 0x35, 0x83, {"mouse_key_right_Swing"}},
        {0x12, 0x35, 0x05, {"mouse_key_up_Swing"}},
        {0x12, 0x35, 0xFB, {"mouse_key_down_Swing"}},
        {0x13, 0x03, 0, {"mouse_key_DPI_loop"}},
        {0x14, 0x78, 2, {"mouse_key_fire_key"}},
        {0x16, 0x90, 1, {"mouse_key_DPI_shift"}},
        {0x20, 0x80, 0, {"win_key_text"}},
        {0x20, 0x03, 0x04, {"keyboard_key_LCtrl", "keyboard_key_LShift", "keyboard_key_A"}},
        {0x00, 0x00, 0x05, {"keyboard_key_B"}},
        {0x22, 0, 6, {"custem_paste"}},
        {0x30, 0xCD, 0x00, {"media_play"}},
        {0x30, 0x2A, 0x02, {"wed_favorite"}},
        {0x40, 0x04, 0, {"system_wake_up"}},
        {0x72, 2, 0, {"gun_3_txt"}},
        {0xA0, 0x00, 0, {"com_key_nothing"}},
        {0xA0, 0x1B, 0, {"keyboard_key_GM"}},
        {0x15, 1, 2, none},
        {0x70, 3, 0, none},
        {0x99, 0, 0, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssignmentNameKeys(c.type, c.p1, c.p2), c.keys) << std::hex << int(c.type);
    EXPECT_EQ(FindAssignmentRow(0x15, 1, 2)->kind, AssignmentKind::Silent);
    EXPECT_EQ(FindAssignmentRow(0x71, 0, 5)->kind, AssignmentKind::Macro);
    EXPECT_EQ(FindAssignmentRow(0x99, 0, 0), nullptr);
}

TEST(UiKeyMapTest, LowerKeyWinsAndMissingFunctionsStayUnmapped) {
    std::vector<BYTE> table = FactoryKeyTable();
    // Device key 9 (DPI shift) now carries "left" a second time; shift is gone.
    table[27] = 0x10;
    table[28] = 0x01;
    table[29] = 0x00;
    UiKeyMap map;
    map.Build(table, 11);
    EXPECT_EQ(map.DeviceKey(0), 0);
    EXPECT_EQ(map.DeviceKey(9), UiKeyMap::kNoKey);
    // Keys beyond the count are not looked at.
    map.Build(FactoryKeyTable(), 3);
    EXPECT_EQ(map.DeviceKey(2), 2);
    EXPECT_EQ(map.DeviceKey(3), UiKeyMap::kNoKey);
}

TEST_P(MouseOnPath, UiKeyMapFollowsTheMouseKeyOrder) {
    Connect(Receiver());
    LoadAndReadKeys();
    const std::array<BYTE, 11> expected = {0, 1, 2, 4, 3, 6, 7, 5, 10, 9, 8};
    EXPECT_EQ(logic->Protocol().KeyMap().Entries(), expected);
    EXPECT_EQ(view.dpiRanges, 1);
    EXPECT_EQ(channel.BlockLength(), 33);
}

TEST_P(MouseOnPath, UnmappedButtonIsNeitherWrittenNorCounted) {
    Connect(Receiver());
    std::vector<BYTE> table = FactoryKeyTable();
    table[24] = 0x14; // fire key (button 10) reassigned elsewhere: interval 100
    table[25] = 0x64;
    table[3] = 0x10; // device key 1 becomes a second "left"; "right" is gone
    table[4] = 0x01;
    WriteMouseKeys(table);
    AddMacros(folder, {2});
    LoadAndReadKeys();
    EXPECT_EQ(logic->Protocol().KeyMap().DeviceKey(0), 0);
    EXPECT_EQ(logic->Protocol().KeyMap().DeviceKey(1), UiKeyMap::kNoKey);
    EXPECT_EQ(logic->Protocol().KeyMap().DeviceKey(10), UiKeyMap::kNoKey);

    auto keys = logic->Protocol().KeyList();
    keys[1].current = Macro(1, 0); // unmapped: must not be counted
    keys[10].current = Macro(10, 0);
    logic->Protocol().SetKeyList(keys);
    EXPECT_TRUE(logic->Protocol().ListUsedMacros().isEmpty());
    ASSERT_EQ(logic->Protocol().WriteKeyTable(keys), 1);
    EXPECT_EQ(SimBytes("keys mouse"), table);
}

TEST_P(MouseOnPath, PerformanceBlockIsWrittenAtAddressZeroTwicePerDpiChange) {
    Connect(Receiver());
    logic->ReloadProfile();
    ClearLog();
    ASSERT_EQ(logic->Protocol().SaveAndSendPerformance(), 1);
    EXPECT_EQ(SimBytes("read mouse 0 80"), kExpectedBlock);

    // Each write is one exchange of begin, data at 0 and on, end.
    int blocksAtZero = 0, begins = 0, ends = 0;
    for (const LogLine& l : Log()) {
        blocksAtZero += l.Command() == CMD_WRITE_DATA && l.Address() == 0 ? 1 : 0;
        begins += l.Command() == CMD_CONFIG_BEGIN ? 1 : 0;
        ends += l.Command() == CMD_CONFIG_END ? 1 : 0;
    }
    EXPECT_EQ(blocksAtZero, 2);
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
}

TEST_P(MouseOnPath, ModeIndexBeyondTheCodeListSendsEffectZero) {
    Connect(Receiver());
    logic->ReloadProfile();
    LightInfo light = profile.GetLightInfo();
    for (const BYTE index : {BYTE{12}, BYTE{200}}) {
        light.mode = index;
        profile.SetLightInfo(light);
        ASSERT_EQ(logic->Protocol().WritePerformanceBlock(0), 1);
        EXPECT_EQ(SimBytes("read mouse 1 1"), std::vector<BYTE>{1}) << int(index);
    }
    logic->Protocol().SetModeCodes({});
    ASSERT_EQ(logic->Protocol().WritePerformanceBlock(0), 1);
    EXPECT_EQ(SimBytes("read mouse 1 1"), std::vector<BYTE>{0});
}

TEST_P(MouseOnPath, ReadBackTakesProfileIndexLightingAndKeepsUnknownModeCodes) {
    Connect(Receiver());
    logic->ReloadProfile();
    // Profile 2 is in use; its block shows mode code 0x77, absent from the list.
    ASSERT_EQ(sim.command("write mouse 0 02"), "ok");
    ASSERT_EQ(sim.command("write mouse 257 770103"), "ok");
    int index = -1;
    ASSERT_EQ(logic->Protocol().ReadPerformanceBlock(&index), 1);
    EXPECT_EQ(index, 2);
    const PerformanceBlock& block = logic->Protocol().CachedBlock();
    EXPECT_EQ(block.profileIndex, 2);
    EXPECT_EQ(block.modeCode, 0x77);
    EXPECT_EQ(block.reserved9, 0);
    const LightParams params = engine.GetLightParams();
    EXPECT_EQ(params.mode, 0x77);
    EXPECT_EQ(params.brightness, 1);
    EXPECT_EQ(params.speed, 1);     // 4 - 3
    EXPECT_EQ(params.direction, 1); // the profile's "Fx" stays
    EXPECT_EQ(view.lightingAvailable, 1);

    // The profile file follows the mouse.
    const Json::Value saved = ReadJsonFile(profile.GetProfilePath());
    EXPECT_EQ(saved["Device"][0]["LightInfo"]["SelectItem"].asUInt(), 0x77u);
    EXPECT_EQ(saved["Device"][0]["DPIStages"]["StageActive"].asUInt(), 1u);

    // A known code becomes its index; lighting availability is echoed when written.
    ASSERT_EQ(sim.command("write mouse 0 00"), "ok");
    ASSERT_EQ(logic->Protocol().ReadPerformanceBlock(&index), 1);
    EXPECT_EQ(logic->Protocol().CachedBlock().modeCode, 0); // code 1 is effect 0
    ASSERT_EQ(logic->Protocol().WritePerformanceBlock(0), 1);
    EXPECT_EQ(SimBytes("read mouse 13 1"), std::vector<BYTE>{1});
}

TEST_P(MouseOnPath, ButtonsSharingAMacroShareOneCompactIndex) {
    Connect(Receiver());
    AddMacros(folder, {2, 4});
    LoadAndReadKeys();
    auto keys = logic->Protocol().KeyList();
    keys[3].current = Macro(3, 1); // forward -> device key 4
    keys[5].current = Macro(5, 1); // DPI up -> device key 6
    keys[6].current = Macro(6, 7); // a slot macro.config does not have
    logic->Protocol().SetKeyList(keys);

    EXPECT_EQ(logic->Protocol().ListUsedMacros(), QList<int>{1});
    const MouseProtocol::ProfileWriteResult r = logic->Protocol().WriteProfileToDevice();
    EXPECT_EQ(r.performance, 1);
    EXPECT_EQ(r.macros, 0);
    EXPECT_EQ(r.keys, 1);
    EXPECT_EQ(sim.command("macros mouse check"), "ok");

    std::vector<BYTE> expected = FactoryKeyTable();
    for (const int key : {4, 6}) {
        expected[3 * key] = 0x70;
        expected[3 * key + 1] = 0; // compact index of slot 1
        expected[3 * key + 2] = 0;
    }
    EXPECT_EQ(SimBytes("keys mouse"), expected); // device key 7 keeps DPI down
    // The image holds one list with the four events of macro 1.
    const std::vector<BYTE> image = SimBytes("macros mouse");
    ASSERT_GE(image.size(), 24u);
    EXPECT_EQ(image[4], 1);
    EXPECT_EQ(image[0x12], 4);
}

TEST_P(MouseOnPath, MacroImageThatExactlyFitsIsWrittenAndOneEventMoreIsNot) {
    Connect(Receiver());
    // The mouse holds 16 x 128 bytes: 16 + 4 x 6 + 4 x 502 = 2048.
    AddMacros(folder, {126, 126, 125, 125});
    LoadAndReadKeys();
    auto keys = logic->Protocol().KeyList();
    for (WORD b = 0; b < 4; ++b)
        keys[b].current = Macro(b, static_cast<BYTE>(b));
    logic->Protocol().SetKeyList(keys);
    ClearLog();
    EXPECT_EQ(logic->Protocol().WriteProfileToDevice().macros, 0);
    EXPECT_EQ(sim.command("macros mouse check"), "ok");
    EXPECT_EQ(CountCommand(CMD_WRITE_KEYS) > 0, true);

    MacroStore store(folder);
    ASSERT_EQ(store.SaveMacro(store.LoadIndex()[3].guid, QStringLiteral("m"), Events(126)),
              MacroStore::SaveStatus::Saved);
    ClearLog();
    const MouseProtocol::ProfileWriteResult r = logic->Protocol().WriteProfileToDevice();
    EXPECT_EQ(r.macros, 1);
    EXPECT_FALSE(r.keysAttempted);
    EXPECT_EQ(CountCommand(CMD_WRITE_MACROS), 0);
    EXPECT_EQ(CountCommand(CMD_WRITE_KEYS), 0);
}

TEST_P(MouseOnPath, NoMacroSendsNoImageButStillWritesTheKeyTable) {
    Connect(Receiver());
    LoadAndReadKeys();
    ClearLog();
    const MouseProtocol::ProfileWriteResult r = logic->Protocol().WriteProfileToDevice();
    EXPECT_EQ(r.macros, 0);
    EXPECT_EQ(r.keys, 1);
    EXPECT_EQ(CountCommand(CMD_WRITE_MACROS), 0);
    EXPECT_GT(CountCommand(CMD_WRITE_KEYS), 0);
    EXPECT_EQ(SimBytes("keys mouse"), FactoryKeyTable());
}

TEST_P(MouseOnPath, KeyTableIsNotWrittenBeforeItWasRead) {
    Connect(Receiver());
    logic->ReloadProfile();
    ClearLog();
    EXPECT_EQ(logic->Protocol().WriteKeyTable(logic->Protocol().KeyList()), 0);
    EXPECT_EQ(CountCommand(CMD_WRITE_KEYS), 0);
    EXPECT_EQ(SimBytes("keys mouse"), FactoryKeyTable());
}

TEST_P(MouseOnPath, StaleMacroAssignmentsReturnToFactory) {
    Connect(Receiver());
    AddMacros(folder, {2});
    LoadAndReadKeys();
    auto keys = logic->Protocol().KeyList();
    keys[2].current = Macro(2, 0);
    keys[4].current = Macro(4, 3);
    logic->Protocol().SetKeyList(keys);
    EXPECT_TRUE(logic->Protocol().DropStaleMacroAssignments());
    EXPECT_EQ(logic->Protocol().KeyList()[2].current.type, 0x70);
    EXPECT_EQ(logic->Protocol().KeyList()[4].current, keys[4].factory);
    EXPECT_EQ(view.keySummaries, 1);
    const Json::Value saved = ReadJsonFile(profile.GetProfilePath());
    EXPECT_EQ(saved["Device"][0]["KeyList"][4]["Assignment"].asUInt(), keys[4].factory.Packed());
    EXPECT_FALSE(logic->Protocol().DropStaleMacroAssignments());
}

TEST_P(MouseOnPath, FireKeySetsAreWrittenAsOneImage) {
    Connect(Receiver());
    ASSERT_EQ(logic->Protocol().WriteFireKeyImage(), 1);
    EXPECT_EQ(sim.command("firekeys mouse check"), "ok");
}

TEST_P(MouseOnPath, StatusPollMarksThePath) {
    Connect(Receiver());
    ASSERT_EQ(sim.command("status mouse 55 1"), "ok");
    ASSERT_EQ(logic->PollStatus(false), 1);
    EXPECT_EQ(view.status[0], 55);
    EXPECT_EQ(view.status[1], 1);
    EXPECT_EQ(view.status[3], Receiver() ? 1 : 0);
    ClearLog();
    EXPECT_EQ(logic->PollStatus(true), 0);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(logic->IsLinkUp(), Receiver());
}

INSTANTIATE_TEST_SUITE_P(Paths, MouseOnPath, ::testing::Values(false, true), PathName);

TEST_F(MouseSimFixture, UnlinkedMouseSeesOnlyLinkQueries) {
    Connect(true);
    AddMacros(folder, {2});
    LoadAndReadKeys();
    ASSERT_EQ(sim.command("link mouse off"), "ok");
    ClearLog();
    EXPECT_EQ(logic->Protocol().ReadKeyTable(), 0);
    EXPECT_EQ(logic->Protocol().ReadPerformanceBlock(), 0);
    EXPECT_EQ(logic->Protocol().WritePerformanceBlock(0), 0);
    auto keys = logic->Protocol().KeyList();
    keys[0].current = Macro(0, 0);
    logic->Protocol().SetKeyList(keys);
    const MouseProtocol::ProfileWriteResult r = logic->Protocol().WriteProfileToDevice();
    EXPECT_EQ(r.macros, MouseProtocol::kMacroWriteFailed);
    EXPECT_EQ(r.keys, 0);
    EXPECT_EQ(logic->Protocol().WriteFireKeyImage(), 0);
    EXPECT_EQ(logic->PollStatus(false), 0);
    logic->ReadDeviceState();
    EXPECT_FALSE(logic->IsLinkUp());

    const std::vector<LogLine> lines = Log();
    ASSERT_FALSE(lines.empty());
    for (const LogLine& l : lines)
        EXPECT_EQ(l.Command(), CMD_LINK_QUERY);
}

TEST_F(MouseSimFixture, ClosedChannelSendsNothingAndChangesNothing) {
    logic->ReloadProfile();
    const QByteArray before = ReadProfileBytes();
    EXPECT_EQ(logic->Protocol().ReadKeyTable(), 0);
    EXPECT_EQ(logic->Protocol().WritePerformanceBlock(0), 0);
    logic->Protocol().SetProfileIndex(3);
    EXPECT_EQ(logic->Protocol().ReadPerformanceBlock(), 0);
    EXPECT_EQ(logic->Protocol().CachedBlock().tail, PerformanceBlock::kTailMark);
    EXPECT_EQ(ReadProfileBytes(), before);
    EXPECT_TRUE(Log().empty());
}

TEST_F(MouseSimFixture, ValuesOutsideTheirRangeKeepTheProfilesValues) {
    Connect(false);
    LoadAndReadKeys();
    const LightInfo light = profile.GetLightInfo();
    const int stage = profile.GetActiveStage();
    // Brightness, colour cycling, active stage and the lighting flag of block 0.
    ASSERT_EQ(sim.command("write mouse 2 ff"), "ok");
    ASSERT_EQ(sim.command("write mouse 5 07"), "ok");
    ASSERT_EQ(sim.command("write mouse 12 ff"), "ok");
    ASSERT_EQ(sim.command("write mouse 13 ff"), "ok");
    ASSERT_EQ(logic->Protocol().ReadPerformanceBlock(), 1);
    const PerformanceBlock& block = logic->Protocol().CachedBlock();
    EXPECT_EQ(block.brightness, light.brightness);
    EXPECT_EQ(block.multiColor, light.colourful);
    EXPECT_EQ(block.activeStage, stage);
    EXPECT_LE(block.lightingAvailable, 1);
    EXPECT_EQ(profile.GetLightInfo().brightness, light.brightness);
    EXPECT_EQ(profile.GetActiveStage(), stage);
    // A value in range is the mouse's.
    ASSERT_EQ(sim.command("write mouse 12 03"), "ok");
    ASSERT_EQ(logic->Protocol().ReadPerformanceBlock(), 1);
    EXPECT_EQ(profile.GetActiveStage(), 3);
}

// The mouse and the window agree after every read: a mouse that holds other stages
// or report rates than the profile gets the profile, once.
TEST_F(MouseSimFixture, AReadThatFindsOtherSettingsSendsTheProfile) {
    Connect(false);
    ClearLog();
    logic->ReadDeviceState(); // the fixture's profile is not the mouse's factory memory
    EXPECT_EQ(view.statusLine, "status_mouse_brought_in_line");
    EXPECT_FALSE(logic->Protocol().BlockDiffersFromProfile());
    const std::vector<BYTE> block = SimBytes("read mouse 14 9");
    EXPECT_EQ(block[2] | block[3] << 8, 800); // stage 1 of the profile
    EXPECT_EQ(block[6], 0);                   // its colour

    // Read again: nothing to send.
    ClearLog();
    view.statusLine.clear();
    logic->RereadPerformance();
    EXPECT_EQ(CountCommand(CMD_WRITE_DATA), 0);
    EXPECT_TRUE(view.statusLine.empty());

    // The mouse changed elsewhere (another computer): the profile goes back.
    ASSERT_EQ(sim.command("write mouse 16 6009"), "ok"); // stage 1 at 2400
    logic->RereadPerformance();
    EXPECT_GT(CountCommand(CMD_WRITE_DATA), 0);
    const std::vector<BYTE> again = SimBytes("read mouse 16 2");
    EXPECT_EQ(again[0] | again[1] << 8, 800);
}

// A refused write is told and the page stays out of step until a write gets through.
TEST_F(MouseSimFixture, ARefusedWriteIsToldAndSentAgain) {
    Connect(false);
    logic->ReadDeviceState();
    SystemStagesRecord system = profile.GetSystemStages();
    system.SetCableRateIndex(1);
    profile.SetSystemStages(system);
    ASSERT_EQ(sim.command("fault mouse ff 1 6"), "ok");
    EXPECT_EQ(logic->Protocol().SaveAndSendPerformance(), 0);
    EXPECT_EQ(view.statusLine, "status_mouse_write_failed");
    EXPECT_TRUE(logic->Protocol().OutOfStep());
    EXPECT_NE(SimBytes("read mouse 11 1"), std::vector<BYTE>{1});

    ASSERT_EQ(sim.command("fault mouse clear"), "ok");
    logic->RereadPerformance(); // the next exchange sends the profile again
    EXPECT_FALSE(logic->Protocol().OutOfStep());
    EXPECT_EQ(SimBytes("read mouse 11 1"), std::vector<BYTE>{1});
}
