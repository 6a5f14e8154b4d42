#pragma once

// The main window's device list: one page, one list item and one power item per
// device family, built when the family's first device arrives; the scanner's arrival
// and removal messages open and close the pages' interfaces, move a wireless device
// between cable and receiver, and show, hide and select the list items. Runs on the
// UI thread.

#include "device/RuntimeCatalog.h"
#include "ui/CDeviceOptionUI.h"
#include "ui/CMpDevicePowerUI.h"

#include <QList>
#include <QPointer>

#include <array>
#include <functional>

class CPaintManagerUI;
class CTabLayoutUI;
class IDialogBuilderCallback;

class DeviceListController {
public:
    // The page lists: mice (kinds 2, 6), keyboards (1, 9), mouse pads (3), headsets (7).
    enum PageList { Mice, Keyboards, MousePads, Headsets, PageListCount };

    static constexpr int kLinkQueryAttempts = 11;
    static constexpr int kLinkQueryPauseMs = 50;
    // How long quitting waits for the devices to take the last queued writes.
    static constexpr int kShutdownGraceMs = 500;
    static constexpr UINT kInitialReadDelay = 500;

    // What the list asks of the main window.
    struct Host {
        CDeviceOptionUI::HostSend send; // synchronous message to the main window (3331)
        std::function<void()> bringToFront;
        std::function<void()> closeSettingsWindow;
        std::function<void()> closeAuxiliaryWindows;
        std::function<void()> stopMacroRecording;
        std::function<void(bool)> showDeviceToolWindows;
        std::function<void(bool)> showSyncControls; // two or more devices listed
        std::function<void(int ms)> sleep;          // between link queries
        // A write did not reach a page's device (macros: a macro image).
        std::function<void(DevicePage*, bool macros)> deviceWriteFailed;
        // A family's page was just built, hidden: it takes the window's state.
        std::function<void(DevicePage*)> pageBuilt;
    };

    DeviceListController(CPaintManagerUI& pm, tivrel::RuntimeCatalog& catalog,
                         IDialogBuilderCallback* builderCallback, QWidget* mainWindow);
    ~DeviceListController();
    DeviceListController(const DeviceListController&) = delete;
    DeviceListController& operator=(const DeviceListController&) = delete;

    void SetHost(Host host) { m_host = std::move(host); }
    void SetConfigBaseName(const QString& name) { m_configBaseName = name; }

    // The page, list item and power item of the family of catalogue row row (a cable
    // command row); false when the family has no preset or its layouts are missing.
    bool BuildFamilyPage(int row, int variant);
    // Ends every page's work and removes pages, items and power items.
    void RemoveFamilyPages();

    void OnDeviceArrived(int row);                      // message 3090
    void OnDeviceLost(int row);                         // message 3091
    void OnShowItemMessage(int familyIndex, bool show); // message 3331

    void ShowItem(int index, bool visible, bool select);
    // The window was shown or restored: every item's resting frames start again.
    void WakeFrames();
    void HideAndReselect(int index);
    void SelectPrevious();
    void SelectNext();
    // "device_select" or an item reported "selectchanged": show its power item.
    void OnItemSelected(CControlUI* sender);

    int ItemCount() const;
    CDeviceOptionUI* Item(int index) const;
    int ItemIndexOfFamily(int familyIndex) const;
    int VisibleItemCount() const;
    int SelectedItemIndex() const;
    // The selected, visible item's page, or nullptr.
    DevicePage* SelectedPage() const;
    QList<DevicePage*> Pages(PageList list) const;
    QList<DevicePage*> AllPages() const;

private:
    static PageList ListOfKind(DeviceKind kind);
    CContainerUI* ItemList() const;
    CTabLayoutUI* PageTabs() const;
    CTabLayoutUI* PowerTabs() const;
    int ItemSlotOf(int familyIndex) const;
    DevicePage* PageBoundTo(int row) const;
    DevicePage* PageForRow(int row) const; // receiver rows through their partner
    CDeviceOptionUI* ItemOfPage(const DevicePage* page) const;
    bool HasItemFor(int row) const;
    void OnCommandArrived(int row);
    void OnEventArrived(int row);
    void ShowNoDeviceTexts();
    void OpenPresentEventRows(DevicePage* page);
    void OnCommandLost(int row);
    void OnEventLost(int row);
    void SwitchPath(int row);
    // On the page's device worker: the link after a switch to the receiver.
    static bool WaitForLink(tivrel::CommandChannel& channel, const std::function<void(int)>& sleep);
    void ShowPowerTabOf(CDeviceOptionUI* item);
    void SelectRelative(int step);
    void Send(UINT message, WPARAM wParam, LPARAM lParam);

    CPaintManagerUI& m_pm;
    tivrel::RuntimeCatalog& m_catalog;
    IDialogBuilderCallback* m_callback;
    QPointer<QWidget> m_mainWindow;
    Host m_host;
    QString m_configBaseName;
    std::array<QList<QPointer<DevicePage>>, PageListCount> m_pages;
    QList<QPointer<CMpDevicePowerUI>> m_powerItems;
};
