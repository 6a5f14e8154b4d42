#pragma once

// The lighted mouse pad's page. The pad has lighting only: the page keeps the
// profile's lighting in a cached 21-byte block, writes it into the pad, reads it back
// when the pad reports a change (its own button), and animates the effect on the
// drawn pad. Exchanges with the pad run on the page's device worker; the event
// reader and the preview thread reach the page only through tasks posted to the
// user-interface thread.

#include "lighting/PadPreviewEffects.h"
#include "mousepad/PadLightBlock.h"
#include "pages/DeviceExchanger.h"
#include "pages/DevicePage.h"
#include "pages/EventReaderThread.h"
#include "pages/PreviewPacer.h"
#include "pages/QtUiPoster.h"
#include "profile/CBasicProfiledata.h"

#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class CLightControlUI;

// What another family that carries the pad's lighting (the headset) changes.
struct PadPageTraits {
    DeviceKind kind = DEVICE_KIND_MOUSE_PAD;
    int lightFamilyNumber = 2; // the page family number in the lighting tables
    const char* picture = "mousepad_device_key_light";
    PadWaveShape wave;
};

class MousePadPage : public DevicePage {
    Q_OBJECT
public:
    // Page family number of the pad in the lighting tables.
    static constexpr int kLightFamilyNumber = 2;
    static constexpr int kMaxLightLevel = 4;
    static constexpr int kInfoSize = 34;
    static constexpr UINT kResyncDelayMs = 500;
    static constexpr WORD kResyncEvent = 0x0401;
    // How often a first read that failed is tried again.
    static constexpr int kReadRetries = 3;

    explicit MousePadPage(QWidget* parent = nullptr);
    ~MousePadPage() override;
    const PadPageTraits& Traits() const { return m_traits; }

    QString GetClass() const override { return QStringLiteral("HalvexMousePadDevice"); }

    CBasicProfiledata& Profile() { return m_profile; }
    PadPreviewEffects& PreviewEffects() { return m_effects; }
    PreviewPacer& Preview() { return m_preview; }
    const PadLightBlock& CachedBlock() const { return m_block; }
    const std::array<BYTE, kInfoSize>& InfoBlock() const { return m_info; }
    // Whether the pad's block was read since it arrived: until then a change would
    // overwrite the pad's own bytes with zeros.
    bool BlockRead() const { return m_blockRead; }
    // The outcome of the last lighting write, once it came back (1 written, 0 not).
    int LastWriteResult() const { return m_lastWriteResult; }

    // --- Event interface (cable only) ------------------------------------------------------
    bool OpenEventInterface(DeviceKind kind, const QString& path) override;
    ThreadWaitResult CloseEventInterface(DeviceKind kind) override;
    // What the event reader's handler does with a code, on the user-interface thread.
    void HandleEvent(WORD code);

    // --- Name lists (LoadLightingConfig) -------------------------------------------------
    QStringList MacroNames() const { return m_macroNames; }
    QStringList BuiltInEffectNames() const { return m_effectNames; }
    QList<bool> BuiltInEffectVisible() const { return m_effectVisible; }
    QList<int> ModeCodes() const { return m_modeCodes; }
    void SetModeCodes(const QList<int>& codes) { m_modeCodes = codes; }
    QStringList AreaNames() const { return m_areaNames; }
    QStringList CustomEffectNames() const { return m_customEffectNames; }

    // --- Family operations ---------------------------------------------------------------
    virtual void BuildPage();
    std::array<DWORD, 4> GetLightParams() const override;
    AudioLightInfo GetAudioLightInfo() override { return m_profile.GetAudioLightInfo(); }
    void SetAudioLightInfo(const AudioLightInfo& info) override {
        m_profile.SetAudioLightInfo(info);
    }
    void PreviewWave();
    void PreviewColumnSweep();
    void PreviewRingSweep();
    // Page steps: the information block, and the lighting block of the pad's profile.
    void ReadInfoBlock();
    void ReadLightBlock();

    // --- Replaced operations ---------------------------------------------------------------
    void BuildKeyMaps() override;
    int ApplyProfile() override;
    void StepPreview() override { m_preview.Advance(); }
    void OnInitialRead() override;
    void OnResync() override;
    void PollStatus() override;
    int ReloadProfile() override;
    void RefreshPanels() override;
    void LoadDefaults() override;
    int WriteLighting(int slot) override;
    void LoadLightingConfig() override;
    void MarkActiveLights() override;
    QString GetProfilePath() const override { return m_profile.GetProfilePath(); }
    void SaveProfile() override { m_profile.Save(); }
    void SetPageNumber(int number) override;
    void SetLightParams(const std::array<DWORD, 4>& words) override;
    bool TakesChanges() const override { return m_blockRead; }
    void RestoreFactoryDefaults() override;

protected:
    MousePadPage(const PadPageTraits& traits, CBasicProfiledata* profile, QWidget* parent);
    CBasicProfiledata* ProfileData() override { return m_profileData; }
    void DeviceStateLost() override;
    CLightControlUI* LightPanel() const;
    PadLightBlock& Block() { return m_block; }

private:
    PadPageTraits m_traits;
    // What a block read brought back: P and the record, or nothing when it failed.
    struct BlockReadResult {
        BYTE profile = 0;
        std::array<BYTE, PadLightBlock::kReadSize> record{};
    };
    using BlockReply = std::optional<BlockReadResult>;

    // The lighting panel shows the page's lighting record.
    void ShowLighting();
    // Posts a block read; then(read) runs on the user-interface thread afterwards.
    void PostBlockRead(std::function<void(bool read)> then);
    // Takes a block the pad answered with; false when the read failed (nothing changes).
    bool TakeBlock(const BlockReply& reply);
    // The preview follows the cached block's effect and speed.
    void ShowCachedEffect();

    CBasicProfiledata m_ownProfile;
    // The family's profile: the pad's own, or a derived family's.
    CBasicProfiledata& m_profile;
    CBasicProfiledata* m_profileData;

protected:
    QtUiPoster m_poster;
    DeviceExchanger m_exchanger;

private:
    PadPreviewEffects m_effects;
    PreviewPacer m_preview;
    EventReaderThread m_events;

    PadLightBlock m_block;
    LightInfo m_lightInfo;
    std::array<BYTE, kInfoSize> m_info{};
    bool m_blockRead = false;
    int m_readRetries = 0;
    int m_lastWriteResult = -1;

    QStringList m_macroNames;
    QStringList m_effectNames;
    QList<bool> m_effectVisible;
    QList<int> m_modeCodes;
    QStringList m_areaNames;
    QStringList m_customEffectNames;
    int m_filledModes = -1;
};
