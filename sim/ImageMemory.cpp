#include "ImageMemory.h"

#include "CommandWords.h"
#include "PacketDevice.h"
#include "SimProtocol.h"

#include <algorithm>

namespace tivrel::sim {

std::uint8_t ImageMemory::write(std::size_t address, std::span<const std::uint8_t> chunk) {
    // Images are streamed into flash from offset 0 on; a gap or a jump back
    // other than a restart at 0 is refused.
    if (address == 0) {
        written = 0;
    } else if (address != written) {
        return kStatusFailed;
    }
    std::copy(chunk.begin(), chunk.end(), bytes.begin() + static_cast<long>(address));
    written = address + chunk.size();
    dirty = true;
    return kStatusOk;
}

bool ImageMemory::commit(std::optional<unsigned> requiredLists) {
    if (!dirty)
        return true;
    check = checkMemoryImage(bytes, written, requiredLists);
    dirty = false;
    return check.ok;
}

std::string imageReply(const ImageMemory& image, const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "check") {
        if (image.written == 0)
            return errorReply("nothing written");
        if (image.dirty)
            return errorReply("not committed with CMD_CONFIG_END");
        return image.check.ok ? std::string("ok") : errorReply(image.check.why);
    }
    if (!args.empty())
        return errorReply("expected nothing or \"check\"");
    if (image.written == 0)
        return "none";
    return toHex(std::span<const std::uint8_t>(image.bytes.data(), image.written));
}

} // namespace tivrel::sim
