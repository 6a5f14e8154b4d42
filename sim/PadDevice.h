// The mouse pad as one USB device, by cable only: interface 1 carries the event
// and command collections at the positions the catalogue's pad rows name.
#pragma once

#include "PacketDevice.h"

namespace tivrel::sim {

class PadModel;

class PadDevice : public PacketDevice {
public:
    static constexpr int kConfigInterface = 1;

    explicit PadDevice(PadModel& model);

    UsbIdentity identity() const override;
    std::vector<HidInterfaceInfo> interfaces() const override;
    void onAttach(SimPort& port) override;
    void onDetach() override;

    // Sends a device event code on the consumer collection (report 3).
    bool sendEvent(std::uint16_t code);

protected:
    // A device that carries the pad's firmware on another interface (the headset).
    PadDevice(PadModel& model, int commandInterface);
    Packet answer(const Packet& request) override;

private:
    PadModel& m_model;
};

} // namespace tivrel::sim
