/*
 * Runs the settings and update window: language choice, session autostart, and a list of update
 * entries, one per configured identity. Three worker threads do the slow work: a check thread asks
 * the service about each identity, a download thread takes tasks from m_downloads, and an install
 * thread takes tasks from m_installs. They share m_stop, m_mutex and m_wake, and report only by
 * posting messages that HandleCustomMessage handles on the window's thread. The flow is check
 * results, FinishCheck, the user's confirmation, StartUpdate, downloads, OnDownloaded and then
 * installs. m_records holds each entry's data, and its index matches the list position.
 * StopWorkers must run before the window goes away, because the threads capture this.
 */
#include "online/CSetWnd.h"

#include "online/CUpdateInfoListItemUI.h"
#include "online/UpdateInstall.h"
#include "platform/Autostart.h"
#include "platform/DebugLog.h"
#include "platform/MessageNumbers.h"
#include "platform/ProgramSettings.h"
#include "platform/RegisteredMessages.h"
#include "profile/DataFolders.h"
#include "profile/JsonFile.h"
#include "uikit/CComboUI.h"
#include "uikit/CListUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CTabLayoutUI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <json/json.h>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace tivrel::online;

namespace {

constexpr char kDateFileName[] = "updatetime.config";
constexpr int kBesideGapX = 30;
constexpr int kBesideGapY = 60;

// The local file of an entry: a name of ours, never one from the answer.
QString LocalFileName(const UpdateIdentity& identity, int index) {
    // Index 2 with category 0 gives "update-2-0.deb"; any other category ends in ".updater".
    return QStringLiteral("update-%1-%2%3")
        .arg(index)
        .arg(identity.category)
        .arg(identity.category == 0 ? QStringLiteral(".deb") : QStringLiteral(".updater"));
}

// "host/file" of a download address, for the confirmation page.
QString ShownSource(const QString& url) {
    // Both host and file name go through ShownText before being shown to the user.
    const QUrl parsed(url);
    return ShownText(parsed.host()) + QStringLiteral(" (") +
           ShownText(QFileInfo(parsed.path()).fileName()) + QLatin1Char(')');
}

} // namespace

namespace tivrel::online {

QString UpdateServiceUrl() {
    // The setting overrides the built-in address. A non-https address yields an empty string, and
    // a returned address always ends with a slash.
    QString url = ProgramSettings().value(QStringLiteral("Update/Url")).toString();
    if (url.isEmpty())
        url = QStringLiteral(TIVREL_UPDATE_URL);
    if (!IsHttpsUrl(url))
        return {};
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

QString UpdateCaFile() {
    // Empty when the setting is unset.
    return ProgramSettings().value(QStringLiteral("Update/CaFile")).toString();
}

} // namespace tivrel::online

CSetWnd::CSetWnd(SetWndOptions options) : m_options(std::move(options)) {
    // A copy, so a later combo choice changes m_languageIndex without touching the options.
    m_languageIndex = m_options.languageIndex;
}

CSetWnd::~CSetWnd() {
    StopWorkers();
}

QPoint CSetWnd::BesideMainWindow(const QRect& mainWindow, int width, int dpi) {
    // Right-aligns the window inside the main window, inset by gaps scaled from 96 dpi. For
    // example, right() 999, width 400 and dpi 144 give x = 1000 - 400 - 45 = 555, and y = top +
    // 90.
    return {mainWindow.right() + 1 - width - kBesideGapX * dpi / 96,
            mainWindow.top() + kBesideGapY * dpi / 96};
}

QString CSetWnd::DateFilePath() {
    return ApplicationDataFolder() + QLatin1String(kDateFileName);
}

// --- Start-up ----------------------------------------------------------------------------

void CSetWnd::InitWindow() {
    // Only these DPI values are accepted; any other value falls back to 96.
    static constexpr int kDpis[] = {48, 72, 96, 120, 144, 168, 192};
    int dpi = m_options.dpi;
    if (std::find(std::begin(kDpis), std::end(kDpis), dpi) == std::end(kDpis)) {
        TIVREL_DEBUG(QStringLiteral("SET_WND DPI SET ERROR"));
        dpi = 96;
    }
    m_pm.SetDPI(dpi);
    FillLanguages();
    if (auto* autostart = m_pm.FindControlAs<CCheckBoxUI>(QStringLiteral("autostart_check")))
        autostart->SetCheck(tivrel::autostart::IsOn(), false);
    ReadDateFile();
    // Must precede AddPlaceholder, which derives each entry's local file from this folder.
    m_updateFolder = UpdateFolder();
    // The update button stays hidden until OnSelectionChanged finds a ticked entry.
    if (CControlUI* button = m_pm.FindControl(QStringLiteral("update_fw_and_ap"))) {
        button->SetEnabled(false);
        button->SetVisible(false);
    }
    for (std::size_t k = 0; k < m_options.identities.size(); ++k)
        AddPlaceholder(static_cast<int>(k));
    ShowTabPage(0);
    // Without a service or an HTTP client, no check thread starts and the check counts as done.
    // The download and install threads still start and idle on their empty queues.
    if (m_options.baseUrl.isEmpty() || !HttpClient::Available()) {
        // Nothing is sent without a service to send it to.
        m_checkDone = true;
        ShowStatus(kStatusNoService);
    } else {
        ShowStatus(kStatusChecking);
        m_checkThread = std::thread([this] { CheckWorker(); });
    }
    m_downloadThread = std::thread([this] { DownloadWorker(); });
    m_installThread = std::thread([this] { InstallWorker(); });
}

void CSetWnd::FillLanguages() {
    auto* combo = m_pm.FindControlAs<CComboUI>(QStringLiteral("Language_combox_info"));
    if (!combo)
        return;
    for (const QString& key : m_options.languageTexts)
        combo->AddString(key, {}, true);
    // An out-of-range saved index leaves the combo unselected.
    if (m_languageIndex >= 0 && m_languageIndex < m_options.languageTexts.size())
        combo->SelectItem(m_languageIndex, false, false);
}

QString CSetWnd::Today() const {
    const QDate day = m_options.today.isValid() ? m_options.today : QDate::currentDate();
    // Month and day are not zero-padded, so month 3 and day 5 appear as "-3-5".
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}

void CSetWnd::ReadDateFile() {
    // Expects {"updatelasttime": {"value": "<text>"}}. A missing file or any other shape resets
    // the date to today and rewrites the file.
    const Json::Value root = ReadJsonFile(DateFilePath());
    const Json::Value& value = root.isObject() && root["updatelasttime"].isObject()
                                   ? root["updatelasttime"]["value"]
                                   : Json::Value::nullSingleton();
    if (value.isString()) {
        m_lastDate = ShownText(QString::fromStdString(value.asString()));
        return;
    }
    m_lastDate = Today();
    WriteDateFile();
}

void CSetWnd::WriteDateFile() {
    Json::Value root(Json::objectValue);
    // Replaces the whole file with just this key.
    root["updatelasttime"]["value"] = Today().toStdString();
    WriteJsonFile(DateFilePath(), root);
}

void CSetWnd::AddPlaceholder(int index) {
    auto* list = m_pm.FindControlAs<CListUI>(QStringLiteral("device_update_list_info"));
    if (!list)
        return;
    // Each placeholder starts as done, unselectable and with no offered version, until a check
    // result arrives for it.
    const UpdateIdentity& identity = m_options.identities[static_cast<std::size_t>(index)];
    auto* entry = new CUpdateInfoListItemUI();
    if (!list->Add(entry) || !entry->Build(&m_pm))
        return;
    UpdateRecord record;
    record.status = kStateDone;
    record.name = DisplayName(identity);
    record.currentText = CurrentVersionText(identity);
    // With no update folder the local file stays empty, and DownloadOne then refuses the task.
    record.localFile = m_updateFolder.isEmpty()
                           ? QString()
                           : m_updateFolder + QLatin1Char('/') + LocalFileName(identity, index);
    entry->SetName(record.name);
    entry->SetCurrentVersion(record.currentText);
    entry->SetOfferedVersion({});
    entry->SetSelectable(false);
    m_records.push_back(record);
}

int CSetWnd::EntryCount() const {
    auto* list = m_pm.FindControlAs<CListUI>(QStringLiteral("device_update_list_info"));
    return list ? list->GetCount() : 0;
}

CUpdateInfoListItemUI* CSetWnd::Entry(int index) const {
    auto* list = m_pm.FindControlAs<CListUI>(QStringLiteral("device_update_list_info"));
    // Null when the list is missing, the index is out of range, or the item is another type.
    return list ? dynamic_cast<CUpdateInfoListItemUI*>(list->GetItemAt(index)) : nullptr;
}

const UpdateRecord* CSetWnd::Record(int index) const {
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return nullptr;
    return &m_records[static_cast<std::size_t>(index)];
}

// --- Check --------------------------------------------------------------------------------

void CSetWnd::CheckWorker() {
    // One client serves every identity. The cancel pointer lets StopWorkers interrupt a request in
    // flight.
    HttpClient client;
    client.SetCaFile(m_options.caFile);
    client.SetLimits(m_options.limits);
    client.SetCancel(&m_stop);
    int failures = 0;
    bool unverified = false;
    for (std::size_t k = 0; k < m_options.identities.size() && !m_stop.load(); ++k) {
        auto result = std::make_shared<UpdateRecord>(
            CheckIdentity(client, m_options.baseUrl, m_options.identities[k]));
        if (result->failed) {
            ++failures;
            unverified = unverified || result->unverified;
        }
        // The result is heap-shared and handed to PostMessage along with its raw address, which
        // HandleCustomMessage reads back from lParam.
        PostMessage(tivrel::kMsgUpdateResult, k, reinterpret_cast<LPARAM>(result.get()), result);
    }
    // A stopped check posts no completion, so FinishCheck never runs.
    if (!m_stop.load())
        PostMessage(tivrel::kMsgUpdateCheckDone, static_cast<WPARAM>(failures), unverified ? 1 : 0);
}

void CSetWnd::TakeResult(int index, const UpdateRecord& result) {
    CUpdateInfoListItemUI* entry = Entry(index);
    if (!entry || index >= static_cast<int>(m_records.size()))
        return;
    const UpdateIdentity& identity = m_options.identities[static_cast<std::size_t>(index)];
    UpdateRecord record = result;
    // The local file name comes from the placeholder, never from the answer.
    record.localFile = m_records[static_cast<std::size_t>(index)].localFile;
    if (record.failed) {
        record.status = kStateDone;
        record.offeredText.clear();
        record.path.clear();
    }
    record.name = DisplayName(identity);
    record.currentText = CurrentVersionText(identity);
    QString textKey;
    // A needed update that exists only for Windows is shown with a note but is never offered for
    // selection.
    if (record.status == kStateNeed && record.windowsOnly) {
        // A Windows program: shown, never offered.
        record.status = kStateLess;
        textKey = QStringLiteral("UpdateNotForLinuxText");
    }
    entry->SetName(record.name);
    entry->SetCurrentVersion(record.currentText);
    entry->SetOfferedVersion(record.status == kStateDone ? QString() : record.offeredText);
    entry->SetUserData(record.path);
    SetEntryState(index, record.status, textKey);
    m_records[static_cast<std::size_t>(index)] = record;
    // Every result, failed or not, stamps today's date as the last check.
    WriteDateFile();
}

void CSetWnd::FinishCheck(int failures, bool unverified) {
    m_checkDone = true;
    bool offered = false;
    for (int k = 0; k < EntryCount(); ++k) {
        CUpdateInfoListItemUI* entry = Entry(k);
        // Entries other than done or less become selectable and ticked.
        if (entry->State() != kStateDone && entry->State() != kStateLess) {
            entry->SetSelectable(true);
            entry->SetChecked(true, true);
            offered = true;
        } else {
            entry->SetSelectable(false);
        }
    }
    OnSelectionChanged();
    // For example, with 3 identities and 3 failures the status is "no info", or "unverified" if
    // any failure was unverified; 2 failures and 1 up-to-date entry give "latest".
    if (offered)
        ShowStatus(kStatusHaveUpdate);
    else if (failures == static_cast<int>(m_options.identities.size()))
        ShowStatus(unverified ? kStatusUnverified : kStatusNoInfo);
    else
        ShowStatus(kStatusLatest);
}

void CSetWnd::SetEntryState(int index, int state, const QString& textKey) {
    CUpdateInfoListItemUI* entry = Entry(index);
    if (!entry)
        return;
    const int before = entry->State();
    entry->SetState(state, textKey);
    // Keeps m_records' status in step with the entry's shown state.
    if (index < static_cast<int>(m_records.size()))
        m_records[static_cast<std::size_t>(index)].status = state;
    // The observer hears only real changes, not repeats of the same state.
    if (m_observer && before != state)
        m_observer(index, state);
    // A failed entry that is still ticked can be confirmed again.
    if (state == kStateFailed)
        OnSelectionChanged();
}

// --- User actions ---------------------------------------------------------------------------

void CSetWnd::Notify(TNotifyUI& msg) {
    const QString name = msg.pSender ? msg.pSender->GetName() : QString();
    // Ticking or unticking an entry recomputes the update button.
    if (msg.sType == DUI_MSGTYPE_SELECTCHANGED && name == QLatin1String("check_name_select")) {
        OnSelectionChanged();
        return;
    }
    if (msg.sType == DUI_MSGTYPE_SELECTCHANGED && name == QLatin1String("autostart_check")) {
        // The same entry as the tray menu's choice.
        QString error;
        // A failure is only logged; the check box keeps the user's choice.
        if (!tivrel::autostart::SetOn(msg.pSender->IsSelected(), &error))
            qWarning("Tivrel cannot change the session's autostart: %s", qPrintable(error));
        return;
    }
    if (msg.sType == DUI_MSGTYPE_ITEMSELECT && name == QLatin1String("Language_combox_info")) {
        if (auto* combo = dynamic_cast<CComboUI*>(msg.pSender)) {
            m_languageIndex = combo->GetCurSel();
            // Sent synchronously to the main window, which applies the language.
            SendToMain(tivrel::kMsgLanguageChange, static_cast<WPARAM>(m_languageIndex), 0);
        }
        return;
    }
    WindowImplBase::Notify(msg);
}

void CSetWnd::OnClick(TNotifyUI& msg) {
    const QString name = msg.pSender ? msg.pSender->GetName() : QString();
    if (name == QLatin1String("closebtn") || name == QLatin1String("laterbtn")) {
        Close(IDCANCEL);
    } else if (name == QLatin1String("update_fw_and_ap")) {
        ShowConfirmPage();
    } else if (name == QLatin1String("update_OK_btn")) {
        StartUpdate();
    } else if (name == QLatin1String("update_cancel_btn")) {
        ShowTabPage(0);
    } else if (name == QLatin1String("set_in_update_wnd_btn")) {
        if (CControlUI* hint = m_pm.FindControl(QStringLiteral("update_tishi_layout")))
            hint->SetVisible(false);
        ResizeClient(kWidth, kHeight);
    } else if (name == QLatin1String("menubtn") || name == QLatin1String("homepage_btn")) {
        // Consumed here, so the base class never sees these buttons.
        return;
    } else {
        WindowImplBase::OnClick(msg);
    }
}

void CSetWnd::OnSelectionChanged() {
    bool any = false;
    // The update button appears only while at least one entry is ticked.
    for (int k = 0; k < EntryCount(); ++k)
        any = any || Entry(k)->IsChecked();
    if (CControlUI* button = m_pm.FindControl(QStringLiteral("update_fw_and_ap"))) {
        button->SetEnabled(any);
        button->SetVisible(any);
    }
}

QString CSetWnd::ConfirmText() const {
    QStringList lines;
    for (int k = 0; k < EntryCount(); ++k) {
        const CUpdateInfoListItemUI* entry = Entry(k);
        const int state = entry->State();
        // Only ticked entries that still need an update or have failed appear on the confirmation
        // page; deviceId 1 uses the package wording.
        if (!entry->IsChecked() ||
            (state != kStateNeed && state != kStateNeedAgain && state != kStateFailed))
            continue;
        const UpdateRecord& record = m_records[static_cast<std::size_t>(k)];
        const QString how = CResourceManager::GetInstance()->GetText(
            record.deviceId == 1 ? QStringLiteral("UpdateConfirmPackage")
                                 : QStringLiteral("UpdateConfirmProgram"));
        lines << QStringLiteral("%1  %2 \u2192 %3\n%4 %5")
                     .arg(record.name, record.currentText, record.offeredText, how,
                          ShownSource(record.path));
    }
    return lines.join(QStringLiteral("\n\n"));
}

void CSetWnd::ShowConfirmPage() {
    if (CControlUI* text = m_pm.FindControl(QStringLiteral("update_confirm_list")))
        text->SetText(ConfirmText());
    ShowTabPage(1);
}

void CSetWnd::StartUpdate() {
    std::vector<DownloadTask> tasks;
    for (int k = 0; k < EntryCount(); ++k) {
        CUpdateInfoListItemUI* entry = Entry(k);
        const int state = entry->State();
        // Same filter as ConfirmText, so exactly the confirmed entries are queued.
        if (state != kStateNeed && state != kStateNeedAgain && state != kStateFailed)
            continue;
        if (!entry->IsChecked()) {
            // A candidate left unticked is locked out for the rest of this run.
            entry->SetSelectable(false);
            continue;
        }
        const UpdateRecord& record = m_records[static_cast<std::size_t>(k)];
        SetEntryState(k, kStateWaitDownload);
        tasks.push_back(
            {k, record.path, record.localFile, record.size, record.sha256, record.deviceId == 1});
    }
    if (CControlUI* button = m_pm.FindControl(QStringLiteral("update_fw_and_ap")))
        button->SetEnabled(false);
    ShowTabPage(0);
    {
        // Tasks are appended under the mutex, then the download thread is woken.
        const std::lock_guard lock(m_mutex);
        m_downloads.insert(m_downloads.end(), tasks.begin(), tasks.end());
    }
    m_wake.notify_all();
}

// --- Download -------------------------------------------------------------------------------

void CSetWnd::PostState(int index, int state, const QString& textKey, const QString& localFile) {
    // The change object travels with the message the same way as check results.
    auto change = std::make_shared<UpdateStateChange>(UpdateStateChange{state, textKey, localFile});
    PostMessage(tivrel::kMsgUpdateState, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(change.get()), change);
}

void CSetWnd::DownloadWorker() {
    for (;;) {
        DownloadTask task;
        {
            std::unique_lock lock(m_mutex);
            // Stop wins over queued tasks: once m_stop is set, the remaining downloads are
            // dropped.
            m_wake.wait(lock, [this] { return m_stop.load() || !m_downloads.empty(); });
            if (m_stop.load())
                return;
            task = m_downloads.front();
            m_downloads.pop_front();
        }
        TIVREL_DEBUG(QStringLiteral("等待下载"));
        PostState(task.index, kStateDownloading);
        QString failText;
        // A failure caused by stopping posts nothing, since the window is going away.
        if (DownloadOne(task, &failText)) {
            PostState(task.index, kStateDownloaded, {}, task.localFile);
        } else if (!m_stop.load()) {
            PostState(task.index, kStateFailed, failText);
        }
    }
}

bool CSetWnd::DownloadOne(const DownloadTask& task, QString* failText) {
    // Refuses tasks with no local file or with a non-https address.
    if (task.localFile.isEmpty() || !IsHttpsUrl(task.url))
        return false;
    // Without a hash the file must come from the service's own host, verified.
    const QString serviceHost = QUrl(m_options.baseUrl).host();
    // Without a hash, both the requested host and the host the download ended on must equal the
    // service's host.
    if (task.sha256.isEmpty() && QUrl(task.url).host() != serviceHost)
        return false;
    HttpClient client;
    client.SetCaFile(m_options.caFile);
    client.SetLimits(m_options.limits);
    const QString partial = task.localFile + QStringLiteral(".part");
    int shown = -1;
    const int index = task.index;
    // Posts only when the whole percent changes, and skips unknown totals: 512 of 2048 bytes posts
    // 25 once.
    const auto progress = [this, index, &shown](double total, double done) {
        if (total <= 0)
            return;
        const int percent = static_cast<int>(done * 100 / total);
        if (percent != shown) {
            shown = percent;
            PostMessage(tivrel::kMsgUpdateProgress, static_cast<WPARAM>(index), percent);
        }
    };
    const HttpClient::DownloadResult result =
        client.Download(task.url, partial, task.size, progress, &m_stop);
    bool ok = result.ok;
    if (ok && !task.sha256.isEmpty())
        ok = result.sha256 == task.sha256;
    if (ok && task.sha256.isEmpty())
        ok = result.effectiveHost == serviceHost;
    if (ok) {
        const InstallerKind kind = InspectInstaller(partial);
        if (kind == InstallerKind::WindowsProgram) {
            *failText = QStringLiteral("UpdateNotForLinuxText");
            ok = false;
        } else {
            // The file's kind must match the task: a Debian package for applications, a native
            // program otherwise. Only a Windows program gets its own failure text.
            ok = kind ==
                 (task.application ? InstallerKind::DebianPackage : InstallerKind::NativeProgram);
        }
    }
    if (!ok) {
        if (!result.error.isEmpty())
            TIVREL_DEBUG(QStringLiteral("update download failed: %1").arg(result.error));
        QFile::remove(partial);
        return false;
    }
    // QFile::rename fails when the target exists, so an older file is removed first.
    QFile::remove(task.localFile);
    if (!QFile::rename(partial, task.localFile)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

void CSetWnd::OnDownloaded(int index, const QString& localFile) {
    SetEntryState(index, kStateDownloaded);
    {
        const std::lock_guard lock(m_mutex);
        // Runs on the window's thread, so reading m_records here does not race the workers.
        m_installs.push_back(
            {index, localFile, m_records[static_cast<std::size_t>(index)].deviceId == 1});
    }
    m_wake.notify_all();
}

// --- Install --------------------------------------------------------------------------------

void CSetWnd::InstallWorker() {
    for (;;) {
        InstallTask task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop.load() || !m_installs.empty(); });
            if (m_stop.load())
                return;
            task = m_installs.front();
            m_installs.pop_front();
        }
        TIVREL_DEBUG(QStringLiteral("下载成功"));
        PostState(task.index, kStateInstalling);
        // A package opens in the desktop installer and counts as done at once, with an "opened"
        // text.
        if (task.application) {
            // The desktop's installer asks the user itself; it is not waited for.
            if (OpenInPackageInstaller(task.localFile))
                PostState(task.index, kStateDone, QStringLiteral("UpdateOpenedText"));
            else
                PostState(task.index, kStateFailed, QStringLiteral("UpdateStartFailText"));
            continue;
        }
        const pid_t pid = StartUpdater(task.localFile);
        if (pid < 0) {
            PostState(task.index, kStateFailed, QStringLiteral("UpdateStartFailText"));
            continue;
        }
        // A false return means the window is stopping, so the worker exits without reporting.
        if (!WaitForUpdater(pid, m_stop))
            return;
        PostMessage(tivrel::kMsgInstallerEnded, static_cast<WPARAM>(task.index), 0);
    }
}

void CSetWnd::OnInstallerEnded(int index) {
    // The updater's last report travels through the bus and the main window; it
    // gets a moment to arrive before the silence counts as failure.
    QPointer<QWidget> window = GetHWND();
    // The window is the timer's context, so the callback is dropped if the window is destroyed
    // first. After reportGraceMs, an entry still installing is marked failed.
    QTimer::singleShot(m_options.reportGraceMs, window, [this, index] {
        CUpdateInfoListItemUI* entry = Entry(index);
        if (entry && entry->State() == kStateInstalling) {
            m_installerRun = -1;
            SetEntryState(index, kStateFailed);
        }
    });
}

void CSetWnd::OnInstallerReport(WPARAM wParam, LPARAM lParam) {
    // Reports always apply to m_currentInstall, which is set when an install state arrives.
    CUpdateInfoListItemUI* entry = Entry(m_currentInstall);
    if (!entry)
        return;
    switch (wParam) {
    // Code 1: the offered version becomes current and the entry is unticked. The final status is
    // shown only when no other ticked entry still waits.
    case 1: {
        entry->SetCurrentVersion(entry->OfferedVersion());
        entry->SetOfferedVersion({});
        SetEntryState(m_currentInstall, kStateDone);
        entry->SetChecked(false, true);
        m_installerRun = 0;
        bool pending = false;
        for (int k = 0; k < EntryCount(); ++k)
            pending = pending || (Entry(k)->IsChecked() && Entry(k)->State() != kStateDone);
        if (pending)
            break;
        bool offered = false;
        for (int k = 0; k < EntryCount(); ++k) {
            if (Entry(k)->State() != kStateDone && Entry(k)->State() != kStateLess) {
                Entry(k)->SetSelectable(true);
                offered = true;
            }
        }
        ShowStatus(offered ? kStatusHaveUpdate : kStatusLatest);
        break;
    }
    case 2:
        // Code 2 fails the entry only when m_installerRun is neither 0 (succeeded) nor 1 (a native
        // updater running).
        if (m_installerRun != 0 && m_installerRun != 1)
            SetEntryState(m_currentInstall, kStateFailed);
        break;
    case 3:
        m_installerRun = -1;
        SetEntryState(m_currentInstall, kStateFailed);
        break;
    case 4:
        // Code 4 carries a progress percentage in lParam.
        entry->SetProgress(static_cast<int>(lParam));
        break;
    default:
        // Unknown codes leave the window open; every other code ends in Close(IDOK).
        return;
    }
    Close(IDOK);
}

// --- Window ---------------------------------------------------------------------------------

bool CSetWnd::IsBusy() const {
    for (int k = 0; k < EntryCount(); ++k) {
        // Any entry not in a settled state keeps the window open.
        if (!IsSettledState(Entry(k)->State()))
            return true;
    }
    return false;
}

LRESULT CSetWnd::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Closing is refused while work is in progress, and the workers keep running.
    if (IsBusy()) {
        bHandled = true;
        return 0;
    }
    StopWorkers();
    return WindowImplBase::OnClose(uMsg, wParam, lParam, bHandled);
}

LRESULT CSetWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    StopWorkers();
    return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CSetWnd::ForceClose() {
    // The program ends: a download stops at once, an updater runs on by itself.
    StopWorkers();
    if (IsWindow())
        DestroyWindow();
}

void CSetWnd::StopWorkers() {
    // Runs once, whichever of close, destroy, ForceClose or the destructor comes first.
    if (m_workersStopped)
        return;
    m_workersStopped = true;
    {
        // Setting the flag under the mutex means a worker cannot check its predicate, miss the
        // flag and then sleep through the notify.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread* worker : {&m_checkThread, &m_downloadThread, &m_installThread}) {
        // The check thread is not joinable when it was never started.
        if (worker->joinable())
            worker->join();
    }
}

LRESULT CSetWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    bHandled = true;
    // For most messages wParam is the entry index; for kMsgUpdateCheckDone it is the failure
    // count.
    const int index = static_cast<int>(wParam);
    switch (uMsg) {
    case tivrel::kMsgUpdateResult:
        TakeResult(index, *reinterpret_cast<const UpdateRecord*>(lParam));
        return 0;
    case tivrel::kMsgUpdateCheckDone:
        FinishCheck(index, lParam != 0);
        return 0;
    case tivrel::kMsgUpdateState: {
        const auto* change = reinterpret_cast<const UpdateStateChange*>(lParam);
        if (change->state == kStateDownloaded) {
            // OnDownloaded sets the state itself and queues the install.
            OnDownloaded(index, change->localFile);
            return 0;
        }
        if (change->state == kStateDownloading || change->state == kStateInstalling)
            ShowStatus(kStatusUpdating);
        if (change->state == kStateInstalling) {
            m_currentInstall = index;
            // Only a native updater sets the run flag that code 2 reports respect.
            if (m_records[static_cast<std::size_t>(index)].deviceId != 1)
                m_installerRun = 1;
        }
        SetEntryState(index, change->state, change->textKey);
        return 0;
    }
    case tivrel::kMsgUpdateProgress:
        if (CUpdateInfoListItemUI* entry = Entry(index))
            entry->SetProgress(static_cast<int>(lParam));
        return 0;
    case tivrel::kMsgInstallerEnded:
        OnInstallerEnded(index);
        return 0;
    case tivrel::kMsgLanguageChange:
        // The "latest" text is built from a lookup plus the date, not left as a resource key, so
        // it is rebuilt in the new language.
        if (m_status == kStatusLatest)
            ShowStatus(kStatusLatest);
        if (CControlUI* root = m_pm.GetRoot())
            root->update();
        m_pm.NeedUpdate();
        return 0;
    default:
        break;
    }
    // The report message number is registered at run time, and 0 means it is unregistered, so 0 is
    // never matched.
    if (uMsg == tivrel::g_uMsgInstallerReport && uMsg != 0) {
        OnInstallerReport(wParam, lParam);
        return 0;
    }
    bHandled = false;
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CSetWnd::ShowTabPage(int page) {
    if (auto* tabs = m_pm.FindControlAs<CTabLayoutUI>(QStringLiteral("get_update_tab_layout")))
        tabs->SelectItem(page);
}

void CSetWnd::SendToMain(UINT message, WPARAM wParam, LPARAM lParam) {
    if (CWindowWnd* main = CWindowWnd::FromHWND(m_options.mainWindow))
        main->SendMessage(message, wParam, lParam);
}

void CSetWnd::ShowStatus(int code) {
    // kKeys is indexed by code, so its order follows the status numbers up to kStatusUnverified.
    // m_status is stored even for codes out of range.
    m_status = code;
    static const char* const kKeys[] = {
        "GetUpdateInfoText", "HaveUpdateInfoText",  "NoUpdateInfoText",    "ISUpdateINGText",
        "UpdateIsLastText",  "UpdateNoServiceText", "UpdateUnverifiedText"};
    if (code < 0 || code > kStatusUnverified)
        return;
    if (CControlUI* ring = m_pm.FindControl(QStringLiteral("update_status_ring")))
        ring->SetVisible(code == kStatusChecking);
    if (CControlUI* image = m_pm.FindControl(QStringLiteral("update_status_image")))
        image->SetVisible(code != kStatusChecking);
    CControlUI* text = m_pm.FindControl(QStringLiteral("Update_Status_text"));
    if (!text)
        return;
    if (code == kStatusLatest) {
        // A composed text is shown as is, not looked up as a key, and the main window's update
        // badge is cleared.
        text->SetResourceText(false);
        text->SetText(CResourceManager::GetInstance()->GetText(QStringLiteral("UpdateIsLastText")) +
                      m_lastDate);
        SendToMain(tivrel::kMsgClearUpdateBadge, 0, 0);
    } else {
        text->SetResourceText(true);
        text->SetText(QString::fromLatin1(kKeys[code]));
    }
}
