#pragma once

// Profile of a mouse or mouse pad page: adds the DPI stages, the active stage and the
// pointer values with the report rates.

#include "profile/CBasicProfiledata.h"

#include <vector>

class CMouseProfiledata : public CBasicProfiledata {
public:
    static constexpr int kMaxStages = 7;

    // "DPIStages": merges the stored stages over the cached list (a shorter stored list
    // leaves the later cached stages as they were) and takes the active index.
    std::vector<DpiStage> GetDpiStages();
    int GetActiveStage() const { return m_activeStage; }
    // Writes every member of every given stage.
    void SetDpiStages(const std::vector<DpiStage>& stages);
    void SetActiveStage(int index);

    // "SystemStages" and "ReportStages"; the two rate indexes are 0 without "ReportStages".
    SystemStagesRecord GetSystemStages();
    // Writes the pointer values and both rate indexes; "Led_Status" stays as stored.
    void SetSystemStages(const SystemStagesRecord& record);

private:
    std::vector<DpiStage> m_stages;
    int m_activeStage = 0;
    SystemStagesRecord m_system;
};
