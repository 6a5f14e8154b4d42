/*
 * Builds a test rig that drives the command channel against the simulator. BoardFirmware keeps one
 * flat memory per command and answers each request packet. BoardDevice shows that firmware as a
 * cable or receiver USB device, and BoardModel plugs either one under the simulator's "board"
 * name. ChannelRig starts the simulator in a temporary folder and plugs a model. It parses every
 * logged request into a CommandPacket, opens the channel's interface found by enumeration, and
 * records the channel's pauses instead of sleeping. Open must run before the request, log or pause
 * accessors mean anything.
 */
#pragma once

// Test rig for the command channel: the device simulator with the mouse and a
// small "board" model that answers every command of the protocol (the mouse
// knows only its own), a log of the request packets the device received, and a
// channel opened on the chosen path with its pauses counted instead of slept.

#include "device/CommandChannel.h"
#include "sim/PacketDevice.h"
#include "sim/ReportDescriptors.h"
#include "sim/Simulator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tivrel::channeltest {

namespace simproto = tivrel::sim;

// --- The board: one flat memory per command, shared by its cable and receiver views --------

class BoardFirmware {
public:
    // Execute resizes every data region to this size on first use, so reading an address that was
    // never written returns zeros rather than failing.
    static constexpr std::size_t kMemorySize = 0x20000; // 24-bit picture offsets reach past 64 KiB

    // Ascending fill makes reads recognisable: a 6-byte status read returns 50 51 52 53 54 55, and
    // info byte i is 0xC0 + i.
    BoardFirmware() {
        for (std::size_t i = 0; i < info.size(); ++i)
            info[i] = static_cast<std::uint8_t>(0xC0 + i);
        for (std::size_t i = 0; i < status.size(); ++i)
            status[i] = static_cast<std::uint8_t>(0x50 + i);
    }

    // The reply starts as a copy of the request header, so the command byte is echoed back. The
    // checks run in a fixed order: receiver marker, then checksum, then link, and only then
    // Execute. The lock is held throughout because the simulator thread calls this while tests
    // read regions and counters through Board().
    simproto::Packet Answer(const simproto::Packet& request, bool receiver) {
        std::lock_guard lock(mutex);
        simproto::Packet reply;
        reply.header = request.header;
        reply.header.reportId = simproto::kReportCommand;
        reply.header.status = simproto::kStatusOk;
        const std::uint8_t code = request.header.command;
        // The receiver forwards only what carries its marker.
        const bool marked = request.byteAt(simproto::kMarkerOffset) == simproto::kReceiverMarker;
        // A receiver request without the marker fails before its checksum is even looked at.
        if (receiver && !marked) {
            reply.header.status = simproto::kStatusFailed;
        } else if (simproto::packetChecksum(request, receiver && marked) !=
                   request.storedChecksum()) {
            reply.header.status = simproto::kStatusFailed;
        } else if (receiver && !linked && code != CMD_LINK_QUERY) {
            reply = simproto::Packet{};
            reply.header.reportId = simproto::kReportCommand;
            reply.header.command = simproto::kNotLinked;
        } else {
            reply.header.status = Execute(request, receiver, reply);
        }
        return reply;
    }

    // Reads share the region of their write code, so a read returns what the matching write
    // stored. operator[] creates an empty vector on first use, and Execute sizes it.
    std::vector<std::uint8_t>& Region(std::uint8_t code) { return regions[RegionOf(code)]; }

    std::mutex mutex;
    // Tests may change these fields, but only while holding mutex, since Answer runs on the
    // simulator thread.
    bool linked = true;
    unsigned lightControls = 0;
    std::array<std::uint8_t, 34> info{};
    std::array<std::uint8_t, 16> status{};
    std::map<std::uint8_t, std::vector<std::uint8_t>> regions;

private:
    // Reads and writes of one table share a region.
    static std::uint8_t RegionOf(std::uint8_t code) {
        switch (code) {
        case CMD_READ_DATA:
            return CMD_WRITE_DATA;
        case CMD_READ_KEYS:
            return CMD_WRITE_KEYS;
        case CMD_READ_COLORS:
            return CMD_WRITE_COLORS;
        default:
            return code;
        }
    }

    // Commands with fixed behaviour are handled in the switch. Every other code, including any the
    // switch does not know, becomes a memory transfer on its own region. Only the four read codes
    // copy memory into the reply; all other codes write the payload into memory.
    std::uint8_t Execute(const simproto::Packet& request, bool receiver, simproto::Packet& reply) {
        const std::uint8_t code = request.header.command;
        const std::size_t length = request.header.length;
        switch (code) {
        case CMD_CONFIG_BEGIN:
        case CMD_CONFIG_END:
            return simproto::kStatusOk;
        case CMD_LIGHT_CONTROL:
            ++lightControls;
            return simproto::kStatusOk;
        case CMD_LINK_QUERY:
            reply.payload[0] = linked ? 0xFF : 0x00;
            return simproto::kStatusOk;
        case CMD_READ_STATUS:
            // Requests longer than the 16 status bytes fail; a length of 6 copies bytes 0x50 to
            // 0x55.
            if (length > status.size())
                return simproto::kStatusFailed;
            std::copy_n(status.begin(), length, reply.payload.begin());
            return simproto::kStatusOk;
        case CMD_READ_INFO:
            return Move(request, receiver, info.data(), info.size(), &reply);
        default:
            break;
        }
        const bool read = code == CMD_READ_DATA || code == CMD_READ_KEYS ||
                          code == CMD_READ_COLORS || code == CMD_READ_KEY_MAP;
        auto& memory = Region(code);
        // Resizing to the same size leaves the contents alone, so only the first call on a region
        // allocates.
        memory.resize(kMemorySize);
        return Move(request, receiver, memory.data(), memory.size(), read ? &reply : nullptr);
    }

    // Copies a chunk between the memory and the packet; reply set = a read.
    static std::uint8_t Move(const simproto::Packet& request, bool receiver, std::uint8_t* memory,
                             std::size_t size, simproto::Packet* reply) {
        // The checks are written so that nothing can overflow: address is tested against size
        // before size - address is computed. For example, with size 0x20000, address 0x1FFF0 and
        // length 32, the room left is 16, so the request fails.
        const std::size_t length = request.header.length;
        std::size_t address = request.address();
        // For pictures the header's status byte supplies bits 16 to 23: status 0x01 with address
        // 0x1138 gives 0x11138.
        if (request.header.command == CMD_WRITE_PICTURE)
            address |= static_cast<std::size_t>(request.header.status) << 16;
        const std::size_t limit =
            receiver ? simproto::kReceiverPayloadMax : simproto::kCablePayloadMax;
        if (length == 0 || length > limit || address > size || length > size - address)
            return simproto::kStatusFailed;
        // A non-null reply selects the direction: memory to packet for reads, packet to memory for
        // writes.
        if (reply)
            std::copy_n(memory + address, length, reply->payload.begin());
        else
            std::copy_n(request.payload.begin(), length, memory + address);
        return simproto::kStatusOk;
    }
};

// The cable and receiver devices share one BoardFirmware, so data written over one path can be
// read back over the other. Only receiver_ differs between them: it chooses the identity strings
// and is passed on to Answer.
class BoardDevice : public simproto::PacketDevice {
public:
    BoardDevice(simproto::ExchangeSettings& settings, BoardFirmware& firmware, bool receiver)
        : PacketDevice(settings, 1), firmware_(firmware), receiver_(receiver) {}

    simproto::UsbIdentity identity() const override {
        simproto::UsbIdentity identity;
        identity.vendorId = 0x320F;
        identity.productId = receiver_ ? 0x7E02 : 0x7E01;
        identity.release = 0x0100;
        identity.manufacturer = "KAVRO";
        identity.product = receiver_ ? "Test board receiver" : "Test board";
        return identity;
    }
    std::vector<simproto::HidInterfaceInfo> interfaces() const override {
        // A single HID interface, number 1, carrying the configuration report descriptor.
        simproto::HidInterfaceInfo config;
        config.number = 1;
        config.reportDescriptor = simproto::configInterfaceDescriptor();
        return {config};
    }

protected:
    simproto::Packet answer(const simproto::Packet& request) override {
        return firmware_.Answer(request, receiver_);
    }

private:
    BoardFirmware& firmware_;
    bool receiver_;
};

// Only "cable" and "receiver" give a device; any other path yields nullptr. The model takes no
// simulator commands of its own, so every command is declined with nullopt.
class BoardModel : public simproto::SimModel {
public:
    std::string name() const override { return "board"; }
    std::vector<std::string> paths() const override { return {"cable", "receiver"}; }
    std::unique_ptr<simproto::SimDevice> makeDevice(const std::string& path) override {
        if (path != "cable" && path != "receiver")
            return nullptr;
        return std::make_unique<BoardDevice>(exchange(), firmware, path == "receiver");
    }
    std::optional<std::string> command(const std::string&,
                                       const std::vector<std::string>&) override {
        return std::nullopt;
    }
    std::vector<std::string> commandHelp() const override { return {}; }

    BoardFirmware firmware;
};

// --- The rig ------------------------------------------------------------------------------

enum class Path { Cable, Receiver };

inline const char* PathName(Path path) {
    return path == Path::Receiver ? "receiver" : "cable";
}

// node holds the first word of the log line, the hidraw name of the node that handled the request.
struct LoggedRequest {
    CommandPacket packet;
    std::string node;
};

class ChannelRig {
public:
    // The raw pointer stays valid only while sim_ owns the model.
    ChannelRig() {
        auto board = std::make_unique<BoardModel>();
        board_ = board.get();
        sim_.addModel(std::move(board));
    }
    // Interfaces are closed before the simulator stops so no read is left waiting on a vanished
    // node. The device root is cleared so later HidDevice enumeration no longer looks in this
    // rig's temporary folder.
    ~ChannelRig() {
        channel.SetOpen(false);
        channel.CableInterface().Close();
        channel.ReceiverInterface().Close();
        sim_.stop();
        HidDevice::SetDeviceRoot(QString());
    }

    // Plugs `model` on `path`, opens the channel's interface of that path and selects it.
    void Open(const std::string& model, Path path) {
        // These are fatal assertions inside a void helper, so a failure returns from Open only;
        // the calling test goes on. The log sink and device root are set before plugging, so the
        // very first request is recorded and enumeration looks under the temporary folder.
        ASSERT_TRUE(dir_.isValid());
        std::string error;
        ASSERT_TRUE(sim_.start(dir_.path().toStdString(), &error)) << error;
        sim_.setLogSink([this](const std::string& line) { Record(line); });
        HidDevice::SetDeviceRoot(dir_.path());
        ASSERT_EQ(Command("plug " + model + " " + PathName(path)), "ok");
        ASSERT_EQ(Command("log " + model + " on"), "ok");
        model_ = model;

        Attach(channel, path);
        // Pauses are recorded and not slept. ConfigEnd's 10 ms and the picture's 500 ms therefore
        // show up in Pauses() without slowing the test.
        channel.SetSleepFunction([this](DWORD ms) {
            std::lock_guard lock(mutex_);
            pauses_.push_back(ms);
        });
    }

    // Opens the plugged device's command collection in `target` on `path` and selects it.
    void Attach(CommandChannel& target, Path path) {
        // When several enumerated paths carry the marker, the last one wins.
        HidDevice probe;
        ASSERT_TRUE(probe.Enumerate());
        QString commandPath;
        for (const QString& candidate : probe.Paths()) {
            if (candidate.contains(QStringLiteral("&mi_01&col04")))
                commandPath = candidate;
        }
        ASSERT_FALSE(commandPath.isEmpty()) << probe.Paths().join(' ').toStdString();
        HidDevice& device =
            path == Path::Receiver ? target.ReceiverInterface() : target.CableInterface();
        {
            // Opening under the channel's transfer lock keeps the swap of the device from
            // overlapping an exchange on another thread.
            std::lock_guard transfer(target.TransferLock());
            ASSERT_TRUE(device.Open(commandPath, true, true, true, false))
                << device.LastError().toStdString();
        }
        target.SetOpen(true);
        // Kind 2 selects the receiver path; 1 selects the cable.
        target.SelectInterface(path == Path::Receiver ? 2 : 1);
    }

    std::string Command(const std::string& line) { return sim_.command(line); }
    BoardFirmware& Board() { return board_->firmware; }

    // Requests the device has handled so far (the simulator's thread is caught up first).
    std::vector<CommandPacket> Requests() {
        // The reply to "list" is ignored; the round trip only makes sure the simulator thread has
        // logged every request handled so far.
        sim_.command("list");
        std::lock_guard lock(mutex_);
        std::vector<CommandPacket> packets;
        for (const auto& logged : log_)
            packets.push_back(logged.packet);
        return packets;
    }
    std::vector<CommandPacket> RequestsOf(BYTE code) {
        auto packets = Requests();
        std::erase_if(packets, [code](const CommandPacket& p) { return p.command != code; });
        return packets;
    }
    // The sync comes first so that log lines of earlier requests cannot arrive after the clear.
    void ClearLog() {
        sim_.command("list");
        std::lock_guard lock(mutex_);
        log_.clear();
    }
    std::vector<DWORD> Pauses() {
        std::lock_guard lock(mutex_);
        return pauses_;
    }

    CommandChannel channel;

private:
    // Runs on the simulator's log thread. Lines with fewer than two spaces are ignored, and an odd
    // trailing hex digit is dropped. For example, "hidraw0 04010001... -" gives node "hidraw0" and
    // bytes 04 01 00 01 and so on. The reply field is not parsed.
    void Record(const std::string& line) {
        // "hidrawN <request hex> <reply hex or ->"
        const auto first = line.find(' ');
        const auto second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            return;
        const std::string hex = line.substr(first + 1, second - first - 1);
        std::vector<BYTE> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        std::lock_guard lock(mutex_);
        log_.push_back(LoggedRequest{CommandPacket::FromBytes(bytes), line.substr(0, first)});
    }

    QTemporaryDir dir_;
    simproto::Simulator sim_;
    BoardModel* board_ = nullptr;
    std::string model_;
    std::mutex mutex_;
    std::vector<LoggedRequest> log_;
    std::vector<DWORD> pauses_;
};

// Chunk lengths and addresses of logged packets, for compact expectations.
struct Chunk {
    int length;
    int address;
    bool operator==(const Chunk&) const = default;
};

// Only the two low address bytes are combined; the picture's third offset byte, carried in status,
// is left out. For example, low 0x98 and high 0 give 152.
inline std::vector<Chunk> ChunksOf(const std::vector<CommandPacket>& packets) {
    std::vector<Chunk> chunks;
    for (const auto& p : packets)
        chunks.push_back(Chunk{p.length, p.addressLow | (p.addressHigh << 8)});
    return chunks;
}

// gtest uses this in failure messages; a chunk prints as "24@152".
inline void PrintTo(const Chunk& chunk, std::ostream* os) {
    *os << chunk.length << "@" << chunk.address;
}

} // namespace tivrel::channeltest
