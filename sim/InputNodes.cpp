#include "InputNodes.h"

#include "CommandWords.h"

#include <linux/input.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace tivrel::sim {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxEventNodes = 32;
constexpr int kEventMajor = 13; // the kernel's input major; event nodes from minor 64
constexpr int kEventMinorBase = 64;
constexpr unsigned kLastKeyboardKey = 255;

struct ButtonName {
    const char* name;
    unsigned code;
};
constexpr ButtonName kButtons[] = {
    {"left", BTN_LEFT}, {"right", BTN_RIGHT},   {"middle", BTN_MIDDLE},
    {"back", BTN_SIDE}, {"forward", BTN_EXTRA},
};

// A capability bitmap as sysfs prints it: the kernel's long words, most
// significant first, leading zero words left out.
std::string bitmapText(std::initializer_list<std::pair<unsigned, unsigned>> ranges) {
    constexpr unsigned kWordBits = sizeof(unsigned long) * CHAR_BIT;
    std::vector<unsigned long> words;
    for (const auto& [first, last] : ranges) {
        for (unsigned bit = first; bit <= last; ++bit) {
            if (words.size() <= bit / kWordBits)
                words.resize(bit / kWordBits + 1, 0);
            words[bit / kWordBits] |= 1UL << (bit % kWordBits);
        }
    }
    while (!words.empty() && words.back() == 0)
        words.pop_back();
    if (words.empty())
        return "0\n";
    std::string text;
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
        char word[32];
        std::snprintf(word, sizeof word, "%lx", *it);
        text += (text.empty() ? "" : " ") + std::string(word);
    }
    return text + "\n";
}

std::string hexBits(std::initializer_list<unsigned> bits) {
    unsigned long value = 0;
    for (const unsigned bit : bits)
        value |= 1UL << bit;
    char text[32];
    std::snprintf(text, sizeof text, "%lx\n", value);
    return text;
}

bool writeText(const fs::path& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// "event3": the number, or -1.
int eventNumberOf(const std::string& name) {
    const std::string digits = name.rfind("event", 0) == 0 ? name.substr(5) : std::string();
    if (digits.empty() || digits.size() > 3 || (digits[0] == '0' && digits.size() > 1) ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

} // namespace

InputNodes::~InputNodes() {
    close();
}

fs::path InputNodes::nodePath(int eventNumber) const {
    return m_root / "dev/input" / ("event" + std::to_string(eventNumber));
}

fs::path InputNodes::deviceDir(int inputNumber) const {
    return m_root / "sys/devices/virtual/input" / ("input" + std::to_string(inputNumber));
}

bool InputNodes::open(const fs::path& root, std::string* error) {
    close();
    m_root = root;
    std::error_code ec;
    fs::remove_all(m_root / "sys/devices/virtual/input", ec);
    for (const char* dir : {"sys/class/input", "dev/input"}) {
        for (const auto& entry : fs::directory_iterator(m_root / dir, ec)) {
            if (fs::is_symlink(entry.symlink_status()) || fs::is_fifo(entry.symlink_status()))
                fs::remove(entry.path(), ec);
        }
    }
    if (fs::exists(m_root / "dev/input", ec) && !fs::is_directory(m_root / "dev/input", ec)) {
        if (error)
            *error = (m_root / "dev/input").string() + " is not a folder";
        return false;
    }
    return true;
}

void InputNodes::close() {
    for (Node& node : m_nodes)
        removeNode(node);
    m_nodes.clear();
    if (m_root.empty())
        return;
    std::error_code ec;
    // Only folders that are empty again go.
    for (const char* dir :
         {"sys/devices/virtual/input", "sys/devices/virtual", "sys/class/input", "dev/input"})
        fs::remove(m_root / dir, ec);
    m_root.clear();
}

int InputNodes::lowestFreeEvent() const {
    std::error_code ec;
    for (int n = 0; n < kMaxEventNodes; ++n) {
        const std::string name = "event" + std::to_string(n);
        if (!fs::exists(fs::symlink_status(nodePath(n), ec)) &&
            !fs::exists(fs::symlink_status(m_root / "sys/class/input" / name, ec)))
            return n;
    }
    return -1;
}

bool InputNodes::addEntries(const Node& node, std::string* error) const {
    const bool keyboard = node.kind == "keyboard";
    const std::string inputName = "input" + std::to_string(node.inputNumber);
    const std::string eventName = "event" + std::to_string(node.eventNumber);
    const fs::path dir = deviceDir(node.inputNumber);
    const fs::path caps = dir / "capabilities";
    const fs::path eventDir = dir / eventName;
    std::error_code ec;
    fs::create_directories(caps, ec);
    fs::create_directories(dir / "id", ec);
    fs::create_directories(eventDir, ec);
    fs::create_directories(m_root / "sys/class/input", ec);

    const std::string name = keyboard ? "Simulated keyboard" : "Simulated mouse";
    const std::string ev = keyboard ? hexBits({EV_SYN, EV_KEY, EV_MSC, EV_LED, EV_REP})
                                    : hexBits({EV_SYN, EV_KEY, EV_REL, EV_MSC});
    const std::string key =
        keyboard ? bitmapText({{KEY_ESC, kLastKeyboardKey}}) : bitmapText({{BTN_LEFT, BTN_EXTRA}});
    const std::string rel = keyboard ? "0\n" : hexBits({REL_X, REL_Y, REL_HWHEEL, REL_WHEEL});
    const std::string msc = hexBits({MSC_SCAN});
    const std::string led = keyboard ? hexBits({LED_NUML, LED_CAPSL, LED_SCROLLL}) : "0\n";
    const std::string minor = std::to_string(kEventMinorBase + node.eventNumber);
    const auto trimmed = [](std::string text) {
        text.pop_back();
        return text;
    };
    const bool written =
        writeText(dir / "name", name + "\n", error) &&
        writeText(dir / "phys", "tivrel-devsim/" + node.kind + "\n", error) &&
        writeText(dir / "uniq", "\n", error) && writeText(dir / "properties", "0\n", error) &&
        writeText(dir / "id/bustype", "0006\n", error) &&
        writeText(dir / "id/vendor", "0000\n", error) &&
        writeText(dir / "id/product", "0000\n", error) &&
        writeText(dir / "id/version", "0000\n", error) && writeText(caps / "ev", ev, error) &&
        writeText(caps / "key", key, error) && writeText(caps / "rel", rel, error) &&
        writeText(caps / "abs", "0\n", error) && writeText(caps / "msc", msc, error) &&
        writeText(caps / "led", led, error) && writeText(caps / "snd", "0\n", error) &&
        writeText(caps / "ff", "0\n", error) && writeText(caps / "sw", "0\n", error) &&
        writeText(dir / "uevent",
                  "PRODUCT=6/0/0/0\nNAME=\"" + name + "\"\nPHYS=\"tivrel-devsim/" + node.kind +
                      "\"\nPROP=0\nEV=" + trimmed(ev) + "\nKEY=" + trimmed(key) + "\n",
                  error) &&
        writeText(eventDir / "dev", std::to_string(kEventMajor) + ":" + minor + "\n", error) &&
        writeText(eventDir / "uevent",
                  "MAJOR=" + std::to_string(kEventMajor) + "\nMINOR=" + minor + "\nDEVNAME=input/" +
                      eventName + "\n",
                  error);
    if (!written)
        return false;
    fs::create_symlink("../../" + inputName, eventDir / "device", ec);
    if (!ec)
        fs::create_symlink("../../devices/virtual/input/" + inputName,
                           m_root / "sys/class/input" / inputName, ec);
    if (!ec)
        fs::create_symlink("../../devices/virtual/input/" + inputName + "/" + eventName,
                           m_root / "sys/class/input" / eventName, ec);
    if (ec) {
        if (error)
            *error = "cannot link " + eventName + ": " + ec.message();
        return false;
    }
    return true;
}

void InputNodes::removeNode(Node& node) {
    std::error_code ec;
    // The node and the entries go first; readers then see the end of the FIFO.
    if (node.eventNumber >= 0) {
        fs::remove(nodePath(node.eventNumber), ec);
        fs::remove(m_root / "sys/class/input" / ("event" + std::to_string(node.eventNumber)), ec);
    }
    if (node.inputNumber >= 0) {
        fs::remove(m_root / "sys/class/input" / ("input" + std::to_string(node.inputNumber)), ec);
        fs::remove_all(deviceDir(node.inputNumber), ec);
    }
    if (node.fd >= 0)
        ::close(node.fd);
    node.fd = -1;
}

std::string InputNodes::plug(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "keyboard" && args[0] != "mouse"))
        return errorReply("expected plug input keyboard|mouse");
    if (m_root.empty())
        return errorReply("simulator is not running");
    Node node;
    node.kind = args[0];
    node.eventNumber = lowestFreeEvent();
    if (node.eventNumber < 0)
        return errorReply("no free event node (at most " + std::to_string(kMaxEventNodes) + ")");
    node.inputNumber = ++m_lastInput;
    std::string error;
    if (!addEntries(node, &error)) {
        removeNode(node);
        return errorReply(error);
    }
    // As the kernel: the entries first, then the node.
    std::error_code ec;
    fs::create_directories(m_root / "dev/input", ec);
    const fs::path path = nodePath(node.eventNumber);
    if (::mkfifo(path.c_str(), 0600) == 0)
        node.fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (node.fd < 0) {
        const std::string why = std::generic_category().message(errno);
        removeNode(node);
        return errorReply("cannot make " + path.string() + ": " + why);
    }
    m_nodes.push_back(node);
    return "event" + std::to_string(node.eventNumber);
}

std::string InputNodes::unplug(const std::vector<std::string>& args) {
    const int number = args.size() == 1 ? eventNumberOf(args[0]) : -1;
    if (number < 0)
        return errorReply("expected unplug input eventN");
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
        if (it->eventNumber == number) {
            removeNode(*it);
            m_nodes.erase(it);
            return "ok";
        }
    }
    return errorReply("input " + args[0] + " is not plugged");
}

std::string InputNodes::command(const std::vector<std::string>& args) {
    const bool direction = args.size() == 3 && (args[2] == "down" || args[2] == "up");
    if (!args.empty() && args[0] == "key") {
        const auto code = args.size() == 3 ? parseNumber(args[1], kLastKeyboardKey) : std::nullopt;
        if (!direction || !code || *code == 0)
            return errorReply("expected input key CODE down|up (CODE 1-255)");
        return send("keyboard", static_cast<unsigned>(*code), args[2] == "down" ? 1 : 0);
    }
    if (!args.empty() && args[0] == "button") {
        for (const ButtonName& button : kButtons) {
            if (direction && args[1] == button.name)
                return send("mouse", button.code, args[2] == "down" ? 1 : 0);
        }
        return errorReply("expected input button left|right|middle|back|forward down|up");
    }
    return errorReply("expected input key CODE down|up or input button NAME down|up");
}

std::string InputNodes::send(const std::string& kind, unsigned code, int value) {
    for (const Node& node : m_nodes) {
        if (node.kind != kind)
            continue;
        input_event events[2]{};
        timeval now{};
        ::gettimeofday(&now, nullptr);
        for (input_event& event : events) {
            event.input_event_sec = now.tv_sec;
            event.input_event_usec = now.tv_usec;
        }
        events[0].type = EV_KEY;
        events[0].code = static_cast<__u16>(code);
        events[0].value = value;
        events[1].type = EV_SYN;
        events[1].code = SYN_REPORT;
        // One write below PIPE_BUF goes in whole or not at all.
        const ssize_t written = ::write(node.fd, events, sizeof events);
        if (written == static_cast<ssize_t>(sizeof events))
            return "ok";
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return errorReply("event" + std::to_string(node.eventNumber) +
                              " is full (nobody reads it): event dropped");
        return errorReply("cannot write event" + std::to_string(node.eventNumber));
    }
    return errorReply("no " + kind + " is plugged (plug input " + kind + ")");
}

std::vector<std::string> InputNodes::listEntries() const {
    std::vector<std::string> entries;
    for (const Node& node : m_nodes)
        entries.push_back("input " + node.kind + " event" + std::to_string(node.eventNumber));
    return entries;
}

std::vector<std::string> InputNodes::commandHelp() {
    return {"plug input keyboard|mouse", "unplug input eventN", "input key CODE down|up",
            "input button left|right|middle|back|forward down|up"};
}

} // namespace tivrel::sim
