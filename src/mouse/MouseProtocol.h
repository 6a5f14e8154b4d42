#pragma once

// The mouse's configuration protocol: what the program reads from the mouse (the
// information block, the key table, the current profile's performance block) and how
// it writes a profile into it (performance block, macro image, key table, fire-key
// image). In receiver mode every command is preceded by CMD_LINK_QUERY and the
// operation stops at the first negative answer, so a mouse that is switched off sees
// nothing but link queries. All operations run on the user-interface thread.

#include "device/CommandChannel.h"
#include "lighting/LightEffectEngine.h"
#include "mouse/IMousePageView.h"
#include "mouse/PerformanceBlock.h"
#include "mouse/UiKeyMap.h"
#include "profile/CMouseProfiledata.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

class MouseProtocol {
public:
    static constexpr std::size_t kInfoSize = tivrel::protocol::kInfoBlockSize;
    static constexpr std::size_t kKeyTableSize = tivrel::protocol::kMaxBlockLength;
    static constexpr std::size_t kStatusSize = IMousePageView::kStatusSize;
    // WriteMacroImage: the image could not be written.
    static constexpr int kMacroWriteFailed = -1;

    MouseProtocol(tivrel::CommandChannel& channel, CMouseProfiledata& profile,
                  LightEffectEngine& engine, IMousePageView& view);

    // Where macro.config, the macro files and the fire-key sets live (ends with '/').
    void SetDataFolder(const QString& folder) { m_folder = folder; }
    QString DataFolder() const { return m_folder; }
    // The device's lighting mode codes ("value" column of default_light.json).
    void SetModeCodes(const QList<int>& codes) { m_modeCodes = codes; }
    const QList<int>& ModeCodes() const { return m_modeCodes; }

    // The page's key list, one entry per button.
    const std::vector<KeyListEntry>& KeyList() const { return m_keyList; }
    void SetKeyList(const std::vector<KeyListEntry>& list) { m_keyList = list; }

    // Takes the key list, lighting, DPI stages and system stages from the profile's
    // current section (after a LoadSection).
    void TakeProfileRecords();

    // Cached state.
    const std::array<BYTE, kInfoSize>& InfoBlock() const { return m_info; }
    const std::array<BYTE, kKeyTableSize>& KeyTableCopy() const { return m_keyTable; }
    bool HasKeyTable() const { return m_keyTableRead; }
    const UiKeyMap& KeyMap() const { return m_keyMap; }
    int ProfileIndex() const { return m_profileIndex; }
    void SetProfileIndex(int index) { m_profileIndex = index; }
    // The last performance block read, byte 1 turned into the mode index.
    const PerformanceBlock& CachedBlock() const { return m_block; }

    // Information block, key table and UiKeyMap; 1 done, 0 stopped.
    int ReadKeyTable();
    // The mouse's profile index and that profile's block; the lighting state, the
    // active DPI stage and the profile follow it. 1 done, 0 stopped.
    int ReadPerformanceBlock(int* profileIndex = nullptr);
    // The block built from the profile, at slot x 128. 1 done, 0 stopped or failed.
    int WritePerformanceBlock(int slot = 0);
    // Macro macroSlots the mapped buttons use, in order of first use.
    QList<int> ListUsedMacros() const;
    // 0 done or nothing to write, kMacroWriteFailed, or n > 0: n events too many.
    int WriteMacroImage(const QList<int>& macroSlots);
    // 1 done, 0 stopped or failed.
    int WriteKeyTable(const std::vector<KeyListEntry>& keyList);
    // The four fire-key sets; 1 done, 0 stopped or failed.
    int WriteFireKeyImage();
    // Buttons bound to a macro slot that macro.config no longer has go back to their
    // factory function; the profile is saved. Whether anything changed.
    bool DropStaleMacroAssignments();

    struct ProfileWriteResult {
        int performance = 0;
        int macros = 0;
        bool keysAttempted = false;
        int keys = 0;
    };
    // Performance block (slot 0), macro image, then the key table unless the macros
    // did not fit.
    ProfileWriteResult WriteProfileToDevice();
    // A setting of the performance block changed: save the profile and write the
    // block twice. 1 when both writes were done; otherwise the status line says the
    // mouse did not take it and the page is out of step until a write succeeds.
    int SaveAndSendPerformance();
    // The stages, their colours and the report rates of the block read last differ
    // from the profile's (the mouse was changed elsewhere, or a write was lost).
    bool BlockDiffersFromProfile();
    // After a read of the mouse: writes the profile's block when the mouse disagrees
    // or a write was lost; true when it wrote.
    bool BringMouseInLine();
    bool OutOfStep() const { return m_outOfStep; }

    // CMD_READ_STATUS of the power item: only while the channel is open, the poll is
    // not paused and the link is up. Byte 3 tells the receiver path. 1 when read.
    int ReadStatus(bool pollPaused, std::array<BYTE, kStatusSize>* status);

private:
    // Open channel and, on the receiver, a linked mouse.
    bool Gate();
    // Ends a configuration exchange that stopped early, when the mouse is reachable.
    void EndAfterFailure();
    int MacroCount() const;
    bool RefreshInfo();
    PerformanceSource ProfileSource();
    void KeepFieldsInRange(PerformanceBlock& block);

    tivrel::CommandChannel& m_channel;
    CMouseProfiledata& m_profile;
    LightEffectEngine& m_engine;
    IMousePageView& m_view;
    QString m_folder;
    QList<int> m_modeCodes;
    std::vector<KeyListEntry> m_keyList;

    std::array<BYTE, kInfoSize> m_info{};
    std::array<BYTE, kKeyTableSize> m_keyTable{};
    std::size_t m_keyTableLength = 0;
    bool m_keyTableRead = false;
    UiKeyMap m_keyMap;
    int m_profileIndex = 0;
    PerformanceBlock m_block;
    bool m_outOfStep = false;
};
