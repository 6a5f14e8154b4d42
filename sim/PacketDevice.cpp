#include "PacketDevice.h"

#include <chrono>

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
    : m_settings(settings), m_commandInterface(commandInterface) {}

void PacketDevice::onAttach(SimPort& port) {
    m_port = &port;
}

void PacketDevice::onDetach() {
    m_port = nullptr;
}

bool PacketDevice::sendInput(int interfaceNumber, std::vector<std::uint8_t> report) {
    if (!m_port)
        return false;
    m_port->sendInput(interfaceNumber, std::move(report));
    return true;
}

void PacketDevice::onOutputReport(int interfaceNumber, std::span<const std::uint8_t> report) {
    const std::vector<std::uint8_t> request(report.begin(), report.end());
    ExchangeCounts& counts = m_settings.counts;
    ++counts.reports;
    // Only whole command reports reach the command firmware; anything else is
    // dropped as the USB stack of the device would.
    if (!m_port || interfaceNumber != m_commandInterface || report.size() != kPacketSize ||
        report[0] != kReportCommand) {
        log(request, std::nullopt);
        return;
    }
    ++counts.packets;
    const Packet packet = Packet::fromBytes(report);
    const FaultAction fault = m_settings.faults.next();
    const auto latency = m_settings.faults.latency();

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
        m_port->sendInput(m_commandInterface, {bytes.begin(), bytes.end()}, latency);
        ++counts.replies;
    }
    if (reply) {
        sealPacket(*reply);
        const auto bytes = reply->toBytes();
        const auto arrived = std::chrono::steady_clock::now();
        ExchangeCounts* held = &counts; // the model outlives every timer of the loop
        m_port->sendInput(m_commandInterface, {bytes.begin(), bytes.end()}, latency,
                          [held, arrived] {
                              held->held += std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - arrived);
                          });
        ++counts.replies;
        ++counts.answered;
        counts.delayMs += static_cast<std::uint64_t>(latency.count());
    }
    exchanged(packet, reply);
    log(request, reply);
    if (fault.unplugAfter)
        m_port->unplugLater(latency);
}

void PacketDevice::log(const std::vector<std::uint8_t>& request,
                       const std::optional<Packet>& reply) const {
    if (!m_settings.logging || !m_settings.logSink || !m_port)
        return;
    std::string line = m_port->nodeName(m_commandInterface) + " " + toHex(request) + " ";
    if (reply) {
        const auto bytes = reply->toBytes();
        line += toHex(bytes);
    } else {
        line += "-";
    }
    m_settings.logSink(line);
}

} // namespace tivrel::sim
