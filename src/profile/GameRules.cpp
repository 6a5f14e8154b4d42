#include "profile/GameRules.h"

#include "profile/DamagedFiles.h"
#include "profile/JsonFile.h"

#include <QDir>
#include <QFile>

namespace {

constexpr qint64 kMaxGameRulesBytes = 256 * 1024;

QString PathIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(kGameRulesFileName));
}

const char* MatchName(GameRule::Match match) {
    return match == GameRule::Match::WindowClass ? "windowClass" : "executable";
}

// One rule of the file; nullopt when a member is missing or of the wrong type.
std::optional<GameRule> RuleOf(const Json::Value& value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Value& program = JsonAt(value, "program");
    const Json::Value& profile = JsonAt(value, "profile");
    const Json::Value& match = JsonAt(value, "match");
    const Json::Value& focusOnly = JsonAt(value, "focusOnly");
    if (!program.isString() || !profile.isString())
        return std::nullopt;
    if (!match.isNull() && !match.isString())
        return std::nullopt;
    if (!focusOnly.isNull() && !focusOnly.isBool())
        return std::nullopt;
    GameRule rule;
    rule.program = JsonText(program).trimmed();
    rule.profile = JsonText(profile);
    if (rule.program.isEmpty() || rule.profile.isEmpty())
        return std::nullopt;
    const QString kind = JsonText(match);
    if (kind == QLatin1String("windowClass"))
        rule.match = GameRule::Match::WindowClass;
    else if (!kind.isEmpty() && kind != QLatin1String("executable"))
        return std::nullopt;
    rule.focusOnly = focusOnly.isBool() && focusOnly.asBool();
    if (rule.match == GameRule::Match::WindowClass)
        rule.focusOnly = true;
    return rule;
}

std::optional<GameRuleSet> RulesOf(const Json::Value& document) {
    if (!document.isObject())
        return std::nullopt;
    const Json::Value& rules = JsonAt(document, "rules");
    const Json::Value& fallback = JsonAt(document, "default");
    if ((!rules.isNull() && !rules.isArray()) || (!fallback.isNull() && !fallback.isString()))
        return std::nullopt;
    if (JsonCount(rules) > kMaxGameRules)
        return std::nullopt;
    GameRuleSet set;
    set.defaultProfile = JsonText(fallback);
    for (Json::ArrayIndex i = 0; i < JsonCount(rules); ++i) {
        const std::optional<GameRule> rule = RuleOf(rules[i]);
        if (!rule)
            return std::nullopt;
        set.rules.append(*rule);
    }
    return set;
}

bool SameProgram(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseSensitive) == 0;
}

bool FocusMatches(const GameRule& rule, const FocusedWindow& window) {
    if (rule.match == GameRule::Match::WindowClass) {
        // Window classes differ in case between toolkits ("steam" / "Steam").
        return rule.program.compare(window.windowClass, Qt::CaseInsensitive) == 0 ||
               rule.program.compare(window.className, Qt::CaseInsensitive) == 0;
    }
    return !window.executable.isEmpty() && SameProgram(rule.program, window.executable);
}

} // namespace

bool GameRuleSet::HasProcessRules() const {
    return std::any_of(rules.begin(), rules.end(),
                       [](const GameRule& r) { return r.IsProcessRule(); });
}

bool GameRuleSet::HasFocusRules() const {
    return !rules.isEmpty();
}

GameRuleSet ReadGameRules(const QString& familyFolder, bool* damaged) {
    if (damaged)
        *damaged = false;
    const QString path = PathIn(familyFolder);
    if (!QFile::exists(path))
        return {};
    const std::optional<GameRuleSet> rules = RulesOf(ReadJsonFile(path, kMaxGameRulesBytes));
    if (rules)
        return *rules;
    // Kept for the user to mend; the program goes on without rules.
    SetDamagedFileAside(path);
    if (damaged)
        *damaged = true;
    return {};
}

bool WriteGameRules(const QString& familyFolder, const GameRuleSet& rules) {
    Json::Value document(Json::objectValue);
    Json::Value& list = JsonSlot(document, "rules");
    list = Json::Value(Json::arrayValue);
    for (const GameRule& rule : rules.rules) {
        Json::Value item(Json::objectValue);
        item["program"] = JsonString(rule.program);
        item["match"] = MatchName(rule.match);
        item["profile"] = JsonString(rule.profile);
        item["focusOnly"] = rule.focusOnly;
        list.append(item);
    }
    document["default"] = JsonString(rules.defaultProfile);
    return WriteJsonFile(PathIn(familyFolder), document);
}

std::optional<int> MatchGameRule(const GameRuleSet& rules,
                                 const std::optional<FocusedWindow>& focused,
                                 const QList<RunningProgram>& running) {
    if (focused) {
        for (int i = 0; i < rules.rules.size(); ++i) {
            if (FocusMatches(rules.rules[i], *focused))
                return i;
        }
    }
    std::optional<int> latest;
    std::uint64_t latestStart = 0;
    for (int i = 0; i < rules.rules.size(); ++i) {
        const GameRule& rule = rules.rules[i];
        if (!rule.IsProcessRule())
            continue;
        for (const RunningProgram& program : running) {
            // Equal start ticks: the rule listed first keeps it.
            if (SameProgram(rule.program, program.executable) &&
                (!latest || program.started > latestStart)) {
                latest = i;
                latestStart = program.started;
            }
        }
    }
    return latest;
}
