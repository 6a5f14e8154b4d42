#include "ui/CDeviceOptionUI.h"

#include "pages/DeviceFamily.h"
#include "platform/DebugLog.h"
#include "platform/ProgramSettings.h"
#include "platform/SteadyTick.h"
#include "uikit/CPaintManagerUI.h"

#include <QEvent>

#include <algorithm>
#include <span>

namespace {

struct IconSet {
    DeviceKind kind;
    int variant; // -1: any
    const char* prefix;
};

// Kinds without a family of their own; families bring their icons.
constexpr IconSet kIconSets[] = {
    {4, -1, "hd_device_"},
    {5, -1, "hub_device_"},
};
constexpr const char* kUnknownPrefix = "unknow_device_";

QString IconName(const char* prefix, const char* image) {
    return QStringLiteral("common/device_ico/%1%2")
        .arg(QLatin1String(prefix), QLatin1String(image));
}

} // namespace

CDeviceOptionUI::CDeviceOptionUI(QWidget* parent) : CHorizontalLayoutUI(parent) {
    m_images = {IconName(kUnknownPrefix, "synchro_selected.png"),
                IconName(kUnknownPrefix, "synchro_normal.png"),
                IconName(kUnknownPrefix, "selected.png"), IconName(kUnknownPrefix, "normal.png")};
}

CControlUI* CDeviceOptionUI::FindChild(const QString& name) const {
    if (CPaintManagerUI* pm = GetManager())
        return pm->FindSubControlByName(const_cast<CDeviceOptionUI*>(this), name);
    return findChild<CControlUI*>(name);
}

COptionUI* CDeviceOptionUI::SynchroOption() {
    if (!m_synchro)
        m_synchro = dynamic_cast<COptionUI*>(FindChild(QStringLiteral("synchro_device_select")));
    return m_synchro;
}

COptionUI* CDeviceOptionUI::SelectOption() {
    if (!m_select)
        m_select = dynamic_cast<COptionUI*>(FindChild(QStringLiteral("device_select")));
    return m_select;
}

CControlUI* CDeviceOptionUI::NameLabel() {
    if (!m_nameLabel)
        m_nameLabel = FindChild(QStringLiteral("device_select_name"));
    return m_nameLabel;
}

void CDeviceOptionUI::SetDeviceType(DeviceKind kind, int variant) {
    m_kind = kind;
    m_variant = variant;
    const char* prefix = kUnknownPrefix;
    bool known = false;
    const DeviceFamily* family = kind == FamilyKind(kind) ? FindDeviceFamily(kind) : nullptr;
    if (family) {
        for (const FamilyIcon& icon : family->icons) {
            if (icon.variant < 0 || icon.variant == variant) {
                prefix = icon.prefix;
                known = true;
                break;
            }
        }
        // A family without an icon for this variant keeps the item's images.
        if (!known)
            return;
    }
    for (const IconSet& set : kIconSets) {
        if (!known && set.kind == kind && (set.variant < 0 || set.variant == variant)) {
            prefix = set.prefix;
            known = true;
        }
    }
    m_images = {IconName(prefix, "synchro_selected.png"), IconName(prefix, "synchro_normal.png"),
                IconName(prefix, "selected.png"), IconName(prefix, "normal.png")};
    UpdateIcons();
}

void CDeviceOptionUI::UpdateIcons() {
    COptionUI* select = SelectOption();
    if (!select)
        return;
    COptionUI* synchro = SynchroOption();
    const bool on = synchro && synchro->IsSelected();
    // The icon sits at the left of the button, beside the name.
    const auto placed = [](const QString& image) {
        return QStringLiteral("file='%1' dest='10,8,54,52'").arg(image);
    };
    select->SetNormalImage(placed(m_images[on ? SynchroNormal : Normal]));
    select->SetSelectedImage(placed(m_images[on ? SynchroSelected : Selected]));
}

void CDeviceOptionUI::SetSynchro(bool on) {
    if (COptionUI* synchro = SynchroOption())
        synchro->Selected(on);
    UpdateIcons();
}

bool CDeviceOptionUI::StartTimer(UINT id, UINT elapse) {
    CPaintManagerUI* pm = GetManager();
    return pm && pm->SetTimer(this, id, elapse);
}

void CDeviceOptionUI::StopTimers() {
    if (CPaintManagerUI* pm = GetManager())
        pm->KillTimer(this);
}

bool CDeviceOptionUI::Activate() {
    if (!CHorizontalLayoutUI::Activate())
        return false;
    SendNotify(DUI_MSGTYPE_SELECTCHANGED);
    return true;
}

void CDeviceOptionUI::SendShow(bool show) {
    if (m_send && m_page)
        m_send(kShowItemMessage, static_cast<WPARAM>(m_page->FamilyIndex()), show ? 1 : 0);
}

void CDeviceOptionUI::SetPage(DevicePage* page) {
    m_page = page;
    // "Lighting/StreamFrameMs" slows the live stream below the path's pace (never
    // faster): a frame every that many milliseconds.
    const int ms = tivrel::ProgramSettings().value(QLatin1String(kStreamFrameKey), 0).toInt();
    m_streamFrameMs = static_cast<UINT>(std::clamp(ms, 0, 1000));
    if (!page)
        return;
    page->installEventFilter(this);
    QPointer<CDeviceOptionUI> self(this);
    page->SetLinkListener([self](bool up) {
        if (self)
            self->OnLinkStateChanged(up);
    });
}

void CDeviceOptionUI::OnLinkStateChanged(bool up) {
    if (!m_page || !m_page->IsReceiverPath())
        return;
    if (up && m_waitingForLink) {
        StartTimer(kTimerInitialRead, kLinkAnswerDelay);
        return;
    }
    // The periodic check would see the same a second later.
    if (up != IsVisible())
        StartTimer(kTimerLinkCheck, kLinkAnswerDelay);
}

bool CDeviceOptionUI::OnReceiverWithChannel() const {
    return m_page && m_page->IsReceiverPath() && m_page->Channel().IsOpen();
}

void CDeviceOptionUI::DoTimer(UINT id) {
    // The frame timer repeats at its pace until OnLightFrame changes or stops it; the
    // others fire once and re-arm themselves.
    if (CPaintManagerUI* pm = GetManager(); pm && id != kTimerLightFrame)
        pm->KillTimer(this, id);
    if (!m_page)
        return;
    switch (id) {
    case kTimerLightFrame:
        OnLightFrame();
        break;
    case kTimerInitialRead:
        OnInitialRead();
        break;
    case kTimerResync:
        m_page->OnResync();
        break;
    case kTimerPollStatus:
        OnPollStatus();
        break;
    case kTimerLinkCheck:
        OnLinkCheck();
        break;
    default:
        CHorizontalLayoutUI::DoTimer(id);
        break;
    }
}

void CDeviceOptionUI::OnLightFrame() {
    // This one timer drives the page's preview: it steps the effect by the time that
    // passed and has the picture repaint the lights that changed, in one go.
    // A minimised window (the close button where the desktop has no tray) shows nothing.
    QWidget* window = m_page->window();
    // A picture may sit on one tab of the page only: on the others it rests too.
    const auto& pictures = m_page->Pictures();
    const bool pictureShown =
        pictures.empty() || std::any_of(pictures.begin(), pictures.end(),
                                        [](const auto& p) { return p && p->isVisible(); });
    const bool shown = m_page->isVisible() && pictureShown && !window->isMinimized();
    m_page->Engine().SetPictureShown(shown);
    const bool streams = m_page->StreamsLightFrames();
    // Nobody sees the picture and the device takes no frames: the timer stops until
    // WakeFrames (the page shown, the window restored, the preview switched on).
    m_framesResting = !streams && !(m_page->LightPreview() && shown);
    if (m_framesResting) {
        // Their Show events wake the frames when their tab is chosen.
        for (const auto& picture : pictures) {
            if (picture)
                picture->installEventFilter(this);
        }
        StopFrames();
        return;
    }
    const UINT pictureDelay = window->isActiveWindow() ? kPictureFrameDelay : kInactiveFrameDelay;
    for (const auto& picture : pictures) {
        if (picture)
            picture->HoldChanges(true);
    }
    m_page->StepPreview();
    m_page->SendLightFrame();
    // A device fed frames faster than the eye needs gets its picture repainted at the
    // picture's own pace (half a stream frame early counts as on time).
    const DWORD now = tivrel::SteadyTickMs();
    const UINT slack = streams ? m_frameDelay / 2 : pictureDelay;
    if (!shown || now - m_pictureShownAt + slack >= pictureDelay) {
        m_pictureShownAt = now;
        for (const auto& picture : pictures) {
            if (picture)
                picture->FlushChanges();
        }
    }
    if (!m_page->Channel().IsOpen()) {
        StopFrames();
        return;
    }
    // Devices fed with frames get them at the path's pace; for the others only the
    // picture follows, slower while the window is not the active one.
    UINT delay = std::max({m_page->IsReceiverPath() ? kReceiverFrameDelay : kCableFrameDelay,
                           m_streamFrameMs, m_page->StreamFrameDelay()});
    if (!streams)
        delay = pictureDelay;
    ArmFrames(delay);
}

void CDeviceOptionUI::ArmFrames(UINT delay) {
    CPaintManagerUI* pm = GetManager();
    // Re-arming a running timer at its own pace would only cost a restart a frame.
    if (pm && delay == m_frameDelay && pm->HasTimer(this, kTimerLightFrame))
        return;
    m_frameDelay = delay;
    StartTimer(kTimerLightFrame, delay);
}

void CDeviceOptionUI::StopFrames() {
    if (CPaintManagerUI* pm = GetManager())
        pm->KillTimer(this, kTimerLightFrame);
    // What the last frames changed is painted when the picture is seen again.
    if (m_page) {
        for (const auto& picture : m_page->Pictures()) {
            if (picture)
                picture->HoldChanges(false);
        }
    }
}

bool CDeviceOptionUI::eventFilter(QObject* watched, QEvent* event) {
    // However the page came on screen, its resting frames start again.
    // (The type first: a page being destroyed is no DevicePage any more.)
    if (event->type() == QEvent::Show && m_page &&
        (watched == m_page || qobject_cast<CSelectPanelUI*>(watched)))
        WakeFrames();
    return CHorizontalLayoutUI::eventFilter(watched, event);
}

void CDeviceOptionUI::WakeFrames() {
    if (!m_framesResting || !m_page)
        return;
    m_framesResting = false;
    ArmFrames(kFirstFrameDelay);
}

void CDeviceOptionUI::OnInitialRead() {
    if (OnReceiverWithChannel() && !m_page->IsLinkUp()) {
        m_waitingForLink = true;
        CountLinkMiss();
        if (IsVisible())
            SendShow(false);
        StartTimer(kTimerInitialRead, kLinkRetryPeriod);
        return;
    }
    m_waitingForLink = false;
    SendShow(true);
    if (!m_page)
        return;
    m_page->OnInitialRead();
    m_linkMisses = 0;
    ArmFrames(kFirstFrameDelay);
    if (m_page->StatusPoll() && m_page->Channel().IsOpen())
        StartTimer(kTimerPollStatus, kStatusDelay);
    if (m_page->IsReceiverPath())
        StartTimer(kTimerLinkCheck, kLinkCheckDelay);
}

void CDeviceOptionUI::OnPollStatus() {
    m_page->PollStatus();
    if (m_page->StatusPoll())
        StartTimer(kTimerPollStatus, kStatusPeriod);
}

void CDeviceOptionUI::OnLinkCheck() {
    if (m_page->IsReceiverPath()) {
        const bool up = m_page->IsLinkUp();
        if (up && !IsVisible()) {
            TIVREL_DEBUG(QStringLiteral("receiver: the device is in reach again"));
            SendShow(true);
            if (m_page && m_page->StatusPoll())
                m_page->PollStatus();
        } else if (!up && IsVisible()) {
            TIVREL_DEBUG(QStringLiteral("receiver: the device is out of reach"));
            SendShow(false);
        }
        if (m_page && m_page->IsReceiverPath())
            StartTimer(kTimerLinkCheck, kLinkRetryPeriod);
    }
}
