#pragma once

// One entry of the device list: the family's icon, name and selection button,
// and the timers that drive the family's device page (initial read, light
// frames, status poll, link checks on the receiver). Shows and hides go through
// the main window (message 3331) so that the list's selection stays whole.

#include "pages/DevicePage.h"
#include "platform/MessageNumbers.h"
#include "uikit/CHorizontalLayoutUI.h"
#include "uikit/COptionUI.h"

#include <QPointer>

#include <array>
#include <functional>

class CDeviceOptionUI : public CHorizontalLayoutUI {
    Q_OBJECT
public:
    // Item timers.
    static constexpr UINT kTimerLightFrame = DevicePage::kTimerLightFrame;
    static constexpr UINT kTimerInitialRead = DevicePage::kTimerInitialRead;
    static constexpr UINT kTimerResync = DevicePage::kTimerResync;
    static constexpr UINT kTimerPollStatus = DevicePage::kTimerPollStatus;
    static constexpr UINT kTimerLinkCheck = DevicePage::kTimerLinkCheck;

    static constexpr UINT kShowItemMessage =
        tivrel::kMsgShowDeviceItem; // wParam family index, lParam 1 show / 0 hide
    static constexpr int kLinkMissWrap = 20;
    static constexpr UINT kFirstFrameDelay = 30;
    static constexpr UINT kCableFrameDelay = 10;
    static constexpr UINT kReceiverFrameDelay = 50;
    // The picture alone (the device shows the effect itself) follows it at 10 frames a
    // second, 4 while another window is the active one: each frame costs a repaint of
    // the window and a flush to the display server, whatever the few lights it shows.
    static constexpr UINT kPictureFrameDelay = 100;
    static constexpr UINT kInactiveFrameDelay = 250;
    static constexpr char kStreamFrameKey[] = "Lighting/StreamFrameMs";
    static constexpr UINT kStatusDelay = 50;
    static constexpr UINT kStatusPeriod = 2000;
    static constexpr UINT kLinkCheckDelay = 2000;
    static constexpr UINT kLinkRetryPeriod = 3000;
    // After the page heard the link change.
    static constexpr UINT kLinkAnswerDelay = 1;

    // Synchronous message to the main window.
    using HostSend = std::function<LRESULT(UINT, WPARAM, LPARAM)>;

    enum Image { SynchroSelected, SynchroNormal, Selected, Normal, ImageCount };

    explicit CDeviceOptionUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("DeviceOption"); }

    void SetHost(HostSend send) { m_send = std::move(send); }
    // The item follows the page's link news at once instead of at its next check.
    void SetPage(DevicePage* page);
    DevicePage* Page() const { return m_page; }

    COptionUI* SynchroOption();
    COptionUI* SelectOption();
    CControlUI* NameLabel();

    // Chooses the icon set of the family kind and variant and shows it.
    void SetDeviceType(DeviceKind kind, int variant);
    DeviceKind Kind() const { return m_kind; }
    QString ImageName(Image image) const { return m_images[image]; }
    // Normal/selected or, with the synchro option on, their synchro versions.
    void UpdateIcons();
    void SetSynchro(bool on);

    void SetPowerTab(const QString& layout, int index) {
        m_powerTab = layout;
        m_powerIndex = index;
    }
    QString PowerTabName() const { return m_powerTab; }
    int PowerTabIndex() const { return m_powerIndex; }

    int LinkMisses() const { return m_linkMisses; }
    void CountLinkMiss() { m_linkMisses = (m_linkMisses + 1) % kLinkMissWrap; }

    // Arms one of the item's timers (one-shot: each handler re-arms itself).
    bool StartTimer(UINT id, UINT elapse);
    void StopTimers();
    // The picture may be on screen again (the window shown or restored, the page
    // selected): resting frames start at once.
    void WakeFrames();
    void DoTimer(UINT id) override;
    bool FramesResting() const { return m_framesResting; }

    // Reports "selectchanged" for the item, as a click on its selection button does.
    bool Activate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnLightFrame();
    // The frame timer at delay (left running when it already is), or stopped.
    void ArmFrames(UINT delay);
    void StopFrames();
    void OnInitialRead();
    void OnPollStatus();
    void OnLinkCheck();
    void OnLinkStateChanged(bool up);
    bool OnReceiverWithChannel() const;
    void SendShow(bool show);
    CControlUI* FindChild(const QString& name) const;

    HostSend m_send;
    QPointer<DevicePage> m_page;
    UINT m_streamFrameMs = 0;
    QPointer<COptionUI> m_synchro;
    QPointer<COptionUI> m_select;
    QPointer<CControlUI> m_nameLabel;
    DeviceKind m_kind = 0;
    int m_variant = 0;
    std::array<QString, ImageCount> m_images;
    QString m_powerTab;
    int m_powerIndex = -1;
    int m_linkMisses = 0;
    bool m_waitingForLink = false;
    bool m_framesResting = false;
    UINT m_frameDelay = 0;      // the frame timer's pace when it was last armed
    DWORD m_pictureShownAt = 0; // when the picture last got what the frames changed
};
