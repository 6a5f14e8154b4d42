#include "KeyboardDevice.h"

#include "KeyboardModel.h"
#include "ReportDescriptors.h"

namespace tivrel::sim {

KeyboardDevice::KeyboardDevice(KeyboardModel& model, LinkPath path, bool withIds)
    : PacketDevice(model.exchange(), kConfigInterface), m_model(model), m_path(path),
      m_withIds(withIds) {}

UsbIdentity KeyboardDevice::identity() const {
    UsbIdentity identity;
    identity.manufacturer = keyboard::kManufacturer;
    if (m_path == LinkPath::Cable) {
        identity.productId = keyboard::kCableProductId;
        identity.release = keyboard::kCableRelease;
        identity.product = keyboard::kCableProduct;
    } else {
        identity.productId = keyboard::kReceiverProductId;
        identity.release = keyboard::kReceiverRelease;
        identity.product = keyboard::kReceiverProduct;
    }
    identity.vendorId = keyboard::kVendorId;
    if (!m_withIds) {
        identity.vendorId = 0;
        identity.productId = 0;
    }
    return identity;
}

std::vector<HidInterfaceInfo> KeyboardDevice::interfaces() const {
    HidInterfaceInfo boot;
    boot.number = kBootInterface;
    boot.subClass = 1;
    boot.protocol = 1;
    boot.reportDescriptor = bootKeyboardDescriptor();
    HidInterfaceInfo config;
    config.number = kConfigInterface;
    config.reportDescriptor = keyboardConfigDescriptor();
    return {boot, config};
}

void KeyboardDevice::onAttach(SimPort& port) {
    PacketDevice::onAttach(port);
    m_model.attach(m_path, this);
}

void KeyboardDevice::onDetach() {
    m_model.detach(m_path, this);
    PacketDevice::onDetach();
}

bool KeyboardDevice::sendEvent(std::uint16_t code) {
    return sendInput(kConfigInterface, {kReportConsumer, static_cast<std::uint8_t>(code & 0xFF),
                                        static_cast<std::uint8_t>(code >> 8)});
}

Packet KeyboardDevice::answer(const Packet& request) {
    return m_model.firmware().answer(request, m_path);
}

void KeyboardDevice::exchanged(const Packet& request, const std::optional<Packet>& reply) {
    if (request.header.command != command::StreamColors)
        return;
    const bool accepted = reply && reply->header.command == command::StreamColors &&
                          reply->header.status == kStatusOk;
    m_model.stream().chunk(request.address(), request.header.length,
                           3 * m_model.firmware().keyCount(), accepted,
                           StreamRecorder::Clock::now());
}

} // namespace tivrel::sim
