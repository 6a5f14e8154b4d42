#include "Simulator.h"

#include "CommandWords.h"
#include "ControlServer.h"
#include "DeviceIdsList.h"
#include "EventLoop.h"
#include "HeadsetModel.h"
#include "InputNodes.h"
#include "KeyboardModel.h"
#include "MouseModel.h"
#include "PadModel.h"
#include "SimHost.h"
#include "StandInModel.h"

#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace tivrel::sim {

namespace {

void writeToStandardError(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::string joinLines(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

} // namespace

struct Simulator::State {
    EventLoop loop;
    SimHost host{loop};
    InputNodes inputs;
    std::unique_ptr<ControlServer> control;
    std::vector<std::unique_ptr<SimModel>> models;
    std::map<std::pair<std::string, std::string>, SimHost::DeviceId> plugged;
    std::function<void()> quitHandler;
    LogSink logSink = writeToStandardError;
    std::filesystem::path root;
    std::vector<ListedIds> listed; // what ROOT/DeviceIds.json holds
    std::mutex lifecycle;

    using Verb = std::string (State::*)(SimModel&, const std::vector<std::string>&);

    std::string execute(const std::string& line);
    SimModel* model(const std::string& name);
    std::string plug(SimModel& model, const std::vector<std::string>& args);
    std::string unplug(SimModel& model, const std::vector<std::string>& args);
    std::string fault(SimModel& model, const std::vector<std::string>& args);
    std::string log(SimModel& model, const std::vector<std::string>& args);
    std::string traffic(SimModel& model, const std::vector<std::string>& args);
    std::string list();
    std::string help();
    bool checkPath(SimModel& model, const std::string& path, std::string& error) const;
    std::vector<ListedIds> listedIds() const;
    bool writeIdsList(std::string* error);
};

std::vector<ListedIds> Simulator::State::listedIds() const {
    std::vector<ListedIds> ids;
    for (const auto& entry : models) {
        for (auto& one : entry->listedIds())
            ids.push_back(std::move(one));
    }
    return ids;
}

bool Simulator::State::writeIdsList(std::string* error) {
    listed = listedIds();
    return writeDeviceIdsList(root, listed, error);
}

SimModel* Simulator::State::model(const std::string& name) {
    for (auto& entry : models) {
        if (entry->name() == name)
            return entry.get();
    }
    return nullptr;
}

std::string Simulator::State::execute(const std::string& line) {
    const auto words = splitWords(line);
    if (words.empty())
        return errorReply("empty command");
    const std::string& verb = words[0];
    if (verb == "help")
        return help();
    if (verb == "list")
        return list();
    if (verb == "quit") {
        if (quitHandler)
            quitHandler();
        return "ok";
    }
    // The computer's own keyboards and mice are no device model: "plug input mouse".
    if (verb == "input")
        return inputs.command(std::vector<std::string>(words.begin() + 1, words.end()));
    if (words.size() < 2)
        return errorReply("unknown command " + verb + " (try help)");
    if ((verb == "plug" || verb == "unplug") && words[1] == "input") {
        const std::vector<std::string> args(words.begin() + 2, words.end());
        return verb == "plug" ? inputs.plug(args) : inputs.unplug(args);
    }
    SimModel* target = model(words[1]);
    if (!target)
        return errorReply("unknown device " + words[1]);
    const std::vector<std::string> args(words.begin() + 2, words.end());
    static constexpr std::array<std::pair<const char*, Verb>, 5> kVerbs{{
        {"plug", &State::plug},
        {"unplug", &State::unplug},
        {"fault", &State::fault},
        {"log", &State::log},
        {"traffic", &State::traffic},
    }};
    for (const auto& [name, handler] : kVerbs) {
        if (verb == name)
            return (this->*handler)(*target, args);
    }
    if (auto reply = target->command(verb, args))
        return *reply;
    return errorReply("unknown command " + verb + " (try help)");
}

bool Simulator::State::checkPath(SimModel& target, const std::string& path,
                                 std::string& error) const {
    for (const auto& known : target.paths()) {
        if (known == path)
            return true;
    }
    error = errorReply(target.name() + " has no path " + path + " (" +
                       joinLines(target.paths(), "|") + ")");
    return false;
}

std::string Simulator::State::plug(SimModel& target, const std::vector<std::string>& args) {
    if (args.empty())
        return errorReply("expected " + joinLines(target.paths(), "|"));
    std::string error;
    if (!checkPath(target, args[0], error))
        return error;
    const auto key = std::make_pair(target.name(), args[0]);
    auto it = plugged.find(key);
    if (it != plugged.end() && host.isPlugged(it->second))
        return errorReply(target.name() + " " + args[0] + " is already plugged");
    std::unique_ptr<SimDevice> device;
    if (args.size() == 1) {
        device = target.makeDevice(args[0]);
    } else {
        std::string why;
        device = target.makeVariant(args[0], {args.begin() + 1, args.end()}, &why);
        if (!device)
            return errorReply(why.empty() ? "expected " + joinLines(target.paths(), "|") : why);
    }
    const auto id = host.plug(std::move(device), &error);
    if (id == 0)
        return errorReply(error);
    plugged[key] = id;
    // A device plugged without ids takes its entry out of the list (and back).
    if (listedIds() != listed)
        writeIdsList(nullptr);
    return "ok";
}

std::string Simulator::State::unplug(SimModel& target, const std::vector<std::string>& args) {
    if (args.size() != 1)
        return errorReply("expected " + joinLines(target.paths(), "|"));
    std::string error;
    if (!checkPath(target, args[0], error))
        return error;
    auto it = plugged.find(std::make_pair(target.name(), args[0]));
    if (it == plugged.end() || !host.unplug(it->second))
        return errorReply(target.name() + " " + args[0] + " is not plugged");
    plugged.erase(it);
    return "ok";
}

std::string Simulator::State::fault(SimModel& target, const std::vector<std::string>& args) {
    FaultPlan& faults = target.exchange().faults;
    if (args.empty() || args[0] == "list")
        return faults.describe();
    if (args[0] == "clear") {
        faults.clear();
        return "ok";
    }
    if (args[0] == "latency") {
        const auto ms = args.size() == 2 ? parseNumber(args[1], 60000) : std::nullopt;
        if (!ms)
            return errorReply("expected latency MS (0-60000)");
        faults.setLatency(std::chrono::milliseconds(*ms));
        return "ok";
    }
    // "status ff at 3" reads like "ff 3"; "at" and "after" are filler words.
    std::vector<std::string> words;
    for (const auto& word : args) {
        if (word != "status" && word != "at" && word != "after")
            words.push_back(word);
    }
    FaultKind kind;
    if (words.empty() || !parseFaultKind(words[0], kind))
        return errorReply("unknown fault (latency, noreply, wrongcmd, stale, ff, fe, unplug, "
                          "clear, list)");
    const auto n =
        words.size() > 1 ? parseNumber(words[1], 1000000) : std::optional<std::uint64_t>(1);
    const auto count =
        words.size() > 2 ? parseNumber(words[2], 1000000) : std::optional<std::uint64_t>(1);
    if (!n || !count || *n == 0 || *count == 0 || words.size() > 3)
        return errorReply("expected KIND [N [COUNT]] with N, COUNT >= 1");
    faults.add(kind, static_cast<unsigned>(*n), static_cast<unsigned>(*count));
    return "ok";
}

std::string Simulator::State::log(SimModel& target, const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
        return errorReply("expected on or off");
    target.exchange().logging = args[0] == "on";
    target.exchange().logSink = logSink;
    return "ok";
}

std::string Simulator::State::traffic(SimModel& target, const std::vector<std::string>& args) {
    ExchangeCounts& counts = target.exchange().counts;
    if (args.size() == 1 && args[0] == "clear") {
        counts = ExchangeCounts{};
        return "ok";
    }
    if (!args.empty())
        return errorReply("expected traffic DEV [clear]");
    return "reports=" + std::to_string(counts.reports) +
           " packets=" + std::to_string(counts.packets) +
           " replies=" + std::to_string(counts.replies) +
           " answered=" + std::to_string(counts.answered) +
           " delay_ms=" + std::to_string(counts.delayMs) +
           " held_us=" + std::to_string(counts.held.count());
}

std::string Simulator::State::list() {
    std::vector<std::string> entries;
    for (const auto& [key, id] : plugged) {
        if (!host.isPlugged(id))
            continue;
        std::string entry = key.first + " " + key.second;
        for (int iface = 0; iface < 8; ++iface) {
            const std::string node = host.nodeName(id, iface);
            if (!node.empty())
                entry += " " + std::to_string(iface) + ":" + node;
        }
        entries.push_back(entry);
    }
    for (auto& entry : inputs.listEntries())
        entries.push_back(std::move(entry));
    return entries.empty() ? std::string("none") : joinLines(entries, "; ");
}

std::string Simulator::State::help() {
    std::vector<std::string> lines = {"plug DEV PATH",
                                      "unplug DEV PATH",
                                      "fault DEV ...",
                                      "log DEV on|off",
                                      "traffic DEV [clear]",
                                      "list",
                                      "help",
                                      "quit"};
    for (const auto& entry : models) {
        for (const auto& line : entry->commandHelp())
            lines.push_back(line);
    }
    for (const auto& line : InputNodes::commandHelp())
        lines.push_back(line);
    return joinLines(lines, "; ");
}

Simulator::Simulator() : m_state(std::make_unique<State>()) {
    m_state->models.push_back(std::make_unique<MouseModel>());
    m_state->models.push_back(std::make_unique<PadModel>());
    m_state->models.push_back(std::make_unique<KeyboardModel>());
    m_state->models.push_back(std::make_unique<HeadsetModel>());
    for (auto& model : makeStandInModels())
        m_state->models.push_back(std::move(model));
}

Simulator::~Simulator() {
    stop();
}

void Simulator::addModel(std::unique_ptr<SimModel> model) {
    std::lock_guard lock(m_state->lifecycle);
    m_state->loop.call([&] {
        m_state->models.push_back(std::move(model));
        if (m_state->host.isOpen())
            m_state->writeIdsList(nullptr);
    });
}

bool Simulator::start(const std::filesystem::path& root, std::string* error) {
    stop();
    std::lock_guard lock(m_state->lifecycle);
    State& s = *m_state;
    if (!s.loop.start()) {
        if (error)
            *error = "cannot start the simulator thread";
        return false;
    }
    const bool opened = s.loop.call([&] {
        if (!s.host.open(root, error))
            return false;
        s.root = s.host.root();
        if (!s.inputs.open(s.root, error) || !s.writeIdsList(error)) {
            s.inputs.close();
            s.host.close();
            return false;
        }
        s.control = std::make_unique<ControlServer>(
            s.loop, [&s](const std::string& line) { return s.execute(line); });
        if (s.control->open((s.root / "control").string(), error))
            return true;
        s.control.reset();
        removeDeviceIdsList(s.root);
        s.inputs.close();
        s.host.close();
        return false;
    });
    if (!opened)
        s.loop.stop();
    return opened;
}

std::string Simulator::command(const std::string& line) {
    std::lock_guard lock(m_state->lifecycle);
    if (!m_state->loop.running())
        return errorReply("simulator is not running");
    return m_state->loop.call([&] { return m_state->execute(line); });
}

void Simulator::stop() {
    std::lock_guard lock(m_state->lifecycle);
    State& s = *m_state;
    if (!s.loop.running())
        return;
    s.loop.call([&s] {
        if (s.control)
            s.control->close();
        removeDeviceIdsList(s.root);
        s.inputs.close();
        s.host.close();
        s.plugged.clear();
    });
    s.loop.stop();
    s.control.reset();
}

bool Simulator::running() const {
    return m_state->loop.running();
}

std::filesystem::path Simulator::root() const {
    return m_state->root;
}

std::filesystem::path Simulator::controlPath() const {
    return m_state->root / "control";
}

void Simulator::setLogSink(LogSink sink) {
    std::lock_guard lock(m_state->lifecycle);
    m_state->loop.call([&] {
        m_state->logSink = sink ? std::move(sink) : LogSink(writeToStandardError);
        for (auto& entry : m_state->models)
            entry->exchange().logSink = m_state->logSink;
    });
}

void Simulator::setQuitHandler(std::function<void()> handler) {
    std::lock_guard lock(m_state->lifecycle);
    m_state->loop.call([&] { m_state->quitHandler = std::move(handler); });
}

} // namespace tivrel::sim
