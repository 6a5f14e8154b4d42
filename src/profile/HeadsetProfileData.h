#pragma once

// Profile of a headset page: adds the eight audio settings and the equaliser tables.

#include "profile/CBasicProfiledata.h"

#include <QStringList>

#include <array>
#include <vector>

class HeadsetProfileData : public CBasicProfiledata {
public:
    static constexpr int kBandCount = 10;
    static constexpr int kUserPreset = 13;

    // "SystemSetStages": MagicEnable, MagicType, EqType, CustomEqSeletIndex, MicInSelect,
    // MicInValue, MicMoniterSelect, MicMoniterValue.
    std::array<DWORD, 8> GetSystemSettings();
    void SetSystemSettings(const std::array<DWORD, 8>& values);

    // Bands of fixed preset p ("EQHzValueInfo"): row p for 1-12, row 1 for 0 and above
    // 13; preset 13 (the user's) has no fixed row and reads empty. A missing band reads
    // as 0 and is created with 0.
    std::vector<int> GetEqBands(int preset);
    // Stores the bands of fixed preset p; preset 13 writes nothing.
    void SetEqBands(int preset, const std::vector<int>& bands);

    // User preset i of "CustomEQHzValueInfo"; empty when it is not stored.
    std::vector<int> GetCustomEqBands(int index);
    void SetCustomEqBands(int index, const std::vector<int>& bands);
    // "CustomEQNameInfo".
    QStringList GetCustomEqNames();
    void SetCustomEqNames(const QStringList& names);

    // Removes user preset i from both the names and the band table, keeping them aligned.
    void RemoveCustomEqPreset(int index);

    // Row of "EQHzValueInfo" that preset p uses; -1 for the user preset.
    static int EqRowOf(int preset);

private:
    std::vector<int> ReadBands(Json::Value& row);
    static void WriteBands(Json::Value& row, const std::vector<int>& bands);

    std::array<DWORD, 8> m_system{};
};
