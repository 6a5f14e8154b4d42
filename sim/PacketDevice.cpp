#include "PacketDevice.h"

namespace tivrel::sim {

namespace {

// A command byte that belongs to another exchange (never the receiver's 0xAA).
std::uint8_t otherCommand(std::uint8_t code) {
    return code == command::ReadStatus ? command::ReadInfo : command::ReadStatus;
}

} // namespace

std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

PacketDevice::PacketDevice(ExchangeSettings& settings, int commandInterface)
    : settings_(settings), commandInterface_(commandInterface) {}

void PacketDevice::onAttach(SimPort& port) {
    port_ = &port;
}

void PacketDevice::onDetach() {
    port_ = nullptr;
}

bool PacketDevice::sendInput(int interfaceNumber, std::vector<std::uint8_t> report) {
    if (!port_)
        return false;
    port_->sendInput(interfaceNumber, std::move(report));
    return true;
}

void PacketDevice::onOutputReport(int interfaceNumber, std::span<const std::uint8_t> report) {
    const std::vector<std::uint8_t> request(report.begin(), report.end());
    // Only whole command reports reach the command firmware; anything else is
    // dropped as the USB stack of the device would.
    if (!port_ || interfaceNumber != commandInterface_ || report.size() != kPacketSize ||
        report[0] != kReportCommand) {
        log(request, std::nullopt);
        return;
    }
    const Packet packet = Packet::fromBytes(report);
    const FaultAction fault = settings_.faults.next();
    const auto latency = settings_.faults.latency();

    std::optional<Packet> reply;
    if (fault.status != 0) {
        reply = packet;
        reply->payload.fill(0);
        reply->header.status = fault.status;
    } else if (!fault.noReply) {
        reply = answer(packet);
    }
    if (reply && fault.wrongCommand)
        reply->header.command = otherCommand(packet.header.command);
    if (reply && fault.staleFirst) {
        Packet stale = *reply;
        stale.header.command = otherCommand(packet.header.command);
        stale.payload.fill(0);
        sealPacket(stale);
        log(request, stale);
        const auto bytes = stale.toBytes();
        port_->sendInput(commandInterface_, {bytes.begin(), bytes.end()}, latency);
    }
    if (reply) {
        sealPacket(*reply);
        const auto bytes = reply->toBytes();
        port_->sendInput(commandInterface_, {bytes.begin(), bytes.end()}, latency);
    }
    log(request, reply);
    if (fault.unplugAfter)
        port_->unplugLater(latency);
}

void PacketDevice::log(const std::vector<std::uint8_t>& request,
                       const std::optional<Packet>& reply) const {
    if (!settings_.logging || !settings_.logSink || !port_)
        return;
    std::string line = port_->nodeName(commandInterface_) + " " + toHex(request) + " ";
    if (reply) {
        const auto bytes = reply->toBytes();
        line += toHex(bytes);
    } else {
        line += "-";
    }
    settings_.logSink(line);
}

} // namespace tivrel::sim
