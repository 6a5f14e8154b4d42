#pragma once

// The mouse's configuration protocol: what the program reads from the mouse (the
// information block, the key table, the current profile's performance block) and how
// it writes a profile into it (performance block, macro image, key table, fire-key
// image). In receiver mode every command is preceded by CMD_LINK_QUERY and the
// operation stops at the first negative answer, so a mouse that is switched off sees
// nothing but link queries. Every operation is called on the user-interface thread;
// with a device worker attached its exchange with the mouse runs on the worker and
// its result is applied when it comes back, so a write returns 1 once it is queued
// and a failure shows later in the status line and the out-of-step mark.

#include "device/CommandChannel.h"
#include "lighting/LightEffectEngine.h"
#include "mouse/IMousePageView.h"
#include "mouse/PerformanceBlock.h"
#include "mouse/UiKeyMap.h"
#include "pages/DeviceExchanger.h"
#include "profile/CMouseProfiledata.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class MouseProtocol {
public:
    static constexpr std::size_t kInfoSize = tivrel::protocol::kInfoBlockSize;
    static constexpr std::size_t kKeyTableSize = tivrel::protocol::kMaxBlockLength;
    static constexpr std::size_t kStatusSize = IMousePageView::kStatusSize;
    // WriteMacroImage: the image could not be written.
    static constexpr int kMacroWriteFailed = -1;
    // A settings change waits this long for the next one before it goes to the
    // mouse, so that a slider drag ends in one write.
    static constexpr int kSettleMs = 40;

    MouseProtocol(tivrel::CommandChannel& channel, CMouseProfiledata& profile,
                  LightEffectEngine& engine, IMousePageView& view);

    // Where the exchanges run (by default at once, on the caller's thread).
    DeviceExchanger& Exchanger() { return m_exchanger; }

    // Nothing may be saved or sent before the profile section is loaded and the mouse
    // was read: a change made earlier would save a cut-down profile and send a block
    // of zeros. A new arrival clears it until its read comes back.
    bool Ready() const { return m_profileLoaded && m_blockRead; }
    void SetProfileLoaded(bool loaded) { m_profileLoaded = loaded; }
    void ForgetDeviceState() { m_blockRead = false; }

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

    // Information block, key table and UiKeyMap; 1 done (or queued), 0 stopped.
    int ReadKeyTable();
    // The mouse's profile index and that profile's block; the lighting state, the
    // active DPI stage and the profile follow it. then() runs on the user-interface
    // thread with whether the block was read. 1 done (or queued), 0 stopped;
    // profileIndex is given only when the read runs at once.
    int ReadPerformanceBlock(int* profileIndex = nullptr, std::function<void(bool)> then = {});
    // The key table (unless already read), then the performance block; then() runs
    // on the user-interface thread with whether the block was read.
    void ReadDeviceState(std::function<void(bool blockRead)> then);
    // The block built from the profile, at slot x 128. 1 done, 0 stopped or failed.
    int WritePerformanceBlock(int slot = 0);
    // Macro macroSlots the mapped buttons use, in order of first use.
    QList<int> ListUsedMacros() const;
    // 0 done or nothing to write, kMacroWriteFailed, or n > 0: n events too many.
    int WriteMacroImage(const QList<int>& macroSlots);
    // 1 done, 0 stopped or failed.
    int WriteKeyTable(const std::vector<KeyListEntry>& keyList);
    // The four fire-key sets; 1 done (or queued), 0 stopped or failed. done, when given,
    // hears on the user-interface thread whether the mouse took them.
    int WriteFireKeyImage(std::function<void(bool written)> done = {});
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
    // did not fit, in one exchange.
    ProfileWriteResult WriteProfileToDevice();
    // The macros the buttons use, then the key table (unless the macros did not fit
    // or were not taken), in one exchange. The macro result as WriteMacroImage gives.
    int WriteMacrosAndKeys();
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
    // not paused and the link is up. Byte 3 tells the receiver path; the view shows
    // it. A page out of step sends its profile again after a status that came back.
    // 1 when read (or queued).
    int PollStatus(bool pollPaused);
    // Behind the receiver with the mouse linked, as last heard; asks the mouse again
    // (at once without a worker, so the answer is current then). The view hears of
    // every change.
    bool IsLinkUp();

    using InfoBlockBytes = std::array<BYTE, kInfoSize>;
    struct KeyTableRead {
        InfoBlockBytes info{};
        std::array<BYTE, kKeyTableSize> table{};
        std::size_t length = 0;
    };
    struct BlockRead {
        BYTE index = 0;
        std::array<BYTE, sizeof(PerformanceBlock)> raw{};
    };

private:
    // Runs io where the exchanges run and apply with its result. Returns apply's
    // answer when it ran at once, else 1 while the channel is open (queued).
    template <typename R>
    int Exchange(std::string key, std::function<R()> io, std::function<int(const R&)> apply,
                 int settleMs = 0);
    int MacroCount() const;
    // The image of these macros; 0, or n > 0 events too many for the mouse's room.
    int PrepareMacroImage(const QList<int>& macroSlots, QByteArray* image) const;
    // The mouse's key table with the list's functions; none before it was read.
    std::optional<std::array<BYTE, kKeyTableSize>>
    PrepareKeyTable(const std::vector<KeyListEntry>& keyList) const;
    // What is asked for, in one exchange (no key table without keyList).
    ProfileWriteResult WriteToDevice(bool performance, const QList<int>& macroSlots,
                                     const std::vector<KeyListEntry>* keyList);
    PerformanceSource ProfileSource();
    void KeepFieldsInRange(PerformanceBlock& block);
    void ApplyKeyTable(const KeyTableRead& read);
    int ApplyBlock(const BlockRead& read, int* profileIndex);
    // The block (twice) with its outcome in the status line: okStatus when it went
    // through, the failure otherwise; the out-of-step mark follows.
    int SendPerformance(const char* okStatus);
    void NoteWrite(bool performanceOk, bool keysOk);
    // Sends what a failed write left out, when the page is out of step.
    void ResendIfOutOfStep();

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
    bool m_keysOutOfStep = false;
    bool m_profileLoaded = false;
    bool m_blockRead = false;
    bool m_linkUp = false;
    DeviceExchanger m_exchanger;
};
