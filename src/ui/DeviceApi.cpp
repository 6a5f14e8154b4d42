#include "ui/DeviceApi.h"

#include "pages/DeviceFamily.h"
#include "pages/DevicePage.h"
#include "pages/DeviceSettings.h"
#include "platform/DebugLog.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/CMpDevicePowerUI.h"
#include "ui/DeviceListController.h"
#include "ui/ProfileCommands.h"

#include <QPointer>

#include <memory>

using tivrel::BusAnswer;
using tivrel::BusDevice;

namespace {

QString IdOf(const DeviceFamily& family, const DevicePage& page) {
    return QString::fromLatin1(family.name) +
           (page.IsReceiverPath() ? QStringLiteral("-receiver") : QStringLiteral("-cable"));
}

BusAnswer Error(SettingResult::Status status, const QString& text) {
    using S = SettingResult::Status;
    switch (status) {
    case S::NoSuchSetting:
        return BusAnswer::Error(tivrel::kDeviceErrorNoSuchSetting, text);
    case S::InvalidValue:
        return BusAnswer::Error(tivrel::kDeviceErrorInvalidValue, text);
    case S::DeviceBusy:
        return BusAnswer::Error(tivrel::kDeviceErrorDeviceBusy, text);
    case S::WriteFailed:
        return BusAnswer::Error(tivrel::kDeviceErrorWriteFailed, text);
    case S::Done:
        break;
    }
    return {};
}

BusAnswer NoDevice(const QString& id) {
    return BusAnswer::Error(tivrel::kDeviceErrorNoSuchDevice,
                            QStringLiteral("%1 is not attached (any more)").arg(id));
}

BusAnswer Busy() {
    return BusAnswer::Error(tivrel::kDeviceErrorDeviceBusy,
                            QStringLiteral("the device is being read; try again in a moment"));
}

// Battery percent and charging from the power item's last status (-1: none yet).
void ReadPower(const DevicePage& page, BusDevice* device) {
    auto* power = dynamic_cast<CMpDevicePowerUI*>(page.PowerItem());
    if (!power || !power->LastStatus())
        return;
    const auto& status = *power->LastStatus();
    device->battery = std::min<int>(status[0], 100);
    device->charging = status[1] == 1;
}

// The profile the page works on is the list's selection once the page switched to it
// (a list choice takes effect after a moment); until then the one published before.
void ReadProfiles(DevicePage& page, const QString& published, BusDevice* device) {
    const CDeviceProfileUI* panel = ProfileCommands::FindPanel(&page);
    if (!panel)
        return;
    device->profiles = panel->ProfileNames();
    const int selected = panel->SelectedIndex();
    device->activeProfile = !panel->SelectedId().isEmpty() &&
                                    page.CurrentProfileId() == panel->SelectedId() &&
                                    selected >= 0 && selected < device->profiles.size()
                                ? device->profiles[selected]
                                : published;
}

} // namespace

DeviceApi::DeviceApi(DeviceList devices, QWidget* window, const QString& root)
    : m_deviceList(std::move(devices)), m_window(window), m_service(*this, root) {
    m_publishSoon.setSingleShot(true);
    m_publishSoon.setInterval(0);
    QObject::connect(&m_publishSoon, &QTimer::timeout, &m_context, [this] { Publish(); });
}

void DeviceApi::Touch() {
    if (!m_publishSoon.isActive())
        m_publishSoon.start();
}

void DeviceApi::Publish() {
    // A new status (the battery) is published as soon as the page shows it.
    if (DeviceListController* list = m_deviceList()) {
        for (DevicePage* page : list->AllPages()) {
            if (auto* power = dynamic_cast<CMpDevicePowerUI*>(page->PowerItem()))
                power->SetStatusListener([this] { Touch(); });
        }
    }
    m_service.publish(Devices());
    if (m_publishListener)
        m_publishListener();
}

std::vector<BusDevice> DeviceApi::Devices() const {
    std::vector<BusDevice> devices;
    DeviceListController* list = m_deviceList();
    if (!list)
        return devices;
    for (DevicePage* page : list->AllPages()) {
        const DeviceFamily* family = FindDeviceFamily(page->FamilyKindOfPage());
        // Only a device the page drives now is listed.
        if (!family || !family->name || !page->Channel().IsOpen())
            continue;
        BusDevice d;
        d.id = IdOf(*family, *page);
        d.family = QString::fromLatin1(family->name);
        d.path = page->IsReceiverPath() ? QStringLiteral("receiver") : QStringLiteral("cable");
        // Behind the receiver the item shows only while the device is in reach.
        CControlUI* item = page->ListItem();
        d.connected = !item || item->IsVisible();
        d.name = QString::fromLatin1(family->name);
        if (auto* device = dynamic_cast<CDeviceOptionUI*>(item); device && device->NameLabel())
            d.name = device->NameLabel()->GetText();
        tivrel::CommandChannel& channel = page->Channel();
        d.firmware =
            (page->IsReceiverPath() ? channel.ReceiverInterface() : channel.CableInterface())
                .Attributes()
                .VersionNumber;
        ReadPower(*page, &d);
        QString published;
        for (const BusDevice& before : m_service.devices()) {
            if (before.id == d.id)
                published = before.activeProfile;
        }
        ReadProfiles(*page, published, &d);
        devices.push_back(std::move(d));
    }
    return devices;
}

DevicePage* DeviceApi::PageOf(const QString& id, const DeviceSettingTable** table) const {
    DeviceListController* list = m_deviceList();
    if (!list)
        return nullptr;
    for (DevicePage* page : list->AllPages()) {
        const DeviceFamily* family = FindDeviceFamily(page->FamilyKindOfPage());
        if (family && family->name && page->Channel().IsOpen() && IdOf(*family, *page) == id) {
            *table = family->settings;
            return page;
        }
    }
    return nullptr;
}

void DeviceApi::AnswerAfterWrites(DevicePage* page, const DeviceSettingTable* table, Done done) {
    Touch();
    // Answered once: by the page's worker reaching this point, or by the time-out when
    // the worker dropped what waited (an unplug).
    auto answered = std::make_shared<bool>(false);
    QPointer<DevicePage> guard(page);
    auto finish = [answered, guard, table, done](bool timedOut) {
        if (*answered)
            return;
        *answered = true;
        if (timedOut || !guard) {
            done(BusAnswer::Error(tivrel::kDeviceErrorWriteFailed,
                                  QStringLiteral("the device did not take the change in time")));
            return;
        }
        if (table && table->writeFailed && table->writeFailed(*guard)) {
            done(BusAnswer::Error(tivrel::kDeviceErrorWriteFailed,
                                  QStringLiteral("the device did not take the change; the "
                                                 "program sends it again when it answers")));
            return;
        }
        done({});
    };
    QObject* context = &m_context;
    // After every exchange queued so far; their results reach this thread first.
    const bool posted = page->DeviceWork().Post([context, finish](const tivrel::StopEvent&) {
        QMetaObject::invokeMethod(
            context, [finish] { finish(false); }, Qt::QueuedConnection);
    });
    if (!posted) {
        finish(true);
        return;
    }
    QTimer::singleShot(kWriteTimeoutMs, &m_context, [finish] { finish(true); });
}

// --- Calls --------------------------------------------------------------------------------------

void DeviceApi::selectProfile(const QString& id, const QString& name, Done done) {
    const DeviceSettingTable* table = nullptr;
    DevicePage* page = PageOf(id, &table);
    if (!page) {
        done(NoDevice(id));
        return;
    }
    CDeviceProfileUI* panel = ProfileCommands::FindPanel(page);
    if (!panel) {
        done(BusAnswer::Error(tivrel::kDeviceErrorInvalidValue,
                              QStringLiteral("%1 has no profiles").arg(id)));
        return;
    }
    const QStringList names = panel->ProfileNames();
    const qsizetype index = names.indexOf(name);
    if (index < 0) {
        done(BusAnswer::Error(
            tivrel::kDeviceErrorInvalidValue,
            QStringLiteral("no profile \"%1\" (%2)").arg(name, names.join(QStringLiteral(", ")))));
        return;
    }
    if (!page->TakesChanges()) {
        done(Busy());
        return;
    }
    TIVREL_DEBUG(QStringLiteral("device API: %1 switches to profile %2").arg(id, name));
    // As a choice in the profile list: selected, loaded, shown and written.
    panel->SelectProfile(static_cast<int>(index), false);
    ProfileCommands::ApplySelected(page, m_window);
    AnswerAfterWrites(page, table, std::move(done));
}

DevicePage* DeviceApi::SettingOf(const QString& id, const QString& key, const Done& done,
                                 const DeviceSetting** setting, int* index,
                                 const DeviceSettingTable** table) const {
    DevicePage* page = PageOf(id, table);
    if (!page) {
        done(NoDevice(id));
        return nullptr;
    }
    *setting = *table ? FindSetting(**table, key, index) : nullptr;
    if (!*setting) {
        done(BusAnswer::Error(tivrel::kDeviceErrorNoSuchSetting,
                              QStringLiteral("%1 has no setting %2").arg(id, key)));
        return nullptr;
    }
    return page;
}

void DeviceApi::getSetting(const QString& id, const QString& key, Done done) {
    const DeviceSettingTable* table = nullptr;
    const DeviceSetting* setting = nullptr;
    int index = 0;
    DevicePage* page = SettingOf(id, key, done, &setting, &index, &table);
    if (!page)
        return;
    if (!page->TakesChanges()) {
        done(Busy());
        return;
    }
    BusAnswer answer;
    answer.value = setting->get(*page, index);
    done(answer);
}

void DeviceApi::setSetting(const QString& id, const QString& key, const QVariant& value,
                           Done done) {
    const DeviceSettingTable* table = nullptr;
    const DeviceSetting* setting = nullptr;
    int index = 0;
    DevicePage* page = SettingOf(id, key, done, &setting, &index, &table);
    if (!page)
        return;
    QVariant typed;
    QString why;
    if (!ValueOfType(setting->type, value, &typed, &why)) {
        done(BusAnswer::Error(tivrel::kDeviceErrorInvalidValue,
                              QStringLiteral("%1: %2").arg(key, why)));
        return;
    }
    if (!page->TakesChanges()) {
        done(Busy());
        return;
    }
    const SettingResult result = setting->set(*page, index, typed);
    if (!result.ok()) {
        done(Error(result.status, QStringLiteral("%1: %2").arg(key, result.text)));
        return;
    }
    TIVREL_DEBUG(QStringLiteral("device API: %1 %2 = %3").arg(id, key, typed.toString()));
    AnswerAfterWrites(page, table, std::move(done));
}

void DeviceApi::listSettings(const QString& id, Done done) {
    const DeviceSettingTable* table = nullptr;
    DevicePage* page = PageOf(id, &table);
    BusAnswer answer;
    if (!page) {
        done(NoDevice(id));
        return;
    }
    if (!table) {
        done(answer); // a family without settings yet
        return;
    }
    if (!page->TakesChanges()) {
        done(Busy());
        return;
    }
    for (const DeviceSetting& s : table->settings) {
        for (int i = 0; i < std::max(s.count, 1); ++i)
            answer.settings.append({SettingKey(s, i), SettingSignature(s.type), s.get(*page, i)});
    }
    done(answer);
}
