#pragma once

// The settings window ("setwnd.xml"): the interface language, and the update list
// with the application's and the attached devices' updates. On opening it asks the
// update service about every identity; the user ticks entries, confirms on a page
// that names what will be downloaded and run, and three workers check, download
// and install. The workers sleep until they have work, hand every change to the
// window's thread as a message, and stop at once when the window closes (a running
// download is cancelled). While an entry is busy the window refuses to close.

#include "device/DeviceCatalog.h"
#include "online/HttpClient.h"
#include "online/UpdateCheck.h"
#include "uikit/WindowImplBase.h"

#include <QDate>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CUpdateInfoListItemUI;

namespace tivrel::online {

struct SetWndOptions {
    QWidget* mainWindow = nullptr;
    int languageIndex = -1;
    int dpi = 96;              // the main window's
    QStringList languageTexts; // text keys of the language list, in order
    // Only the identities with a version (attached devices, the application).
    std::vector<UpdateIdentity> identities;
    QString baseUrl; // "https://host/api/"; empty: no update service is set
    QString caFile;
    HttpLimits limits;
    QDate today; // invalid: the local date
    // How long an updater's report may trail its end before the entry fails.
    int reportGraceMs = 1000;
};

// The service's address and CA file: the program settings "Update/Url" and
// "Update/CaFile", the build's TIVREL_UPDATE_URL under the first. An address that is
// not https gives none.
QString UpdateServiceUrl();
QString UpdateCaFile();

// A change a worker asks for.
struct UpdateStateChange {
    int state = 0;
    QString textKey;
    QString localFile;
};

} // namespace tivrel::online

class CSetWnd : public WindowImplBase {
public:
    static constexpr int kWidth = 630;
    static constexpr int kHeight = 500;
    // Status codes of the status line; 5 and 6 are this build's own.
    enum Status {
        kStatusChecking = 0,
        kStatusHaveUpdate = 1,
        kStatusNoInfo = 2,
        kStatusUpdating = 3,
        kStatusLatest = 4,
        kStatusNoService = 5,
        kStatusUnverified = 6,
    };

    explicit CSetWnd(tivrel::online::SetWndOptions options);
    ~CSetWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("SetWnd"); }
    QString GetSkinFile() override { return QStringLiteral("setwnd.xml"); }
    void InitWindow() override;
    void Notify(TNotifyUI& msg) override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // Where "setbtn" opens it: main's right edge - width - 30, main's top + 60 (both
    // gaps scaled by the main window's DPI).
    static QPoint BesideMainWindow(const QRect& mainWindow, int width, int dpi);

    // The update tool's report (wParam code 1-4, lParam percentage for 4).
    void OnInstallerReport(WPARAM wParam, LPARAM lParam);
    // Whether an entry is downloading, installing or waiting for either.
    bool IsBusy() const;
    void StopWorkers();
    // Closes even while busy (the program ends).
    void ForceClose();

    // <data home>/Dorezed A-20D Ivida/updatetime.config
    static QString DateFilePath();

    // --- For tests ----------------------------------------------------------------------
    int StatusCode() const { return m_status; }
    bool CheckDone() const { return m_checkDone; }
    int EntryCount() const;
    CUpdateInfoListItemUI* Entry(int index) const;
    const tivrel::online::UpdateRecord* Record(int index) const;
    QString LastCheckDate() const { return m_lastDate; }
    QString ConfirmText() const;
    // Every state an entry takes, as it is taken.
    using StateObserver = std::function<void(int index, int state)>;
    void SetStateObserver(StateObserver observer) { m_observer = std::move(observer); }
    int LanguageIndex() const { return m_languageIndex; }

protected:
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    struct DownloadTask {
        int index = 0;
        QString url;
        QString localFile;
        qint64 size = -1;
        QByteArray sha256;
        bool application = false;
    };
    struct InstallTask {
        int index = 0;
        QString localFile;
        bool application = false;
    };

    void FillLanguages();
    void ReadDateFile();
    void WriteDateFile();
    QString Today() const;
    void AddPlaceholder(int index);
    void TakeResult(int index, const tivrel::online::UpdateRecord& result);
    void FinishCheck(int failures, bool unverified);
    void SetEntryState(int index, int state, const QString& textKey = {});
    void OnSelectionChanged();
    void ShowConfirmPage();
    void StartUpdate();
    void OnDownloaded(int index, const QString& localFile);
    void OnInstallerEnded(int index);
    void ShowStatus(int code);
    void ShowTabPage(int page);
    void SendToMain(UINT message, WPARAM wParam, LPARAM lParam);

    void CheckWorker();
    void DownloadWorker();
    void InstallWorker();
    void PostState(int index, int state, const QString& textKey = {},
                   const QString& localFile = {});
    bool DownloadOne(const DownloadTask& task, QString* failText);

    tivrel::online::SetWndOptions m_options;
    std::vector<tivrel::online::UpdateRecord> m_records;
    int m_status = -1;
    bool m_checkDone = false;
    int m_languageIndex = -1;
    int m_currentInstall = -1;
    // 1 while a device updater runs without having reported, 0 after success, -1 after
    // failure.
    int m_installerRun = -1;
    QString m_lastDate;
    QString m_updateFolder;
    StateObserver m_observer;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<DownloadTask> m_downloads;
    std::deque<InstallTask> m_installs;
    std::atomic_bool m_stop{false};
    std::thread m_checkThread;
    std::thread m_downloadThread;
    std::thread m_installThread;
    bool m_workersStopped = false;
};
