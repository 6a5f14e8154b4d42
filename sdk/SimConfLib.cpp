// libosConfLib-sim.so: the audio library of the simulated headset. Its devices and
// properties live in tivrel-devsim; every call is one line on the simulator's
// control socket (ROOT/control), answered by one line.

#include "ConfLibText.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// g_mutex guards g_root and g_devices, and serialises the conversations with the simulator.
std::mutex g_mutex;
// Set by OsConfSimSetRoot; while empty, Root falls back to the environment.
std::string g_root;
std::vector<OsConfDevice> g_devices[2];

// An empty answer, with neither a set root nor TIVREL_DEVICE_ROOT, makes every Ask fail.
std::string Root() {
    if (!g_root.empty())
        return g_root;
    const char* root = std::getenv("TIVREL_DEVICE_ROOT");
    return root ? root : "";
}

// send may send only part of the text, so this loops over the rest. EINTR is retried, and 0 or an
// error fails. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
bool SendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The simulator's answer to one command; nullopt when it cannot be reached or
// answers with an error.
std::optional<std::string> Ask(const std::string& command) {
    // The path must be shorter than sun_path so that it fits whole with its terminating zero
    // instead of being cut.
    const std::string path = Root() + "/control";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (Root().empty() || path.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    // Each command opens its own connection, which is closed at the end.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    // The two-second receive timeout makes a stalled simulator end the read as a failure instead
    // of blocking the caller, who holds g_mutex. The setsockopt result is not checked.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::optional<std::string> answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        SendAll(fd, command + "\n")) {
        std::string line;
        char c = 0;
        for (;;) {
            const ssize_t n = ::recv(fd, &c, 1, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == '\n')
                break;
            line.push_back(c);
        }
        // An answer counts only if it ended with '\n'. A timeout or a connection closed mid-line
        // gives nullopt, as does a line starting with "error".
        if (c == '\n' && line.rfind("error", 0) != 0)
            answer = line;
    }
    ::close(fd);
    return answer;
}

// "1:1,12:1" (type:state pairs) or "-".
std::vector<OsConfDevice> ParseDevices(const std::string& list, int32_t flow) {
    // A device's id is its position in the list, not its type, and malformed pairs are skipped
    // without taking an index. For example, "1:1,12:1" gives ids 0 and 1 with types 1 and 12; "-"
    // gives no devices.
    std::vector<OsConfDevice> devices;
    std::istringstream in(list);
    std::string pair;
    while (std::getline(in, pair, ',')) {
        int type = 0;
        int state = 0;
        if (std::sscanf(pair.c_str(), "%d:%d", &type, &state) == 2)
            devices.push_back({static_cast<int32_t>(devices.size()), type, flow, state});
    }
    return devices;
}

// For example, recording device 0 becomes "1:0".
std::string DeviceWord(const OsConfDevice& device) {
    return std::to_string(device.flow) + ":" + std::to_string(device.id);
}

// Scalar volumes are sent as %g text (0.5 becomes "0.5"); other values are sent as a decimal
// int32.
std::string ValueText(const std::string& name, const void* value) {
    if (osconf::IsScalarProperty(name)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(osconf::FloatAt(value)));
        return text;
    }
    return std::to_string(osconf::IntAt(value));
}

// The surround property's second argument is a record of three values.
std::string SecondText(const std::string& name, const void* second) {
    // For the surround property, three int32s are read at byte offsets 0, 4 and 8 and joined as
    // "a,b,c"; any other property sends one int32.
    if (name != "VirtualSurroundEffectControl")
        return std::to_string(osconf::IntAt(second));
    const auto* bytes = static_cast<const unsigned char*>(second);
    return std::to_string(osconf::IntAt(bytes)) + "," + std::to_string(osconf::IntAt(bytes + 4)) +
           "," + std::to_string(osconf::IntAt(bytes + 8));
}

// Rejects empty names and any character outside '!'..'~', so a name cannot add words or lines to
// the one-line command.
bool Word(const std::string& name) {
    if (name.empty())
        return false;
    for (const char c : name) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

} // namespace

extern "C" {

// A null root clears the set root, which brings TIVREL_DEVICE_ROOT back into use.
__attribute__((visibility("default"))) void OsConfSimSetRoot(const char* root) {
    const std::lock_guard lock(g_mutex);
    g_root = root ? root : "";
}

// Fails when the simulator cannot be reached or answers with an error.
__attribute__((visibility("default"))) int32_t ConfLibInit(void) {
    const std::lock_guard lock(g_mutex);
    return Ask("audio headset init") ? 0 : -1;
}

__attribute__((visibility("default"))) int32_t ConfLibUnInit(void) {
    return 0;
}

// The lists are cleared first, so a failed request leaves both empty. The answer holds two words:
// the playback list, then the recording list.
__attribute__((visibility("default"))) int32_t CreateDeviceList(void) {
    const std::lock_guard lock(g_mutex);
    g_devices[0].clear();
    g_devices[1].clear();
    const auto answer = Ask("audio headset devices");
    if (!answer)
        return -1;
    std::istringstream in(*answer);
    std::string playback;
    std::string recording;
    in >> playback >> recording;
    g_devices[0] = ParseDevices(playback, OSCONF_FLOW_PLAYBACK);
    g_devices[1] = ParseDevices(recording, OSCONF_FLOW_RECORDING);
    return 0;
}

__attribute__((visibility("default"))) int32_t GetDeviceCount(int32_t flow, int32_t* count) {
    if (!count || flow < 0 || flow > 1)
        return -1;
    const std::lock_guard lock(g_mutex);
    *count = static_cast<int32_t>(g_devices[flow].size());
    return 0;
}

// Unlike the ALSA library, the state is not refreshed here; it is whatever the simulator reported
// at the last CreateDeviceList.
__attribute__((visibility("default"))) int32_t GetDeviceById(int32_t flow, int32_t index,
                                                             OsConfDevice* device) {
    if (!device || flow < 0 || flow > 1)
        return -1;
    const std::lock_guard lock(g_mutex);
    const auto& list = g_devices[flow];
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return -1;
    *device = list[static_cast<std::size_t>(index)];
    return 0;
}

__attribute__((visibility("default"))) int32_t PropertyControl(OsConfDevice device,
                                                               const OsConfChar* name, void** value,
                                                               void** second, int32_t direction) {
    const std::string property = osconf::NameText(name);
    if (!Word(property) || !value || !*value)
        return -1;
    const std::lock_guard lock(g_mutex);
    if (direction == OSCONF_READ) {
        // For example, reading VolumeControl of playback device 0 sends "audio headset read 0:0
        // VolumeControl"; the answer is copied into *value, cut to 1023 bytes.
        const auto answer = Ask("audio headset read " + DeviceWord(device) + " " + property);
        if (!answer)
            return -1;
        osconf::PutText(*value, *answer);
        return 0;
    }
    if (direction != OSCONF_WRITE)
        return -1;
    // For example, a write of 0.5 to recording device 0 sends "audio headset write 1:0
    // VolumeScalarControl 0.5".
    std::string command = "audio headset write " + DeviceWord(device) + " " + property + " " +
                          ValueText(property, *value);
    // The second argument is appended only when both the pointer and what it points to are
    // non-null.
    if (second && *second)
        command += " " + SecondText(property, *second);
    return Ask(command) ? 0 : -1;
}

// The callback is accepted and dropped; the simulator's events never reach it.
__attribute__((visibility("default"))) int32_t RegisterCallbackFunction(OsConfCallback, void*) {
    return 0;
}

__attribute__((visibility("default"))) int32_t ShowAsioPanel(void) {
    return -1;
}

#ifndef OSCONF_SIM_WITHOUT_TEST_SOUND
// When OSCONF_SIM_WITHOUT_TEST_SOUND is defined this entry point is not built, and the library
// then lacks PlayTestSound.
__attribute__((visibility("default"))) int32_t PlayTestSound(OsConfDevice) {
    return 0;
}
#endif

// Stopping and closing report success without doing anything.
__attribute__((visibility("default"))) int32_t StopTestSound(OsConfDevice) {
    return 0;
}

__attribute__((visibility("default"))) int32_t CloseTestSound(void) {
    return 0;
}

} // extern "C"
