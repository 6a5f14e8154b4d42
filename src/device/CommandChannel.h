#pragma once

// The request/reply channel of a device's command collection: 64-byte packets
// with report id 4, a checksum and a command byte, answered by a reply with the
// same command byte. A channel holds the cable and the receiver interface and
// talks on one of them at a time; chunked transfers split blocks into packets
// of the path's chunk size.

#include "device/CommandChannelPacket.h"
#include "device/CommandProtocol.h"
#include "device/HidDevice.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <span>

namespace tivrel {

class CommandChannel {
public:
    // Pauses the device needs go through this; tests replace it to count them.
    using SleepFunction = std::function<void(DWORD milliseconds)>;

    CommandChannel();
    ~CommandChannel();
    CommandChannel(const CommandChannel&) = delete;
    CommandChannel& operator=(const CommandChannel&) = delete;

    // --- Management -------------------------------------------------------------
    // Key-table length of CMD_READ_KEYS / CMD_WRITE_KEYS / CMD_WRITE_KEYS_2 (a third of
    // it for CMD_READ_KEY_MAP). Above 512 is refused and the old length stays.
    bool SetBlockLength(unsigned length);
    WORD BlockLength() const { return m_blockLength.load(); }

    // 2 selects the receiver path (24-byte chunks), anything else the cable (56).
    void SelectInterface(int pathKind);
    bool IsReceiverPath() const { return m_receiverPath.load(); }
    BYTE ChunkSize() const { return m_chunkSize.load(); }

    // Set by the device list once the current path's interface is open.
    void SetOpen(bool open) { m_open.store(open); }
    bool IsOpen() const { return m_open.load(); }

    // True while any exchange is under way.
    bool IsBusy() const { return m_busyCount.load() > 0; }

    // Set while the main window drives the lighting directly; the preview thread idles.
    void SetPreviewPaused(bool paused) { m_previewPaused.store(paused); }
    bool IsPreviewPaused() const { return m_previewPaused.load(); }

    // Clears open and closes both interfaces, which ends an exchange waiting on the device
    // at once. Owners call it before they join the threads that use the channel; the
    // destructor calls it too.
    void Shutdown();

    HidDevice& CableInterface() { return m_cable; }
    HidDevice& ReceiverInterface() { return m_receiver; }

    // Held around each exchange's device traffic; the device list holds it while it
    // closes and reopens the interfaces. Taken after the command or lighting lock.
    std::recursive_mutex& TransferLock() { return m_transferLock; }

    void SetSleepFunction(SleepFunction sleep);

    // --- One packet ---------------------------------------------------------------
    // The request is sent as a 64-byte packet (zero-filled or truncated); the matching
    // reply is copied into reply (up to its size). bytesRead gets the reply's length.
    ChannelResult Transact(std::span<const BYTE> request, std::span<BYTE> reply,
                           DWORD* bytesRead = nullptr);
    // For the live colour stream: no traces, no queue flush, shorter timeouts on the
    // receiver path (whose marker it carries like every other packet).
    ChannelResult TransactFast(std::span<const BYTE> request, std::span<BYTE> reply,
                               DWORD* bytesRead = nullptr);

    // --- Commands ------------------------------------------------------------------
    ChannelResult ConfigBegin();                                          // CMD_CONFIG_BEGIN
    ChannelResult ConfigEnd();                                            // CMD_CONFIG_END
    ChannelResult ReadInfo(std::span<BYTE> info);                         // CMD_READ_INFO, 34 bytes
    ChannelResult ReadData(std::span<BYTE> data, WORD address);           // CMD_READ_DATA
    ChannelResult WriteData(std::span<const BYTE> data, WORD address);    // CMD_WRITE_DATA
    ChannelResult ReadKeys(std::span<BYTE> table);                        // CMD_READ_KEYS
    ChannelResult WriteKeys(std::span<const BYTE> table, int bank);       // CMD_WRITE_KEYS
    ChannelResult WriteSecondKeys(std::span<const BYTE> table, int bank); // CMD_WRITE_KEYS_2
    ChannelResult ReadKeyMap(std::span<BYTE> map);                        // CMD_READ_KEY_MAP
    ChannelResult ReadColors(std::span<BYTE> colors, DWORD bank, DWORD bankSize); // CMD_READ_COLORS
    ChannelResult WriteColors(std::span<const BYTE> colors, DWORD bank,
                              DWORD bankSize);                 // CMD_WRITE_COLORS
    ChannelResult StreamColors(std::span<const BYTE> colors);  // CMD_STREAM_COLORS
    ChannelResult WriteMacros(std::span<const BYTE> image);    // CMD_WRITE_MACROS
    ChannelResult WriteFireKeys(std::span<const BYTE> image);  // CMD_WRITE_FIRE_KEYS
    ChannelResult WritePicture(std::span<const BYTE> picture); // CMD_WRITE_PICTURE
    // CMD_READ_STATUS: status.size() bytes (at most 56) from address, in one packet.
    ChannelResult ReadStatus(std::span<BYTE> status, WORD address);
    ChannelResult LightControl(); // CMD_LIGHT_CONTROL
    // CMD_LINK_QUERY: whether the receiver's wireless device is linked; true by cable.
    bool LinkQuery();

    // How one chunked transfer moves its packets (one row per command).
    struct TransferPlan;

private:
    ChannelResult Exchange(std::span<const BYTE> request, std::span<BYTE> reply, DWORD* bytesRead,
                           bool fast);
    ChannelResult SinglePacket(CommandPacket& packet, CommandPacket& reply);
    ChannelResult Transfer(const TransferPlan& plan, std::span<const BYTE> source,
                           std::span<BYTE> destination, std::size_t total, DWORD base);
    ChannelResult TransferChunk(const TransferPlan& plan, const CommandPacket& packet,
                                CommandPacket& reply);
    ChannelResult ReadTransfer(const TransferPlan& plan, std::span<BYTE> data, std::size_t total,
                               DWORD base);
    ChannelResult WriteTransfer(const TransferPlan& plan, std::span<const BYTE> data,
                                std::size_t total, DWORD base);
    ChannelResult WriteKeyTable(const TransferPlan& plan, std::span<const BYTE> table, int bank);
    void Pause(DWORD milliseconds);

    std::atomic<WORD> m_blockLength{protocol::kMaxBlockLength};
    std::atomic<int> m_busyCount{0};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_previewPaused{false};
    HidDevice m_cable;
    HidDevice m_receiver;
    std::recursive_mutex m_transferLock;
    std::mutex m_commandLock;
    std::mutex m_lightingLock;
    std::atomic<bool> m_receiverPath{false};
    std::atomic<BYTE> m_chunkSize{protocol::kReceiverChunkSize};
    SleepFunction m_sleep;
};

} // namespace tivrel
