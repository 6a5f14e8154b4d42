#pragma once

// The mouse page's device logic without its screen: the configuration protocol, the
// profile loads, the event readers of the cable and receiver event interfaces, the
// lighting preview and the status poll. The page owns one and calls it from the
// user-interface thread; the worker threads hand their work back to that thread
// through the poster and never touch the page or the profile themselves. With a
// device worker attached, reads and writes of the mouse run there.

#include "device/CommandChannel.h"
#include "device/DeviceCatalog.h"
#include "lighting/LightEffectEngine.h"
#include "lighting/MousePreviewEffects.h"
#include "mouse/IMousePageView.h"
#include "mouse/MouseProtocol.h"
#include "pages/EventReaderThread.h"
#include "pages/IUiPoster.h"
#include "pages/PreviewPacer.h"
#include "profile/CMouseProfiledata.h"

#include <QString>

#include <memory>

class MouseDeviceLogic {
public:
    static constexpr char kLightConfigBaseName[] = "kavro_light";

    // channel and eventChannel are the page's command and event channels; every
    // reference must outlive this object.
    MouseDeviceLogic(tivrel::CommandChannel& channel, tivrel::CommandChannel& eventChannel,
                     CMouseProfiledata& profile, LightEffectEngine& engine, IUiPoster& poster,
                     IMousePageView& view);
    ~MouseDeviceLogic(); // stops the event readers and the preview
    MouseDeviceLogic(const MouseDeviceLogic&) = delete;
    MouseDeviceLogic& operator=(const MouseDeviceLogic&) = delete;

    MouseProtocol& Protocol() { return m_protocol; }
    // The exchanges with the mouse run on worker; results come back through poster.
    void AttachWorker(DeviceWorker* worker, IUiPoster* poster) {
        m_protocol.Exchanger().Attach(worker, poster);
    }
    MousePreviewEffects& PreviewEffects() { return m_effects; }
    PreviewPacer& Preview() { return m_preview; }

    // Files: the device data folder (ends with '/'), the current profile identifier.
    void SetDataFolder(const QString& folder);
    QString DataFolder() const { return m_folder; }
    void SetCurrentProfileId(const QString& id) { m_profileId = id; }
    QString CurrentProfileId() const { return m_profileId; }
    // Profile file := folder + id + ".Json"; light configuration := folder +
    // "kavro_light" + ".config".
    void SetProfilePaths();

    // Loads the current profile file and takes its records; 1.
    int ReloadProfile();
    // Lighting of the profile into the page: the lighting state, the per-light list,
    // the light configuration and the custom effect steps.
    void ApplyProfile();
    // The factory profile replaces the current profile file (nothing is sent).
    void ResetToFactoryProfile();

    // Timer 1001: profile, key table, performance block, panels, preview. Until the
    // block is read the page takes no change.
    void ReadDeviceState();
    // Timer 1002: performance block (the whole state while the key table is
    // missing), panels.
    void RereadPerformance();
    // How often a failed first read is tried again.
    static constexpr int kReadRetries = 3;
    // Timer 1005: the power item's status; 1 when read.
    int PollStatus(bool pollPaused);
    // Behind the receiver with the mouse linked.
    bool IsLinkUp();

    // The device list's event rows: kind 2 (cable) or 6 (receiver).
    bool OpenEventInterface(DeviceKind kind, const QString& path);
    ThreadWaitResult CloseEventInterface(DeviceKind kind);
    EventReaderThread* EventReader(DeviceKind kind);

    void StartPreview() { m_preview.Start(); }
    void StopPreview() { m_preview.Stop(); }

    // What an event code asks for, on the user-interface thread.
    void HandleEvent(WORD code, unsigned actions);
    // A profile event: the profile index becomes the code's low four bits and the
    // factory profile is reloaded (only while the command channel is open).
    void HandleProfileEvent(WORD code);
    void ReactiveStart();

private:
    EventReaderThread::EventHandler MakeEventHandler();
    void UpdateEventChannelFlag();
    void DeviceStateRead(bool blockRead);

    tivrel::CommandChannel& m_channel;
    tivrel::CommandChannel& m_eventChannel;
    CMouseProfiledata& m_profile;
    LightEffectEngine& m_engine;
    IMousePageView& m_view;
    QString m_folder;
    QString m_profileId;
    int m_readRetries = 0;
    MouseProtocol m_protocol;
    MousePreviewEffects m_effects;
    // Tasks posted to the user-interface thread check this before they run, so none
    // reaches a destroyed object.
    std::shared_ptr<MouseDeviceLogic*> m_alive;
    EventReaderThread m_cableEvents;
    EventReaderThread m_receiverEvents;
    PreviewPacer m_preview;
};
