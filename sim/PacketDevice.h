// Base of every device that speaks the 64-byte command protocol on one
// interface: it filters the command reports, applies the model's faults and
// latency, logs the exchange and sends the reply.
#pragma once

#include "SimModel.h"
#include "SimProtocol.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tivrel::sim {

class PacketDevice : public SimDevice {
public:
    PacketDevice(ExchangeSettings& settings, int commandInterface);

    void onAttach(SimPort& port) override;
    void onDetach() override;
    void onOutputReport(int interfaceNumber, std::span<const std::uint8_t> report) override;

    // Sends an input report on an interface now (nothing while detached).
    bool sendInput(int interfaceNumber, std::vector<std::uint8_t> report);

protected:
    virtual Packet answer(const Packet& request) = 0;
    // Sees every command request with what went back (nullopt: no reply), faults included.
    virtual void exchanged(const Packet& request, const std::optional<Packet>& reply) {
        (void)request;
        (void)reply;
    }
    SimPort* port() const { return m_port; }

private:
    void log(const std::vector<std::uint8_t>& request, const std::optional<Packet>& reply) const;

    ExchangeSettings& m_settings;
    int m_commandInterface;
    SimPort* m_port = nullptr;
};

// Hex digits of bytes, lower case, no separators.
std::string toHex(std::span<const std::uint8_t> bytes);

} // namespace tivrel::sim
