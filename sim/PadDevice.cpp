#include "PadDevice.h"

#include "PadModel.h"
#include "ReportDescriptors.h"

namespace tivrel::sim {

PadDevice::PadDevice(PadModel& model) : PadDevice(model, kConfigInterface) {}

PadDevice::PadDevice(PadModel& model, int commandInterface)
    : PacketDevice(model.exchange(), commandInterface), m_model(model) {}

UsbIdentity PadDevice::identity() const {
    UsbIdentity identity;
    identity.vendorId = pad::kVendorId;
    identity.productId = pad::kProductId;
    identity.release = pad::kRelease;
    identity.manufacturer = pad::kManufacturer;
    identity.product = pad::kProduct;
    return identity;
}

std::vector<HidInterfaceInfo> PadDevice::interfaces() const {
    HidInterfaceInfo config;
    config.number = kConfigInterface;
    config.reportDescriptor = configInterfaceDescriptor();
    return {config};
}

void PadDevice::onAttach(SimPort& port) {
    PacketDevice::onAttach(port);
    m_model.attach(this);
}

void PadDevice::onDetach() {
    m_model.detach(this);
    PacketDevice::onDetach();
}

bool PadDevice::sendEvent(std::uint16_t code) {
    return sendInput(kConfigInterface, {kReportConsumer, static_cast<std::uint8_t>(code & 0xFF),
                                        static_cast<std::uint8_t>(code >> 8)});
}

Packet PadDevice::answer(const Packet& request) {
    return m_model.firmware().answer(request);
}

} // namespace tivrel::sim
