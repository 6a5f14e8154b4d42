#include "profile/CMouseProfiledata.h"

#include "profile/JsonFile.h"

#include <algorithm>

namespace {

DpiStage ReadStage(const Json::Value& v) {
    DpiStage s;
    s.active = static_cast<BYTE>(JsonUInt(JsonAt(v, "StageActive")));
    s.xy = static_cast<BYTE>(JsonUInt(JsonAt(v, "StageXY")));
    s.dpiX = static_cast<WORD>(JsonUInt(JsonAt(v, "StageDPIX")));
    s.dpiY = static_cast<WORD>(JsonUInt(JsonAt(v, "StageDPIY")));
    s.red = static_cast<BYTE>(JsonUInt(JsonAt(v, "StageColorR")));
    s.green = static_cast<BYTE>(JsonUInt(JsonAt(v, "StageColorG")));
    s.blue = static_cast<BYTE>(JsonUInt(JsonAt(v, "StageColorB")));
    return s;
}

void WriteStage(Json::Value& v, const DpiStage& s) {
    JsonSlot(v, "StageActive") = Json::UInt(s.active);
    v["StageXY"] = Json::UInt(s.xy);
    v["StageDPIX"] = Json::UInt(s.dpiX);
    v["StageDPIY"] = Json::UInt(s.dpiY);
    v["StageColorR"] = Json::UInt(s.red);
    v["StageColorG"] = Json::UInt(s.green);
    v["StageColorB"] = Json::UInt(s.blue);
}

WORD Word(const Json::Value& object, const char* key) {
    return static_cast<WORD>(JsonUInt(JsonAt(object, key)));
}

} // namespace

std::vector<DpiStage> CMouseProfiledata::GetDpiStages() {
    const Json::Value& stages = JsonAt(m_section, "DPIStages");
    const Json::Value& list = JsonAt(stages, "StageDPIs");
    const Json::ArrayIndex count = std::min<Json::ArrayIndex>(JsonCount(list), kMaxStages);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        const DpiStage stage = ReadStage(list[i]);
        if (i < m_stages.size())
            m_stages[i] = stage;
        else
            m_stages.push_back(stage);
    }
    const Json::Value& active = JsonAt(stages, "StageActive");
    if (!active.isNull())
        m_activeStage = static_cast<int>(JsonUInt(active));
    return m_stages;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStage>& stages) {
    m_stages = stages;
    if (m_stages.size() > kMaxStages)
        m_stages.resize(kMaxStages);
    Json::Value& list = JsonSlot(JsonSlot(WritableSection(), "DPIStages"), "StageDPIs");
    for (std::size_t i = 0; i < m_stages.size(); ++i)
        WriteStage(JsonSlot(list, static_cast<Json::ArrayIndex>(i)), m_stages[i]);
}

void CMouseProfiledata::SetActiveStage(int index) {
    m_activeStage = index < 0 ? 0 : index;
    JsonSlot(JsonSlot(WritableSection(), "DPIStages"), "StageActive") = Json::UInt(m_activeStage);
}

SystemStagesRecord CMouseProfiledata::GetSystemStages() {
    const Json::Value& system = JsonAt(m_section, "SystemStages");
    const Json::Value& report = JsonAt(m_section, "ReportStages");
    SystemStagesRecord& r = m_system;
    r.SetDoubleClickTime(Word(system, "DoubleClickTime"));
    r.SetMouseSpeed(Word(system, "MouseSpeed"));
    r.SetPointerPrecision(Word(system, "PointerPrecision"));
    r.SetScrollPage(Word(system, "ScorllPage"));
    r.SetWheelLines(Word(system, "WheelScorlllinse"));
    r.SetLedStatus(Word(system, "Led_Status"));
    r.SetCableRateIndex(Word(report, "StageActive"));
    r.SetReceiverRateIndex(Word(report, "StageActive24G"));
    return r;
}

void CMouseProfiledata::SetSystemStages(const SystemStagesRecord& record) {
    const WORD ledStatus = m_system.LedStatus();
    m_system = record;
    m_system.SetLedStatus(ledStatus);
    Json::Value& system = JsonSlot(WritableSection(), "SystemStages");
    JsonSlot(system, "DoubleClickTime") = Json::UInt(record.DoubleClickTime());
    system["MouseSpeed"] = Json::UInt(record.MouseSpeed());
    system["PointerPrecision"] = Json::UInt(record.PointerPrecision());
    system["ScorllPage"] = Json::UInt(record.ScrollPage());
    system["WheelScorlllinse"] = Json::UInt(record.WheelLines());
    system["ReportSelectItem"] = Json::UInt(record.CableRateIndex());
    Json::Value& report = JsonSlot(m_section, "ReportStages");
    JsonSlot(report, "StageActive") = Json::UInt(record.CableRateIndex());
    report["StageActive24G"] = Json::UInt(record.ReceiverRateIndex());
}
