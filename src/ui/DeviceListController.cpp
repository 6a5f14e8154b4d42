/*
 * Keeps the window's device list: from the catalog's presets it builds, for each device family, a
 * page, a list item and a power tab, and keeps them in m_pages by family list and in m_powerItems.
 * Arrival and loss of catalog rows drive the page's command channel (cable or receiver interface)
 * and its event channel. When both paths of a device are present, it switches the channel between
 * them. A family's page is built before any of its rows is opened. Event rows seen before the
 * command channel opens are opened once it does. ShowItem keeps visibility, selection, the
 * no-device notice and the sync controls in step. Teardown waits for queued writes, then shuts
 * channels, then removes controls.
 */
#include "ui/DeviceListController.h"

#include "pages/CLightControlUI.h"
#include "pages/DevicePage.h"
#include "platform/DebugLog.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CTabLayoutUI.h"

#include <QElapsedTimer>
#include <QThread>

#include <mutex>

namespace {

// Layout loaded for each family's power item in BuildFamilyPage.
constexpr char kPowerItemLayout[] = "XML\\CustomControlXML\\MpDevicePower.xml";
// Values given to SelectInterface to record which HID interface carries the channel's commands.
constexpr int kPathKindCable = 1;
constexpr int kPathKindReceiver = 2;

// Receiver kinds count with their family, so both rows of a device land in the same list and log
// the same way.
bool IsKeyboardKind(DeviceKind kind) {
    return kind == DEVICE_KIND_KEYBOARD || kind == DEVICE_KIND_KEYBOARD_RECEIVER;
}

bool IsMouseKind(DeviceKind kind) {
    return kind == DEVICE_KIND_MOUSE || kind == DEVICE_KIND_MOUSE_RECEIVER;
}

// Logs one of three messages by family; a headset logs the pad message, and any other kind logs
// nothing.
void DebugByKind(DeviceKind kind, const char* keyboard, const char* mouse, const char* pad) {
    if (IsKeyboardKind(kind))
        TIVREL_DEBUG(QString::fromUtf8(keyboard));
    else if (IsMouseKind(kind))
        TIVREL_DEBUG(QString::fromUtf8(mouse));
    else if (kind == DEVICE_KIND_MOUSE_PAD || kind == DEVICE_KIND_HEADSET)
        TIVREL_DEBUG(QString::fromUtf8(pad));
}

// The event side of the families that have one.
bool OpenEventChannel(DevicePage* page, DeviceKind kind, const QString& path) {
    // Returns whether the interface opened; the callers here ignore the result.
    return page->OpenEventInterface(kind, path);
}

void CloseEventChannel(DevicePage* page, DeviceKind kind) {
    page->CloseEventInterface(kind);
}

} // namespace

// Nothing is looked up here: the list, page tabs and power tabs are found by name on each call, so
// they resolve only once a layout with those names is loaded.
DeviceListController::DeviceListController(CPaintManagerUI& pm, tivrel::RuntimeCatalog& catalog,
                                           IDialogBuilderCallback* builderCallback,
                                           QWidget* mainWindow)
    : m_pm(pm), m_catalog(catalog), m_callback(builderCallback), m_mainWindow(mainWindow) {}

DeviceListController::~DeviceListController() = default;

// PageListCount means the kind has no list; BuildFamilyPage refuses such rows and Pages returns
// nothing for them. For example, a mouse receiver maps to Mice.
DeviceListController::PageList DeviceListController::ListOfKind(DeviceKind kind) {
    if (IsMouseKind(kind))
        return Mice;
    if (IsKeyboardKind(kind))
        return Keyboards;
    if (kind == DEVICE_KIND_MOUSE_PAD)
        return MousePads;
    if (kind == DEVICE_KIND_HEADSET)
        return Headsets;
    return PageListCount;
}

// Null when the loaded layout lacks the control.
CContainerUI* DeviceListController::ItemList() const {
    return m_pm.FindControlAs<CContainerUI>(QStringLiteral("device_select_layout"));
}

CTabLayoutUI* DeviceListController::PageTabs() const {
    return m_pm.FindControlAs<CTabLayoutUI>(QStringLiteral("device_switch"));
}

CTabLayoutUI* DeviceListController::PowerTabs() const {
    return m_pm.FindControlAs<CTabLayoutUI>(QStringLiteral("device_power_switch"));
}

// Does nothing while the host has given no send function.
void DeviceListController::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_host.send)
        m_host.send(message, wParam, lParam);
}

// --- Building ---------------------------------------------------------------------------------

bool DeviceListController::BuildFamilyPage(int row, int variant) {
    // Builds one family from catalog row `row`, with `variant` choosing among the row's presets.
    // It returns false and leaves the window unchanged on a bad row, a missing preset, a kind with
    // no list, missing containers or a failed build.
    const DeviceCatalogData& data = m_catalog.data();
    const DeviceCatalogTable& table = data.rows;
    if (row < 0 || row >= kDeviceCatalogRowCount)
        return false;
    const DeviceKind familyKind = FamilyKind(table[static_cast<std::size_t>(row)].kind);
    const int presetIndex =
        FindDeviceListPresetForRow(table, data.listPresets, row, static_cast<WORD>(variant));
    const PageList list = ListOfKind(familyKind);
    CContainerUI* items = ItemList();
    CTabLayoutUI* pages = PageTabs();
    CTabLayoutUI* powers = PowerTabs();
    // Checked before anything is created, so these failures add no controls.
    if (presetIndex < 0 || list == PageListCount || !items || !pages || !powers)
        return false;
    const DeviceListPreset& preset = data.listPresets[static_cast<std::size_t>(presetIndex)];
    const DevicePagePreset& pagePreset = kDevicePagePresets[static_cast<std::size_t>(presetIndex)];

    // Each layout gets its own builder; only the page builder's error is logged.
    CDialogBuilder powerBuilder;
    auto* power = dynamic_cast<CMpDevicePowerUI*>(
        powerBuilder.Create(QString::fromLatin1(kPowerItemLayout), {}, m_callback, &m_pm));
    CDialogBuilder itemBuilder;
    auto* item = dynamic_cast<CDeviceOptionUI*>(
        itemBuilder.Create(QString::fromLatin1(preset.itemLayoutFile), {}, m_callback, &m_pm));
    CDialogBuilder pageBuilder;
    auto* page = dynamic_cast<DevicePage*>(
        pageBuilder.Create(QString::fromLatin1(pagePreset.pageLayoutFile), {}, m_callback, &m_pm));
    // None of the three has been added to the tree yet, so all are deleted here, including those
    // that were built.
    if (!power || !item || !page) {
        TIVREL_DEBUG(QStringLiteral("device family %1 has no page: %2")
                         .arg(QLatin1String(preset.itemName), pageBuilder.GetLastErrorMessage()));
        delete power;
        delete item;
        delete page;
        return false;
    }

    // Added first, so its index in the power tabs is known when the item's power tab is set below.
    powers->Add(power);
    power->SetDeviceType(preset.kind, preset.variant);
    m_powerItems.append(power);

    page->SetPageLayoutFile(QString::fromLatin1(pagePreset.pageLayoutFile));
    page->SetMainWindow(m_mainWindow);
    page->SetKeyCount(pagePreset.keyCount);
    page->SetLightCount(pagePreset.lightCount);
    page->SetFamilyIndex(presetIndex);
    page->SetStatusPoll(pagePreset.statusPoll != 0);
    page->SetLogoRecord(pagePreset.mouseValue);
    page->SetConfigBaseName(m_configBaseName);
    page->SetDeviceFolderName(QString::fromLatin1(preset.itemName));
    page->SetLightConfigBaseName(QString::fromLatin1(pagePreset.lightConfigBaseName));
    page->SetPowerItem(power);
    {
        // The listener holds a QPointer, so a failure reported after the page is destroyed is
        // dropped rather than handing the host a dangling page.
        QPointer<DevicePage> watched(page);
        page->SetWriteFailureListener([this, watched](bool macros) {
            if (watched && m_host.deviceWriteFailed)
                m_host.deviceWriteFailed(watched, macros);
        });
    }
    // Bound first to the row it was built from; OnCommandArrived binds again when a channel opens.
    page->BindCatalogRow(table[static_cast<std::size_t>(row)]);
    page->SetPageNumber(preset.pageFamily);
    // In the tree first: the page's build looks its controls up through the window.
    pages->Add(page);
    page->BuildKeyMaps();
    // This list is what Pages, AllPages and RemoveFamilyPages walk.
    m_pages[list].append(page);

    // Slot chosen by preset index, so the list order does not depend on which device arrived
    // first.
    items->AddAt(item, ItemSlotOf(presetIndex));
    item->SetHost(m_host.send);
    item->SetSynchro(false);
    if (COptionUI* select = item->SelectOption()) {
        select->SetGroup(QString::fromLatin1(preset.optionGroup));
        // Bound to the last tab, which is the page just added, on the assumption that Add appends.
        select->SetBindTab(QStringLiteral("device_switch"), pages->GetCount() - 1);
    }
    item->SetPowerTab(QString::fromLatin1(preset.powerTabLayout), powers->GetItemIndex(power));
    item->SetDeviceType(preset.kind, preset.variant);
    // Disabled and, below, hidden; ShowItem enables it together with showing it.
    item->SetEnabled(false);
    if (CControlUI* name = item->NameLabel())
        name->SetText(QString::fromLatin1(preset.itemName));
    item->SetPage(page);
    page->SetListItem(item);
    // Shown once its device is opened.
    item->SetVisible(false);
    // Called only once the page, item and power tab are all linked.
    if (m_host.pageBuilt)
        m_host.pageBuilt(page);
    return true;
}

// Items keep the order of the families' presets, whichever device came first.
int DeviceListController::ItemSlotOf(int familyIndex) const {
    // Stops at the first item with a later family or no page. For example, with items of families
    // 0, 2 and 5, family 3 gets slot 2; a family equal to an existing one goes after it.
    int slot = 0;
    while (slot < ItemCount() && Item(slot) && Item(slot)->Page() &&
           Item(slot)->Page()->FamilyIndex() <= familyIndex)
        ++slot;
    return slot;
}

void DeviceListController::RemoveFamilyPages() {
    // The last change made before quitting still reaches its device when the device
    // answers; a slow or silent one holds the end up for a bounded time only.
    QElapsedTimer grace;
    // One clock covers every page: if the first page's wait uses the whole grace, left drops to
    // zero or below and later pages are not waited for.
    grace.start();
    for (auto& list : m_pages) {
        for (const QPointer<DevicePage>& page : list) {
            const auto left = static_cast<int>(kShutdownGraceMs - grace.elapsed());
            if (page && left > 0)
                page->DeviceWork().WaitIdle(left);
        }
    }
    // A second pass, so that all waits end before any channel is shut; timers are stopped first so
    // none fires into a closed channel.
    for (auto& list : m_pages) {
        for (const QPointer<DevicePage>& page : list) {
            if (!page)
                continue;
            if (auto* item = dynamic_cast<CDeviceOptionUI*>(page->ListItem()))
                item->StopTimers();
            page->Channel().Shutdown();
            page->EventChannel().Shutdown();
        }
    }
    // Page destructors join the pages' own workers.
    for (auto& list : m_pages) {
        for (const QPointer<DevicePage>& page : list) {
            if (!page)
                continue;
            CControlUI* item = page->ListItem();
            // If the tab layout cannot be found, the page is deleted directly.
            if (CTabLayoutUI* pages = PageTabs())
                pages->Remove(page);
            else
                delete page.data();
            if (item) {
                if (CContainerUI* items = ItemList())
                    items->Remove(item);
            }
        }
        // Cleared per list, so Pages and AllPages return nothing afterwards.
        list.clear();
    }
    // Power items are removed only while the power tab layout can be found; the list is cleared
    // either way.
    for (const QPointer<CMpDevicePowerUI>& power : m_powerItems) {
        if (power) {
            if (CTabLayoutUI* powers = PowerTabs())
                powers->Remove(power);
        }
    }
    m_powerItems.clear();
}

// --- Look-ups ---------------------------------------------------------------------------------

int DeviceListController::ItemCount() const {
    CContainerUI* items = ItemList();
    return items ? items->GetCount() : 0;
}

// Null for an index out of range, including the -1 that the look-ups return, so results can be
// passed in unchecked.
CDeviceOptionUI* DeviceListController::Item(int index) const {
    CContainerUI* items = ItemList();
    if (!items || index < 0 || index >= items->GetCount())
        return nullptr;
    return dynamic_cast<CDeviceOptionUI*>(items->GetItemAt(index));
}

// Returns the first item whose page has this family, or -1 when there is none.
int DeviceListController::ItemIndexOfFamily(int familyIndex) const {
    for (int i = 0; i < ItemCount(); ++i) {
        CDeviceOptionUI* item = Item(i);
        if (item && item->Page() && item->Page()->FamilyIndex() == familyIndex)
            return i;
    }
    return -1;
}

int DeviceListController::VisibleItemCount() const {
    int count = 0;
    for (int i = 0; i < ItemCount(); ++i) {
        if (CDeviceOptionUI* item = Item(i); item && item->IsVisible())
            ++count;
    }
    return count;
}

// Hidden items never count as selected, even if their option is still set.
int DeviceListController::SelectedItemIndex() const {
    for (int i = 0; i < ItemCount(); ++i) {
        CDeviceOptionUI* item = Item(i);
        if (item && item->IsVisible() && item->SelectOption() && item->SelectOption()->IsSelected())
            return i;
    }
    return -1;
}

DevicePage* DeviceListController::SelectedPage() const {
    CDeviceOptionUI* item = Item(SelectedItemIndex());
    return item ? item->Page() : nullptr;
}

// Skips pages already destroyed; an out-of-range list, such as PageListCount, gives an empty
// result.
QList<DevicePage*> DeviceListController::Pages(PageList list) const {
    QList<DevicePage*> pages;
    if (list < 0 || list >= PageListCount)
        return pages;
    for (const QPointer<DevicePage>& page : m_pages[list]) {
        if (page)
            pages.append(page);
    }
    return pages;
}

QList<DevicePage*> DeviceListController::AllPages() const {
    QList<DevicePage*> pages;
    for (int list = 0; list < PageListCount; ++list)
        pages += Pages(static_cast<PageList>(list));
    return pages;
}

// Matches the page's bound entry against the row's entry with CatalogRowsEqual, not by index.
DevicePage* DeviceListController::PageBoundTo(int row) const {
    if (row < 0 || row >= kDeviceCatalogRowCount)
        return nullptr;
    const DeviceCatalogEntry& wanted = m_catalog.data().rows[static_cast<std::size_t>(row)];
    for (DevicePage* page : AllPages()) {
        if (CatalogRowsEqual(page->CatalogRow(), wanted))
            return page;
    }
    return nullptr;
}

// Does no bounds check, so callers must pass a valid row. A receiver with a partner resolves to
// the cable row, because pages are bound to cable rows.
DevicePage* DeviceListController::PageForRow(int row) const {
    const DeviceCatalogEntry& entry = m_catalog.data().rows[static_cast<std::size_t>(row)];
    if (IsReceiverKind(entry.kind) && entry.hasPartner)
        return PageBoundTo(entry.partner);
    return PageBoundTo(row);
}

CDeviceOptionUI* DeviceListController::ItemOfPage(const DevicePage* page) const {
    return page ? dynamic_cast<CDeviceOptionUI*>(page->ListItem()) : nullptr;
}

// True once the row's family has a page that carries a list item.
bool DeviceListController::HasItemFor(int row) const {
    return ItemOfPage(PageForRow(row)) != nullptr;
}

// --- Arrival and loss ---------------------------------------------------------------------------

void DeviceListController::OnDeviceArrived(int row) {
    if (row < 0 || row >= kDeviceCatalogRowCount)
        return;
    const DeviceCatalogEntry entry = m_catalog.row(row);
    DebugByKind(entry.kind, "添加一个键盘设备", "添加一个鼠标设备", "添加一个鼠标垫设备");
    // Both rows of a device share its command row's page, which a family gets when its
    // first device arrives; a receiver's page is bound to the cable row it partners.
    const DeviceCatalogTable& rows = m_catalog.data().rows;
    // The command row that has the same vendor, product and kind as the arriving row.
    const int commandRow =
        FindCatalogRow(rows, entry.vendorId, entry.productId, entry.kind, ROLE_COMMAND);
    // Builds the family page only once, from the cable partner when the command row is a receiver,
    // always with variant 0.
    if (commandRow >= 0 && !HasItemFor(commandRow)) {
        const DeviceCatalogEntry& command = rows[static_cast<std::size_t>(commandRow)];
        BuildFamilyPage(
            IsReceiverKind(command.kind) && command.hasPartner ? command.partner : commandRow, 0);
    }
    if (entry.role == ROLE_EVENT)
        OnEventArrived(row);
    else
        OnCommandArrived(row);
    // The window is raised on every arrival, even when the family already had a page.
    if (m_host.bringToFront)
        m_host.bringToFront();
}

void DeviceListController::OnCommandArrived(int row) {
    // Works on a snapshot, so entry stays fixed for the whole call.
    const DeviceCatalogTable table = m_catalog.snapshot();
    const DeviceCatalogEntry& entry = table[static_cast<std::size_t>(row)];
    const bool receiver = IsReceiverKind(entry.kind);
    // When HasPartnerPresent holds, nothing is opened again: a cable row switches the page's path,
    // and a receiver row leaves it as it is.
    if (HasPartnerPresent(table, row)) {
        if (!receiver)
            SwitchPath(row);
        return;
    }
    DevicePage* page = PageForRow(row);
    if (!page)
        return;
    tivrel::CommandChannel& channel = page->Channel();
    bool opened = false;
    // Done only while the channel is closed. The interface is closed and reopened under the
    // transfer lock, so no transfer can run meanwhile.
    if (!channel.IsOpen()) {
        const std::lock_guard lock(channel.TransferLock());
        HidDevice& hid = receiver ? channel.ReceiverInterface() : channel.CableInterface();
        hid.Close();
        if (hid.Open(entry.devicePath, true, true, true, false)) {
            channel.SetOpen(true);
            channel.SelectInterface(receiver ? kPathKindReceiver : kPathKindCable);
            // A receiver page is rebound to its cable partner so that PageBoundTo still finds it
            // by the cable row.
            const int bound = receiver && entry.hasPartner ? entry.partner : row;
            page->BindCatalogRow(table[static_cast<std::size_t>(bound)]);
            opened = true;
        }
    }
    // Event rows that arrived before this open are attached now.
    if (opened)
        OpenPresentEventRows(page);
    ShowNoDeviceTexts();
    CDeviceOptionUI* item = ItemOfPage(page);
    if (!item)
        return;
    // Only a cable arrival shows the item here, and it is selected only when no other item is
    // visible.
    if (!receiver) {
        const bool noneVisible = VisibleItemCount() == 0;
        ShowItem(ItemList()->GetItemIndex(item), true, noneVisible);
    }
    item->StartTimer(CDeviceOptionUI::kTimerInitialRead, kInitialReadDelay);
}

// A node lists its event collection before its command collection, so the event
// row arrives, and waits, before the page's command channel is open.
void DeviceListController::OpenPresentEventRows(DevicePage* page) {
    // Attaches each present event row that has a path and whose device matches the page's bound
    // entry, after mapping a receiver row to its partner.
    const DeviceCatalogTable table = m_catalog.snapshot();
    const DeviceCatalogEntry& bound = page->CatalogRow();
    for (const DeviceCatalogEntry& e : table) {
        if (e.role != ROLE_EVENT || e.present == 0 || e.devicePath.isEmpty())
            continue;
        const DeviceCatalogEntry& match =
            IsReceiverKind(e.kind) && e.hasPartner ? table[e.partner] : e;
        if (match.vendorId == bound.vendorId && match.productId == bound.productId &&
            match.kind == bound.kind)
            OpenEventChannel(page, e.kind, e.devicePath);
    }
}

// Attaches the event row to the first open page in its list whose bound device matches. Otherwise
// it logs and leaves the row for OpenPresentEventRows.
void DeviceListController::OnEventArrived(int row) {
    const DeviceCatalogTable table = m_catalog.snapshot();
    const DeviceCatalogEntry& entry = table[static_cast<std::size_t>(row)];
    const DeviceCatalogEntry& match =
        IsReceiverKind(entry.kind) && entry.hasPartner ? table[entry.partner] : entry;
    for (DevicePage* page : Pages(ListOfKind(entry.kind))) {
        const DeviceCatalogEntry& bound = page->CatalogRow();
        if (bound.vendorId == match.vendorId && bound.productId == match.productId &&
            bound.kind == match.kind && page->Channel().IsOpen()) {
            OpenEventChannel(page, entry.kind, entry.devicePath);
            return;
        }
    }
    TIVREL_DEBUG(QStringLiteral("event row %1 waits for its command channel").arg(row));
}

// Mirrors OnDeviceArrived, but builds nothing and does not raise the window.
void DeviceListController::OnDeviceLost(int row) {
    if (row < 0 || row >= kDeviceCatalogRowCount)
        return;
    const DeviceCatalogEntry entry = m_catalog.row(row);
    DebugByKind(entry.kind, "删除一个键盘设备", "删除一个鼠标设备", "删除一个鼠标垫设备");
    if (entry.role == ROLE_EVENT)
        OnEventLost(row);
    else
        OnCommandLost(row);
}

void DeviceListController::OnCommandLost(int row) {
    const DeviceCatalogTable table = m_catalog.snapshot();
    const DeviceCatalogEntry& entry = table[static_cast<std::size_t>(row)];
    if (IsMouseKind(entry.kind))
        TIVREL_DEBUG(QStringLiteral("鼠标设备丢失"));
    else if (IsKeyboardKind(entry.kind))
        TIVREL_DEBUG(QStringLiteral("键盘设备丢失"));
    // With the partner still present, losing the cable switches the page to the receiver path, and
    // losing the receiver changes nothing.
    if (HasPartnerPresent(table, row)) {
        if (!IsReceiverKind(entry.kind))
            SwitchPath(row);
        return;
    }
    DevicePage* page = PageForRow(row);
    if (!page)
        return;
    // Queued device work is dropped before the channel is marked closed.
    page->AbandonDeviceWork();
    {
        tivrel::CommandChannel& channel = page->Channel();
        // Both interfaces are closed under the transfer lock, whichever one was in use.
        const std::lock_guard lock(channel.TransferLock());
        channel.SetOpen(false);
        channel.CableInterface().Close();
        channel.ReceiverInterface().Close();
    }
    // Hiding also selects another visible item if this one was selected.
    if (CDeviceOptionUI* item = ItemOfPage(page)) {
        // A first read still due would show the item again for a device that is gone.
        item->StopTimers();
        HideAndReselect(ItemList()->GetItemIndex(item));
    }
    ShowNoDeviceTexts();
}

// Unlike arrival, this closes the event side of every matching page, whether or not its command
// channel is open.
void DeviceListController::OnEventLost(int row) {
    const DeviceCatalogEntry entry = m_catalog.row(row);
    const DeviceCatalogEntry& match = IsReceiverKind(entry.kind) && entry.hasPartner
                                          ? m_catalog.data().rows[entry.partner]
                                          : entry;
    for (DevicePage* page : Pages(ListOfKind(entry.kind))) {
        const DeviceCatalogEntry& bound = page->CatalogRow();
        if (bound.vendorId == match.vendorId && bound.productId == match.productId &&
            bound.kind == match.kind) {
            CloseEventChannel(page, entry.kind);
        }
    }
}

// Makes up to kLinkQueryAttempts queries and gives up at once if the channel closes. It pauses
// after every failure, the last included, and logs on every failure but the last. With 3 attempts:
// query, log, pause; query, log, pause; query, pause, false.
bool DeviceListController::WaitForLink(tivrel::CommandChannel& channel,
                                       const std::function<void(int)>& sleep) {
    for (int attempt = 1; attempt <= kLinkQueryAttempts; ++attempt) {
        if (!channel.IsOpen())
            return false;
        if (channel.LinkQuery())
            return true;
        if (attempt < kLinkQueryAttempts)
            TIVREL_DEBUG(QStringLiteral("获取2.4G模式失败"));
        if (sleep)
            sleep(kLinkQueryPauseMs);
        else
            QThread::msleep(kLinkQueryPauseMs);
    }
    return false;
}

// Moves the page's channel to the other path: from the receiver to this row's cable path, or from
// the cable to the partner's receiver path. The page is found by the row, then by its partner.
void DeviceListController::SwitchPath(int row) {
    const DeviceCatalogTable table = m_catalog.snapshot();
    const DeviceCatalogEntry& entry = table[static_cast<std::size_t>(row)];
    DevicePage* page = PageBoundTo(row);
    if (!page && entry.hasPartner)
        page = PageBoundTo(entry.partner);
    if (!page)
        return;
    tivrel::CommandChannel& channel = page->Channel();
    // The direction comes from the channel's current path, not from the row.
    const bool toCable = channel.IsReceiverPath();
    const QString target = toCable
                               ? entry.devicePath
                               : (entry.hasPartner ? table[entry.partner].devicePath : QString());
    bool reopened = false;
    page->AbandonDeviceWork();
    {
        const std::lock_guard lock(channel.TransferLock());
        channel.SetOpen(false);
        HidDevice& hid = toCable ? channel.CableInterface() : channel.ReceiverInterface();
        // The path left behind is let go of too: its node may vanish while unused.
        channel.CableInterface().Close();
        channel.ReceiverInterface().Close();
        reopened = !target.isEmpty() && hid.Open(target, true, true, true, false);
        if (reopened) {
            channel.SetOpen(true);
            channel.SelectInterface(toCable ? kPathKindCable : kPathKindReceiver);
        }
    }
    // A failed reopen leaves the channel closed and the item as it was.
    if (!reopened)
        return;
    CDeviceOptionUI* item = ItemOfPage(page);
    if (!toCable) {
        if (page->StatusPoll()) {
            // Queued before the status read, so the read waits for the link.
            tivrel::CommandChannel* switched = &channel;
            // The job captures the channel and the host's sleep function, not the controller.
            page->DeviceWork().Post(
                [switched, sleep = m_host.sleep](const tivrel::StopEvent&) {
                    WaitForLink(*switched, sleep);
                },
                "link-wait");
            TIVREL_DEBUG(QStringLiteral("path switch: reading the status through the receiver"));
            page->PollStatus();
        }
        if (item) {
            item->StartTimer(CDeviceOptionUI::kTimerLinkCheck, CDeviceOptionUI::kLinkCheckDelay);
            // On the receiver path the initial read runs at once, while the link check waits on
            // its timer.
            page->OnInitialRead();
            if (m_host.closeSettingsWindow)
                m_host.closeSettingsWindow();
        }
    } else {
        if (item) {
            item->StartTimer(CDeviceOptionUI::kTimerInitialRead, kInitialReadDelay);
            // Sends through the host the show-item message with the family index and 1, matching
            // OnShowItemMessage's familyIndex and show.
            Send(CDeviceOptionUI::kShowItemMessage, static_cast<WPARAM>(page->FamilyIndex()), 1);
            if (m_host.closeSettingsWindow)
                m_host.closeSettingsWindow();
        }
        // On the cable path the status read is queued with no link wait before it.
        if (page->StatusPoll())
            page->PollStatus();
    }
}

// --- Showing and selecting
// ------------------------------------------------------------------------

void DeviceListController::ShowPowerTabOf(CDeviceOptionUI* item) {
    // A negative power tab index disables the power tabs rather than selecting one.
    CTabLayoutUI* powers = PowerTabs();
    if (!powers || !item)
        return;
    if (item->PowerTabIndex() >= 0) {
        powers->SelectItem(item->PowerTabIndex());
        powers->SetEnabled(true);
    } else {
        powers->SetEnabled(false);
    }
}

void DeviceListController::WakeFrames() {
    for (int i = 0; i < ItemCount(); ++i) {
        if (CDeviceOptionUI* item = Item(i))
            item->WakeFrames();
    }
}

// Showing also enables the item, and selecting switches the page and power tabs. The visible items
// are then counted again to set the notice, the tabs, the tool windows and the sync controls. With
// three visible items and one synchronised, synchroCount is 1, so synchronisation is cleared on
// all of them.
void DeviceListController::ShowItem(int index, bool visible, bool select) {
    CDeviceOptionUI* item = Item(index);
    if (!item)
        return;
    item->SetVisible(visible);
    item->SetEnabled(visible);
    if (select) {
        CTabLayoutUI* pages = PageTabs();
        if (pages && item->Page())
            pages->SelectItem(item->Page());
        ShowPowerTabOf(item);
        item->WakeFrames();
    }
    // Also deselects when select is false.
    if (COptionUI* option = item->SelectOption())
        option->Selected(select);

    int visibleCount = 0;
    int synchroCount = 0;
    for (int i = 0; i < ItemCount(); ++i) {
        CDeviceOptionUI* other = Item(i);
        if (!other || !other->IsVisible())
            continue;
        ++visibleCount;
        if (other->SynchroOption() && other->SynchroOption()->IsSelected())
            ++synchroCount;
    }
    CControlUI* notice = m_pm.FindControl(QStringLiteral("No_device_Link"));
    if (notice) {
        notice->SetEnabled(visibleCount == 0);
        notice->SetVisible(visibleCount == 0);
        ShowNoDeviceTexts();
    }
    // With nothing visible, both tab layouts fall back to their first tab.
    if (visibleCount == 0) {
        if (CTabLayoutUI* powers = PowerTabs())
            powers->SelectItem(0);
        if (CTabLayoutUI* pages = PageTabs())
            pages->SelectItem(0);
    }
    if (CTabLayoutUI* pages = PageTabs())
        pages->SetVisible(visibleCount > 0);
    if (CTabLayoutUI* powers = PowerTabs())
        powers->SetVisible(visibleCount > 0);
    if (m_host.showDeviceToolWindows)
        m_host.showDeviceToolWindows(visibleCount > 0);
    if (m_host.showSyncControls)
        m_host.showSyncControls(visibleCount >= 2);
    // Lighting sync needs two devices or more.
    for (DevicePage* page : AllPages()) {
        if (auto* panel = dynamic_cast<CLightControlUI*>(page->LightingPanel()))
            panel->SetSyncAllowed(visibleCount >= 2);
    }
    if (synchroCount < 2) {
        for (int i = 0; i < ItemCount(); ++i) {
            if (CDeviceOptionUI* other = Item(i))
                other->SetSynchro(false);
        }
    }
}

// Only when the hidden item was visible and selected are the auxiliary windows closed, macro
// recording stopped and the first other visible item chosen. An index of -1 does nothing.
void DeviceListController::HideAndReselect(int index) {
    CDeviceOptionUI* item = Item(index);
    if (!item)
        return;
    int next = -1;
    if (item->IsVisible() && item->SelectOption() && item->SelectOption()->IsSelected()) {
        if (m_host.closeAuxiliaryWindows)
            m_host.closeAuxiliaryWindows();
        if (m_host.stopMacroRecording)
            m_host.stopMacroRecording();
        for (int i = 0; i < ItemCount(); ++i) {
            CDeviceOptionUI* other = Item(i);
            if (i != index && other && other->IsVisible()) {
                next = i;
                break;
            }
        }
    }
    // Hidden first, so the next ShowItem counts without it.
    ShowItem(index, false, false);
    if (next >= 0)
        ShowItem(next, true, true);
}

// A receiver whose device is switched off or out of reach is there: say so, rather
// than asking for a device to be plugged in.
void DeviceListController::ShowNoDeviceTexts() {
    // True when any page's channel is open on the receiver path.
    bool receiverWaiting = false;
    for (DevicePage* page : AllPages())
        receiverWaiting = receiverWaiting || (page->Channel().IsOpen() && page->IsReceiverPath());
    const QString suffix = receiverWaiting ? QStringLiteral("_receiver") : QString();
    // Both labels show language keys, so they follow a change of language.
    if (CControlUI* title = m_pm.FindControl(QStringLiteral("no_device_title")))
        title->SetText(QStringLiteral("no_device_title") + suffix);
    if (CControlUI* hint = m_pm.FindControl(QStringLiteral("no_device_hint")))
        hint->SetText(QStringLiteral("no_device_hint") + suffix);
}

// Hiding an unknown family does nothing; a shown item is selected only when no other item is
// visible.
void DeviceListController::OnShowItemMessage(int familyIndex, bool show) {
    const int index = ItemIndexOfFamily(familyIndex);
    if (!show) {
        HideAndReselect(index);
        TIVREL_DEBUG(QStringLiteral("device list: item %1 hidden").arg(familyIndex));
        return;
    }
    CDeviceOptionUI* item = Item(index);
    if (item && !item->IsVisible())
        ShowItem(index, true, VisibleItemCount() == 0);
}

// Moves in list order from the selected item, skipping hidden ones, with no wrap-around; it does
// nothing while no item is selected.
void DeviceListController::SelectRelative(int step) {
    const int from = SelectedItemIndex();
    if (from < 0)
        return;
    for (int i = from + step; i >= 0 && i < ItemCount(); i += step) {
        CDeviceOptionUI* item = Item(i);
        if (item && item->IsVisible()) {
            ShowItem(i, true, true);
            return;
        }
    }
}

void DeviceListController::SelectPrevious() {
    SelectRelative(-1);
}

void DeviceListController::SelectNext() {
    SelectRelative(1);
}

// Climbs from the sender, itself included, to the first device item and shows that item's power
// tab. The page tab follows from the tab binding set in BuildFamilyPage.
void DeviceListController::OnItemSelected(CControlUI* sender) {
    for (CControlUI* c = sender; c; c = qobject_cast<CControlUI*>(c->parentWidget())) {
        if (auto* item = dynamic_cast<CDeviceOptionUI*>(c)) {
            ShowPowerTabOf(item);
            return;
        }
    }
}
