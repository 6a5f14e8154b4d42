#pragma once

// The program's side of the device API on the session bus: the device list's pages
// published as devices (one per family with an open channel, its id the family's name
// and the path), and the calls on them carried out through the same steps as the
// window's controls. A setting or profile change is answered once the page's device
// worker has done the writes it queued, so a caller hears whether the device took it.
// Runs on the UI thread.

#include "platform/DeviceBusService.h"

#include <QObject>
#include <QTimer>

#include <functional>

class DeviceListController;
class DevicePage;
struct DeviceSetting;
struct DeviceSettingTable;
class QWidget;

class DeviceApi : public tivrel::DeviceBusBackend {
public:
    // How long a change waits for its device writes before it is answered as failed.
    static constexpr int kWriteTimeoutMs = 8000;

    using DeviceList = std::function<DeviceListController*()>;
    DeviceApi(DeviceList devices, QWidget* window, const QString& root);

    tivrel::DeviceBusService& Service() { return m_service; }
    // Something may have changed: the devices are published again once the event loop
    // is free (many calls, one publication).
    void Touch();
    // Told after each publication: others that follow the devices' state (the desktop
    // alerts) look then, rather than on a clock.
    void SetPublishListener(std::function<void()> listener) {
        m_publishListener = std::move(listener);
    }
    // The devices as they are now.
    std::vector<tivrel::BusDevice> Devices() const;

    void selectProfile(const QString& id, const QString& name, Done done) override;
    void getSetting(const QString& id, const QString& key, Done done) override;
    void setSetting(const QString& id, const QString& key, const QVariant& value,
                    Done done) override;
    void listSettings(const QString& id, Done done) override;

private:
    void Publish();
    // The page published as id, with its family's settings (nullptr when it has none).
    DevicePage* PageOf(const QString& id, const DeviceSettingTable** table) const;
    // The page and its setting key; nullptr, with done answered, when either is unknown.
    DevicePage* SettingOf(const QString& id, const QString& key, const Done& done,
                          const DeviceSetting** setting, int* index,
                          const DeviceSettingTable** table) const;
    // The page's answer to a change: after the writes it queued, WriteFailed when the
    // device missed one.
    void AnswerAfterWrites(DevicePage* page, const DeviceSettingTable* table, Done done);

    DeviceList m_deviceList;
    QWidget* m_window;
    tivrel::DeviceBusService m_service;
    QTimer m_publishSoon;
    std::function<void()> m_publishListener;
    // Queued answers die with the API.
    QObject m_context;
};
