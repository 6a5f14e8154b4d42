/*
 * Makes each device page's profile follow its family's game rules. PagesChanged and ReloadRules
 * read the rules into one state per family folder. UpdateSources starts or stops the focus watch
 * and the process poll to match the rules and the enabled flag. Every change of focus, running
 * programs, rules or the setting ends in Evaluate, which asks EvaluatePage whether each page
 * switches now or waits for stability or for an edit, and arms the matching timer. Switch selects
 * and applies the profile as a choice in the list would, and remembers the hand-chosen profile to
 * return to.
 */
#include "ui/GameProfiles.h"

#include "dialogs/GameRulesDialog.h"
#include "pages/DeviceFamily.h"
#include "pages/DevicePage.h"
#include "platform/DebugLog.h"
#include "platform/ProgramSettings.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/DesktopAlerts.h"
#include "ui/ProfileCommands.h"
#include "uikit/CResourceManager.h"

#include <QSet>

namespace {

// Read by Enabled with true as the value when the key is absent, so switching is on until the user
// turns it off.
constexpr char kEnabledSetting[] = "gameProfiles/enabled";

QString Text(const char* key) {
    return CResourceManager::GetInstance()->GetText(QString::fromLatin1(key));
}

// Falls back to the page's device folder name when the family is unknown or has no name; used in
// log lines, the missing-profile warning and the notification texts.
QString FamilyName(const DevicePage& page) {
    const DeviceFamily* family = FindDeviceFamily(page.FamilyKindOfPage());
    return family && family->name ? QString::fromLatin1(family->name) : page.DeviceFolderName();
}

// The profile the page shows now (the list's selection), empty without a list.
QString ShownProfile(DevicePage* page) {
    const CDeviceProfileUI* panel = ProfileCommands::FindPanel(page);
    if (!panel)
        return {};
    const QStringList names = panel->ProfileNames();
    // An index outside the name list, such as -1 with nothing selected, gives an empty string,
    // which Switch treats as no profile shown.
    const int selected = panel->SelectedIndex();
    return selected >= 0 && selected < names.size() ? names[selected] : QString();
}

} // namespace

// All three timers are connected with m_context as the context object. m_context is the last
// member and so is destroyed first, which drops these connections before the timers and state they
// touch go away.
GameProfiles::GameProfiles(Host host) : m_host(std::move(host)) {
    // m_enabled caches the stored choice; SetEnabled updates the setting and this field together.
    m_enabled = Enabled();
    m_processTimer.setInterval(kProcessPassMs);
    QObject::connect(&m_processTimer, &QTimer::timeout, &m_context, [this] { OnProcessPass(); });
    // Single-shot with no fixed interval: EvaluatePages gives each start the time left until the
    // earliest stability wait ends. The precise timer type keeps that end close to kStableMs.
    m_stableTimer.setSingleShot(true);
    m_stableTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_stableTimer, &QTimer::timeout, &m_context, [this] { Evaluate(); });
    m_editRetry.setSingleShot(true);
    m_editRetry.setInterval(kEditRetryMs);
    QObject::connect(&m_editRetry, &QTimer::timeout, &m_context, [this] { Evaluate(); });
}

GameProfiles::~GameProfiles() = default;

bool GameProfiles::Enabled() {
    return tivrel::ProgramSettings().value(QLatin1String(kEnabledSetting), true).toBool();
}

void GameProfiles::SetEnabled(bool enabled) {
    tivrel::ProgramSettings().setValue(QLatin1String(kEnabledSetting), enabled);
    m_enabled = enabled;
    TIVREL_DEBUG(QStringLiteral("game profiles: automatic switching %1")
                     .arg(enabled ? QStringLiteral("on") : QStringLiteral("off")));
    // UpdateSources runs first so that, when switching is turned on, the watch and the process
    // timer already exist; OnProcessPass and OnFocusChanged return early without them. Turned off,
    // Evaluate still runs so that listChanged reports List with no rule in effect.
    UpdateSources();
    if (enabled) {
        OnProcessPass();
        OnFocusChanged();
    }
    Evaluate();
}

// Only pages with a folder name and a profile panel take part. A folder that is already known
// keeps its rules and its applied rule, so a second device of the same family resets nothing.
void GameProfiles::PagesChanged() {
    if (!m_host.pages)
        return;
    QSet<QString> present;
    for (DevicePage* page : m_host.pages()) {
        const QString folder = page->DeviceFolderName();
        if (folder.isEmpty() || !ProfileCommands::FindPanel(page))
            continue;
        present.insert(folder);
        if (m_families.count(folder))
            continue;
        FamilyState& state = m_families[folder];
        state.rules = ReadGameRules(page->DeviceFolder());
        TIVREL_DEBUG(QStringLiteral("game profiles: %1 has %2 rules")
                         .arg(folder)
                         .arg(state.rules.rules.size()));
    }
    // A family whose device left starts afresh when it comes back.
    for (auto it = m_families.begin(); it != m_families.end();) {
        // erase returns the iterator after the removed entry, so the loop advances only when it
        // keeps one.
        it = present.contains(it->first) ? std::next(it) : m_families.erase(it);
    }
    UpdateSources();
    Evaluate();
}

// Uses the first page of that folder and creates its state if missing. If no page has the folder,
// nothing is read, but the sources and the evaluation are still refreshed.
void GameProfiles::ReloadRules(const QString& familyFolder) {
    if (!m_host.pages)
        return;
    for (DevicePage* page : m_host.pages()) {
        if (page->DeviceFolderName() != familyFolder)
            continue;
        FamilyState& state = m_families[familyFolder];
        state.rules = ReadGameRules(page->DeviceFolder());
        // The old rule numbers mean nothing in the new list.
        if (state.applied && *state.applied >= state.rules.rules.size())
            state.applied = std::nullopt;
        // Any pending wish restarts its stability clock against the new rules.
        state.waiting.reset();
        break;
    }
    UpdateSources();
    // The process names may have changed with the rules. OnProcessPass does nothing unless the
    // process timer runs, which UpdateSources has just decided.
    OnProcessPass();
    Evaluate();
}

// The dialog is modal and starts from the rules on disk, not from m_families. Nothing happens
// without a profile panel or a folder name, or when the dialog is cancelled.
void GameProfiles::EditRules(DevicePage* page) {
    const CDeviceProfileUI* panel = ProfileCommands::FindPanel(page);
    if (!panel || page->DeviceFolderName().isEmpty())
        return;
    GameRulesDialog::Options options;
    options.rules = ReadGameRules(page->DeviceFolder());
    options.profiles = panel->ProfileNames();
    // The dialog gets a callback rather than a snapshot, so it can list the running executables
    // itself when it needs them.
    options.running = [] { return tivrel::RunningExecutables(); };
    options.focusKnown =
        tivrel::FocusSourceFor(DesktopSession::FromEnvironment()) != tivrel::FocusSource::None;
    GameRulesDialog dialog(std::move(options), m_host.window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A refused save is told by the writer's listener; the rules in use stay then.
    if (WriteGameRules(page->DeviceFolder(), dialog.Rules()))
        ReloadRules(page->DeviceFolderName());
}

// Evaluates only while a switch waits for an edit, so ordinary input costs nothing at other times.
void GameProfiles::UserActed() {
    if (m_editRetry.isActive())
        Evaluate();
}

bool GameProfiles::AnyRules() const {
    return std::any_of(m_families.begin(), m_families.end(),
                       [](const auto& f) { return !f.second.rules.rules.isEmpty(); });
}

bool GameProfiles::AnyProcessRules() const {
    return std::any_of(m_families.begin(), m_families.end(),
                       [](const auto& f) { return f.second.rules.HasProcessRules(); });
}

void GameProfiles::UpdateSources() {
    // The focus watch only while a rule could use it.
    const bool watchFocus = m_enabled && AnyRules();
    if (watchFocus && !m_watch) {
        // The host's factory when given, else the session's own watch. Either may yield no watch,
        // and then no focus is known. m_focused is cleared and read again so the new watch's
        // current window counts at once.
        m_watch = m_host.makeWatch ? m_host.makeWatch() : tivrel::WatchActiveWindow();
        // Handled once the watch's own call returned: a switch may open a message box
        // whose loop lets the user turn switching off, which ends the watch.
        if (m_watch)
            m_watch->SetListener([this] {
                QMetaObject::invokeMethod(
                    &m_context, [this] { OnFocusChanged(); }, Qt::QueuedConnection);
            });
        m_focused.reset();
        OnFocusChanged();
    } else if (!watchFocus && m_watch) {
        // Dropping the watch also clears the focused window, so matching no longer sees a stale
        // window.
        m_watch.reset();
        m_focused.reset();
    }
    QSet<QString> names;
    if (m_enabled) {
        for (const auto& [folder, state] : m_families) {
            for (const GameRule& rule : state.rules.rules) {
                if (rule.IsProcessRule())
                    names.insert(rule.program);
            }
        }
    }
    m_processes.SetNames(names);
    // The first pass runs right after start instead of waiting kProcessPassMs. The order matters
    // because OnProcessPass returns at once while the timer is stopped.
    if (!names.isEmpty() && !m_processTimer.isActive()) {
        m_processTimer.start();
        OnProcessPass();
    } else if (names.isEmpty()) {
        m_processTimer.stop();
        m_running.clear();
    }
    // Turned off, pending stability and edit waits are stopped so that no evaluation fires later.
    if (!m_enabled) {
        m_stableTimer.stop();
        m_editRetry.stop();
    }
}

tivrel::FocusSource GameProfiles::FocusSourceInUse() const {
    return m_watch ? m_watch->Source() : tivrel::FocusSource::None;
}

// The executable is looked up only for a positive pid. Evaluate runs only when the window differs
// from the last one; two empty results count as no change.
void GameProfiles::OnFocusChanged() {
    if (!m_watch)
        return;
    std::optional<FocusedWindow> now;
    if (const std::optional<tivrel::ActiveWindowInfo> info = m_watch->Current()) {
        FocusedWindow window{info->instance, info->className, {}};
        if (info->pid > 0)
            window.executable = tivrel::ExecutableOfProcess(info->pid);
        now = window;
    }
    if (now == m_focused)
        return;
    m_focused = now;
    TIVREL_DEBUG(QStringLiteral("game profiles: focus on %1 (%2)")
                     .arg(now ? now->windowClass : QStringLiteral("nothing"),
                          now ? now->executable : QString()));
    Evaluate();
}

void GameProfiles::OnProcessPass() {
    if (!m_processTimer.isActive())
        return;
    // Evaluates only when the table reports a change or the chosen programs differ from the last
    // pass.
    const bool changed = m_processes.Refresh();
    QList<RunningProgram> running;
    for (const tivrel::RunningProcess& p : m_processes.Chosen())
        running.append({p.executable, p.started});
    // The names may have changed with the rules: what ran under an old one is gone.
    if (!changed && running == m_running)
        return;
    m_running = std::move(running);
    Evaluate();
}

std::optional<FocusedWindow> GameProfiles::Focused() const {
    return m_focused;
}

QList<RunningProgram> GameProfiles::Running() const {
    return m_running;
}

void GameProfiles::Evaluate() {
    EvaluatePages();
    // listChanged is called even when EvaluatePages returned early, for example with switching
    // off.
    if (m_host.listChanged)
        m_host.listChanged();
}

void GameProfiles::EvaluatePages() {
    if (!m_enabled || !m_host.pages)
        return;
    bool stabilityWaits = false;
    bool editWaits = false;
    for (DevicePage* page : m_host.pages()) {
        auto it = m_families.find(page->DeviceFolderName());
        if (it == m_families.end())
            continue;
        FamilyState& state = it->second;
        const std::optional<int> wanted = MatchGameRule(state.rules, Focused(), Running());
        switch (EvaluatePage(page, state, wanted)) {
        case Wait::None:
            break;
        case Wait::Stability:
            stabilityWaits = true;
            break;
        case Wait::Edit:
            editWaits = true;
            break;
        }
    }
    // Restarted on every evaluation while any page waits for an edit, so the look repeats every
    // kEditRetryMs until none waits.
    if (editWaits)
        m_editRetry.start();
    else
        m_editRetry.stop();
    if (!stabilityWaits) {
        m_stableTimer.stop();
        return;
    }
    // The earliest end of a stability wait.
    qint64 left = kStableMs;
    for (const auto& [folder, state] : m_families) {
        if (state.waiting && state.applied)
            left = std::min<qint64>(left, kStableMs - state.waitingSince.elapsed());
    }
    m_stableTimer.start(static_cast<int>(std::max<qint64>(left, 1)));
}

GameProfiles::Wait GameProfiles::EvaluatePage(DevicePage* page, FamilyState& state,
                                              std::optional<int> wanted) {
    // waiting is an optional of an optional: the outer empty means no wish, and an inner nullopt
    // means a wish for no rule, which is distinct from having no wish.
    if (wanted == state.applied) {
        state.waiting.reset();
        return Wait::None;
    }
    // Only a different wish restarts the clock; the same wish seen again keeps its start time.
    if (!state.waiting || *state.waiting != wanted) {
        state.waiting = wanted;
        state.waitingSince.start();
    }
    // The first match goes at once; a rule in effect gives way only to a wish that held.
    if (state.applied && state.waitingSince.elapsed() < kStableMs)
        return Wait::Stability;
    // A device out of reach is switched when it is back (its arrival evaluates again).
    if (!page->Channel().IsOpen())
        return Wait::None;
    if (!page->TakesChanges() || (m_host.editing && m_host.editing(page)))
        return Wait::Edit;
    Switch(page, state, wanted);
    state.waiting.reset();
    return Wait::None;
}

void GameProfiles::Switch(DevicePage* page, FamilyState& state, std::optional<int> wanted) {
    CDeviceProfileUI* panel = ProfileCommands::FindPanel(page);
    const QString shown = ShownProfile(page);
    // handProfile is taken only while no rule is in effect, so a later match keeps the profile
    // from before the first one.
    if (!state.applied)
        state.handProfile = shown;
    QString target;
    QString why;
    if (wanted) {
        const GameRule& rule = state.rules.rules[*wanted];
        target = rule.profile;
        why = rule.program;
    } else {
        // Example: the user had "Office" shown and rule 0 names "FPS". The first match stores
        // "Office" and switches to "FPS"; when the match ends and the default is empty, the target
        // is "Office" again.
        target =
            state.rules.defaultProfile.isEmpty() ? state.handProfile : state.rules.defaultProfile;
    }
    // Set before the checks below, so a missing panel or profile name is not tried again until the
    // wanted rule changes.
    state.applied = wanted;
    if (!panel || target.isEmpty() || target == shown)
        return;
    const qsizetype index = panel->ProfileNames().indexOf(target);
    if (index < 0) {
        qWarning("Tivrel: the game profile rule names the profile \"%s\", which %s does not have",
                 qPrintable(target), qPrintable(FamilyName(*page)));
        return;
    }
    TIVREL_DEBUG(QStringLiteral("game profiles: %1 switches to %2 (%3)")
                     .arg(FamilyName(*page), target, why.isEmpty() ? QStringLiteral("hand") : why));
    // Selected in the panel and then applied through the same path as a choice in the profile
    // list.
    panel->SelectProfile(static_cast<int>(index), false);
    ProfileCommands::ApplySelected(page, m_host.window);
    if (m_host.switched)
        m_host.switched(page);
    // why is empty only when returning to the default or hand profile, which selects the text for
    // going back.
    if (DesktopAlerts::Enabled()) {
        const QString body = why.isEmpty()
                                 ? Text("game_profile_back").arg(target, FamilyName(*page))
                                 : Text("game_profile_applied").arg(target, FamilyName(*page), why);
        m_notifications.Show(FamilyName(*page) + QStringLiteral("-game-profile"),
                             Text("game_profile_summary"), body);
    }
}

// One entry per page whose folder has a state. active is left empty while switching is off.
QList<GameProfiles::Listing> GameProfiles::List() const {
    QList<Listing> list;
    if (!m_host.pages)
        return list;
    for (DevicePage* page : m_host.pages()) {
        const auto it = m_families.find(page->DeviceFolderName());
        if (it == m_families.end())
            continue;
        list.append(
            {FamilyName(*page), it->second.rules, m_enabled ? it->second.applied : std::nullopt});
    }
    return list;
}
