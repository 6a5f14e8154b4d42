/*
 * Sends 64-byte command packets over either the cable or the receiver interface, and waits for the
 * reply that carries the same command byte. Exchange is the single path to the device:
 * SinglePacket and the chunked Transfer both reach it through Transact or TransactFast. The
 * command lock or the lighting lock is taken first, and the recursive transfer lock is taken after
 * it around one write-and-read, so different callers interleave only at packet boundaries. Each
 * chunked command is described by a constant TransferPlan row that fixes its code, direction,
 * lock, send mode, address layout and pause.
 */
#include "device/CommandChannel.h"

#include "platform/DebugLog.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace tivrel {

using namespace protocol;

struct CommandChannel::TransferPlan {
    enum class Direction { Read, Write };
    enum class Guard { Command, Lighting };        // which lock a chunk is exchanged under
    enum class Send { Transact, FastUnlessBusy };  // the live stream drops chunks while busy
    enum class Addressing { Address16, Offset24 }; // bytes 5-6, or bytes 5-7 for pictures

    // Command byte written into every chunk of the transfer.
    BYTE code;
    Direction direction;
    Guard guard;
    Send send;
    Addressing addressing;
    DWORD firstChunkPauseMs; // pause after the chunk at offset 0
};

namespace {

using Plan = CommandChannel::TransferPlan;
using Direction = Plan::Direction;
using Guard = Plan::Guard;
using Send = Plan::Send;
using Addressing = Plan::Addressing;
// Short aliases that keep the rows of the plan table aligned.
constexpr auto kRead = Direction::Read;
constexpr auto kWrite = Direction::Write;
constexpr auto kCommandLock = Guard::Command;
constexpr auto kLightingLock = Guard::Lighting;
constexpr auto kNormal = Send::Transact;
constexpr auto kFast = Send::FastUnlessBusy;
constexpr auto k16 = Addressing::Address16;
constexpr auto k24 = Addressing::Offset24;

// The fire-key image moves like every other chunked write: in the path's chunk size (a
// 56-byte chunk would lose byte 32 to the receiver marker) and under the command lock.
// clang-format off
constexpr Plan kReadInfo     {CMD_READ_INFO,       kRead,  kCommandLock,  kNormal, k16, 0};
constexpr Plan kReadData     {CMD_READ_DATA,       kRead,  kCommandLock,  kNormal, k16, 0};
constexpr Plan kWriteData    {CMD_WRITE_DATA,      kWrite, kCommandLock,  kNormal, k16, 0};
constexpr Plan kReadKeys     {CMD_READ_KEYS,       kRead,  kCommandLock,  kNormal, k16, 0};
constexpr Plan kWriteKeys    {CMD_WRITE_KEYS,      kWrite, kCommandLock,  kNormal, k16, 0};
constexpr Plan kWriteSecondKeys  {CMD_WRITE_KEYS_2,    kWrite, kCommandLock,  kNormal, k16, 0};
constexpr Plan kReadKeyMap   {CMD_READ_KEY_MAP,    kRead,  kCommandLock,  kNormal, k16, 0};
constexpr Plan kReadColors   {CMD_READ_COLORS,     kRead,  kCommandLock,  kNormal, k16, 0};
constexpr Plan kWriteColors  {CMD_WRITE_COLORS,    kWrite, kLightingLock, kNormal, k16, 0};
// The only row sent with FastUnlessBusy; like WriteColors it runs under the lighting lock, so it
// does not queue behind command-lock transfers.
constexpr Plan kStreamColors {CMD_STREAM_COLORS,   kWrite, kLightingLock, kFast,   k16, 0};
constexpr Plan kWriteMacros  {CMD_WRITE_MACROS,    kWrite, kCommandLock,  kNormal, k16, 0};
constexpr Plan kWriteFireKeys{CMD_WRITE_FIRE_KEYS, kWrite, kCommandLock,  kNormal, k16, 0};
// The only row with 24-bit offsets and a first-chunk pause; with Offset24 the base passed to
// Transfer is not used.
constexpr Plan kWritePicture {CMD_WRITE_PICTURE,   kWrite, kCommandLock,  kNormal, k24,
                              kPictureFirstChunkPauseMs};
// clang-format on

void TracePacket(const char* title, std::span<const BYTE, kPacketSize> bytes) {
    // Checked first, so the two trace lines are not formatted when debugging is off.
    if (!debugEnabled())
        return;
    debugLine(QString::fromUtf8(title));
    // The 64 bytes are printed as two lines of 32, the span size PacketTraceLine takes.
    debugLine(PacketTraceLine(bytes.first<kPacketSize / 2>()));
    debugLine(PacketTraceLine(bytes.last<kPacketSize / 2>()));
}

// Only the status values 0xFF and 0xFE count as failure; any other value is CH_OK.
ChannelResult StatusResult(const CommandPacket& reply) {
    if (reply.status == kStatusFailFF)
        return CH_STATUS_FF;
    if (reply.status == kStatusFailFE)
        return CH_STATUS_FE;
    return CH_OK;
}

// Counts an exchange as under way for the lifetime of the scope.
class BusyScope {
public:
    // The count rises before the exchange waits for the transfer lock, so IsBusy also reports
    // exchanges still queued for the device; the destructor lowers it on every return path.
    explicit BusyScope(std::atomic<int>& count) : m_count(count) { m_count.fetch_add(1); }
    ~BusyScope() { m_count.fetch_sub(1); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<int>& m_count;
};

} // namespace

CommandChannel::CommandChannel()
    : m_sleep([](DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

CommandChannel::~CommandChannel() {
    // This must come before the lock below, because while the interfaces are still open, a read
    // waiting on the device could keep the transfer lock for its whole timeout.
    Shutdown();
    // An exchange that was aborted leaves the device before the interfaces go away.
    std::lock_guard wait(m_transferLock);
}

void CommandChannel::Shutdown() {
    // Cleared first, so an exchange that has not yet taken the transfer lock fails at its second
    // open check instead of writing to a closing interface.
    m_open.store(false);
    // Not under the transfer lock: closing is what ends a read another thread waits in.
    m_cable.Close();
    m_receiver.Close();
}

bool CommandChannel::SetBlockLength(unsigned length) {
    if (length > kMaxBlockLength)
        return false;
    // 512 itself is accepted; 513 returns false and leaves the stored length unchanged.
    m_blockLength.store(static_cast<WORD>(length));
    return true;
}

void CommandChannel::SelectInterface(int pathKind) {
    const bool receiver = pathKind == kReceiverPathKind;
    // Transfer rereads ChunkSize for every chunk, so switching paths during a transfer changes the
    // size of the chunks that remain.
    m_chunkSize.store(receiver ? kReceiverChunkSize : kCableChunkSize);
    m_receiverPath.store(receiver);
}

void CommandChannel::SetSleepFunction(SleepFunction sleep) {
    // An empty function makes Pause do nothing.
    m_sleep = std::move(sleep);
}

void CommandChannel::Pause(DWORD milliseconds) {
    if (m_sleep)
        m_sleep(milliseconds);
}

// --- One packet ------------------------------------------------------------------------

ChannelResult CommandChannel::Transact(std::span<const BYTE> request, std::span<BYTE> reply,
                                       DWORD* bytesRead) {
    return Exchange(request, reply, bytesRead, false);
}

ChannelResult CommandChannel::TransactFast(std::span<const BYTE> request, std::span<BYTE> reply,
                                           DWORD* bytesRead) {
    return Exchange(request, reply, bytesRead, true);
}

ChannelResult CommandChannel::Exchange(std::span<const BYTE> request, std::span<BYTE> reply,
                                       DWORD* bytesRead, bool fast) {
    BusyScope busy(m_busyCount);
    // Stays 0 on every early return; it is set again only after a reply has been copied.
    if (bytesRead)
        *bytesRead = 0;
    // Checked here for a quick refusal and again under the lock, since Shutdown may run while this
    // thread waits for the transfer lock.
    if (!m_open.load())
        return CH_FAIL;

    // Works on a 64-byte copy, so the receiver marker below never touches the caller's request
    // bytes.
    CommandPacket packet = CommandPacket::FromBytes(request);
    if (!fast)
        TracePacket("命令", packet.Bytes());

    CommandPacket answer;
    DWORD answerLength = 0;
    ChannelResult result = CH_FAIL;
    {
        // Held over the write and the reads together, so that a reply is always read by
        // the exchange that asked for it, even with a colour stream running beside.
        std::lock_guard transfer(m_transferLock);
        if (!m_open.load())
            return CH_FAIL;
        // The path is read once under the lock, so the whole exchange uses one interface even if
        // SelectInterface runs meanwhile.
        const bool receiver = m_receiverPath.load();
        HidDevice& device = receiver ? m_receiver : m_cable;
        // Receiver: 5000 ms, or 500 ms when fast; cable: 1000 ms either way. The same timeout
        // applies to the write and to each read.
        const DWORD timeout = fast ? (receiver ? kReceiverFastTimeoutMs : kCableFastTimeoutMs)
                                   : (receiver ? kReceiverTimeoutMs : kCableTimeoutMs);
        // The receiver forwards only what carries its marker, live colours included.
        if (receiver)
            packet.Bytes()[kReceiverMarkerByte] = kReceiverMarker;
        // Discards replies that are already queued, so the first read sees this request's answer;
        // the fast stream skips this step.
        if (receiver && !fast)
            device.FlushQueue();
        DWORD written = 0;
        // A failed write returns before any read, leaving reply untouched and bytesRead at 0.
        if (device.Write(packet.Bytes().data(), kPacketSize, &written, timeout) != 1)
            return CH_SEND_FAILED;

        // Up to two reads: one stale reply to another command can be skipped, and a second
        // mismatch ends in CH_FAIL.
        for (int read = 0; read < kMaxReplyReads; ++read) {
            answer = CommandPacket{};
            if (device.Read(answer.Bytes().data(), kPacketSize, &answerLength, timeout) != 1) {
                answerLength = 0;
                result = CH_FAIL;
                break;
            }
            // Replies are matched by command byte only; the callers judge the reply's status byte.
            if (answer.command == packet.command) {
                result = CH_OK;
                break;
            }
            // Tested after the match, so a CMD_LINK_QUERY reply, which shares the code 0xAA,
            // counts as its answer and not as no link. On the cable, 0xAA is just another
            // mismatch.
            if (receiver && answer.command == kNoLinkReply) {
                result = CH_NO_LINK;
                break;
            }
            // A reply to some other request: not ours, even when it was the last read.
            result = CH_FAIL;
        }
    }

    if (!fast)
        TracePacket("返回", answer.Bytes());
    // The answer is copied even when result is not CH_OK, so the caller can receive a cleared
    // packet or a mismatched reply.
    const std::size_t copied = std::min<std::size_t>(reply.size(), kPacketSize);
    std::memcpy(reply.data(), answer.Bytes().data(), copied);
    if (bytesRead)
        *bytesRead = static_cast<DWORD>(std::min<std::size_t>(answerLength, copied));
    return result;
}

// --- Single packets --------------------------------------------------------------------

ChannelResult CommandChannel::SinglePacket(CommandPacket& packet, CommandPacket& reply) {
    // The sum is taken while byte 32 is still zero; Exchange sets the receiver marker afterwards
    // on its own copy.
    packet.UpdateChecksum();
    ChannelResult result;
    {
        // Taken before the transfer lock inside Exchange, the order every caller keeps.
        std::lock_guard lock(m_commandLock);
        result = Transact(packet.Bytes(), reply.Bytes());
    }
    // A transport failure is returned as it is; only a delivered reply is judged by its status
    // byte.
    return result == CH_OK ? StatusResult(reply) : result;
}

ChannelResult CommandChannel::ConfigBegin() {
    CommandPacket packet = CommandPacket::Make(CMD_CONFIG_BEGIN);
    CommandPacket reply;
    return SinglePacket(packet, reply);
}

ChannelResult CommandChannel::ConfigEnd() {
    CommandPacket packet = CommandPacket::Make(CMD_CONFIG_END);
    CommandPacket reply;
    // The pause comes before the packet is sent, not after it.
    Pause(kConfigEndPauseMs);
    return SinglePacket(packet, reply);
}

ChannelResult CommandChannel::LightControl() {
    CommandPacket packet = CommandPacket::Make(CMD_LIGHT_CONTROL);
    CommandPacket reply;
    return SinglePacket(packet, reply);
}

ChannelResult CommandChannel::ReadStatus(std::span<BYTE> status, WORD address) {
    // The reply carries at most 56 bytes after its header.
    if (status.size() > kMaxPayload)
        return CH_FAIL;
    CommandPacket packet = CommandPacket::Make(CMD_READ_STATUS);
    packet.length = static_cast<BYTE>(status.size());
    packet.SetAddress(address);
    CommandPacket reply;
    const ChannelResult result = SinglePacket(packet, reply);
    // A zero-size span still sends the request, with length 0, and copies nothing.
    if (result == CH_OK && !status.empty())
        std::memcpy(status.data(), reply.payload.data(), status.size());
    return result;
}

bool CommandChannel::LinkQuery() {
    // By cable there is no wireless link to ask about, so no packet is sent.
    if (!m_receiverPath.load())
        return true;
    CommandPacket packet = CommandPacket::Make(CMD_LINK_QUERY);
    CommandPacket reply;
    // Reply bytes 8 and 9 are payload[0] and payload[1]; either one at 0xFF counts as linked. A
    // failed exchange or a failure status counts as not linked.
    return SinglePacket(packet, reply) == CH_OK &&
           (reply.payload[0] == kLinkedFlag || reply.payload[1] == kLinkedFlag);
}

// --- Chunked transfers -----------------------------------------------------------------

ChannelResult CommandChannel::TransferChunk(const TransferPlan& plan, const CommandPacket& packet,
                                            CommandPacket& reply) {
    if (plan.send == Send::FastUnlessBusy) {
        // Live colours are worth nothing late: drop the chunk rather than wait.
        if (IsBusy()) {
            TIVREL_DEBUG(QStringLiteral("放弃灯光数据"));
            return CH_OK;
        }
        std::lock_guard lock(m_lightingLock);
        return TransactFast(packet.Bytes(), reply.Bytes());
    }
    // The lock is held for one chunk only, so another thread's command can run between the chunks
    // of a long transfer.
    std::lock_guard lock(plan.guard == Guard::Lighting ? m_lightingLock : m_commandLock);
    return Transact(packet.Bytes(), reply.Bytes());
}

ChannelResult CommandChannel::Transfer(const TransferPlan& plan, std::span<const BYTE> source,
                                       std::span<BYTE> destination, std::size_t total, DWORD base) {
    // One packet serves every chunk: the header is set once, and length, address, payload and
    // checksum are rewritten for each chunk.
    CommandPacket packet = CommandPacket::Make(plan.code);
    std::size_t offset = 0;
    while (offset < total) {
        // Example: 130 bytes go by cable as 56, 56 and 18 at offsets 0, 56 and 112; on the
        // receiver they go as five chunks of 24 and one of 10. A total of 0 sends nothing and
        // returns CH_OK.
        const std::size_t chunk = std::min<std::size_t>(ChunkSize(), total - offset);
        packet.length = static_cast<BYTE>(chunk);
        if (plan.addressing == Addressing::Offset24)
            packet.SetPictureOffset(static_cast<DWORD>(offset));
        else
            packet.SetAddress(base + static_cast<DWORD>(offset));
        if (plan.direction == Direction::Write)
            packet.SetPayload(source.subspan(offset, chunk));
        packet.UpdateChecksum();

        CommandPacket reply;
        const ChannelResult result = TransferChunk(plan, packet, reply);
        if (result != CH_OK)
            return result;
        // A reply whose status is 0xFF or 0xFE stops the transfer; chunks already sent stay on the
        // device.
        if (const ChannelResult status = StatusResult(reply); status != CH_OK)
            return status;
        if (plan.direction == Direction::Read)
            std::memcpy(destination.data() + offset, reply.payload.data(), chunk);
        // Pauses after the first chunk only, and only once that chunk has succeeded.
        if (plan.firstChunkPauseMs > 0 && offset == 0)
            Pause(plan.firstChunkPauseMs);
        offset += chunk;
    }
    return CH_OK;
}

ChannelResult CommandChannel::ReadTransfer(const TransferPlan& plan, std::span<BYTE> data,
                                           std::size_t total, DWORD base) {
    // The span must hold at least total bytes, which keeps the memcpy in Transfer inside it.
    if (data.size() < total)
        return CH_FAIL;
    return Transfer(plan, {}, data, total, base);
}

ChannelResult CommandChannel::WriteTransfer(const TransferPlan& plan, std::span<const BYTE> data,
                                            std::size_t total, DWORD base) {
    if (data.size() < total)
        return CH_FAIL;
    return Transfer(plan, data, {}, total, base);
}

ChannelResult CommandChannel::ReadInfo(std::span<BYTE> info) {
    // Always 34 bytes from address 0, however large the span is.
    return ReadTransfer(kReadInfo, info, kInfoBlockSize, 0);
}

ChannelResult CommandChannel::ReadData(std::span<BYTE> data, WORD address) {
    return ReadTransfer(kReadData, data, data.size(), address);
}

ChannelResult CommandChannel::WriteData(std::span<const BYTE> data, WORD address) {
    return WriteTransfer(kWriteData, data, data.size(), address);
}

ChannelResult CommandChannel::ReadKeys(std::span<BYTE> table) {
    // The length comes from SetBlockLength (512 unless changed), not from the span.
    return ReadTransfer(kReadKeys, table, BlockLength(), 0);
}

ChannelResult CommandChannel::WriteKeyTable(const TransferPlan& plan, std::span<const BYTE> table,
                                            int bank) {
    // Only bank 0 is accepted, so the base below is always 0.
    if (bank != 0)
        return CH_BAD_BANK;
    return WriteTransfer(plan, table, BlockLength(), static_cast<DWORD>(bank) * kKeyBankSize);
}

ChannelResult CommandChannel::WriteKeys(std::span<const BYTE> table, int bank) {
    return WriteKeyTable(kWriteKeys, table, bank);
}

ChannelResult CommandChannel::WriteSecondKeys(std::span<const BYTE> table, int bank) {
    return WriteKeyTable(kWriteSecondKeys, table, bank);
}

ChannelResult CommandChannel::ReadKeyMap(std::span<BYTE> map) {
    // A third of the block length, rounded down: 512 gives 170 bytes.
    return ReadTransfer(kReadKeyMap, map, BlockLength() / 3u, 0);
}

ChannelResult CommandChannel::ReadColors(std::span<BYTE> colors, DWORD bank, DWORD bankSize) {
    // The base is bank times bankSize; e.g. bank 2 of 0x300 bytes starts at 0x600.
    return ReadTransfer(kReadColors, colors, colors.size(), bank * bankSize);
}

ChannelResult CommandChannel::WriteColors(std::span<const BYTE> colors, DWORD bank,
                                          DWORD bankSize) {
    return WriteTransfer(kWriteColors, colors, colors.size(), bank * bankSize);
}

ChannelResult CommandChannel::StreamColors(std::span<const BYTE> colors) {
    // Chunks can be dropped while the channel is busy, so CH_OK does not mean that every byte
    // reached the device.
    return WriteTransfer(kStreamColors, colors, colors.size(), 0);
}

ChannelResult CommandChannel::WriteMacros(std::span<const BYTE> image) {
    return WriteTransfer(kWriteMacros, image, image.size(), 0);
}

ChannelResult CommandChannel::WriteFireKeys(std::span<const BYTE> image) {
    return WriteTransfer(kWriteFireKeys, image, image.size(), 0);
}

ChannelResult CommandChannel::WritePicture(std::span<const BYTE> picture) {
    return WriteTransfer(kWritePicture, picture, picture.size(), 0);
}

} // namespace tivrel
