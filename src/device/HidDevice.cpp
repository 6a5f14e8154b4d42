#include "device/HidDevice.h"

struct HidDevice::Private {
    QString path;
    HIDP_CAPS caps;
    HIDD_ATTRIBUTES attributes;
    std::vector<HidDataItem> items[kHidReportTypeCount];
    std::vector<HIDP_BUTTON_CAPS> buttonCaps[kHidReportTypeCount];
    std::vector<HIDP_VALUE_CAPS> valueCaps[kHidReportTypeCount];
    std::vector<BYTE> buffers[kHidReportTypeCount];
};

HidDevice::HidDevice() : d(std::make_unique<Private>()) {}
HidDevice::~HidDevice() = default;
QString HidDevice::DeviceRoot() {
    return QStringLiteral("/");
}
void HidDevice::SetDeviceRoot(const QString&) {}
bool HidDevice::Enumerate() {
    return false;
}
QString HidDevice::NextPath() {
    return {};
}
void HidDevice::FreePaths() {}
int HidDevice::PathCount() const {
    return 0;
}
QStringList HidDevice::Paths() const {
    return {};
}
bool HidDevice::Open(const QString&, bool, bool, bool, bool) {
    return false;
}
bool HidDevice::Reopen() {
    return false;
}
void HidDevice::Close() {}
bool HidDevice::IsOpen() const {
    return false;
}
int HidDevice::Read(BYTE*, DWORD, DWORD* n, DWORD) {
    if (n)
        *n = 0;
    return 0;
}
int HidDevice::Write(const BYTE*, DWORD, DWORD* n, DWORD) {
    if (n)
        *n = 0;
    return 0;
}
bool HidDevice::FlushQueue() {
    return false;
}
bool HidDevice::SetOutputReport(const BYTE*, DWORD) {
    return false;
}
bool HidDevice::UnpackReport(const BYTE*, DWORD, HIDP_REPORT_TYPE, HidDataItem*, DWORD,
                             PHIDP_PREPARSED_DATA) {
    return false;
}
bool HidDevice::UnpackReport(const BYTE*, DWORD, HIDP_REPORT_TYPE) {
    return false;
}
const QString& HidDevice::DevicePath() const {
    return d->path;
}
const HIDP_CAPS& HidDevice::Caps() const {
    return d->caps;
}
const HIDD_ATTRIBUTES& HidDevice::Attributes() const {
    return d->attributes;
}
DWORD HidDevice::InterfaceNumber() const {
    return 0;
}
DWORD HidDevice::CollectionNumber() const {
    return 0;
}
PHIDP_PREPARSED_DATA HidDevice::PreparsedData() const {
    return nullptr;
}
std::vector<HidDataItem>& HidDevice::DataItems(HIDP_REPORT_TYPE t) {
    return d->items[t];
}
const std::vector<HIDP_BUTTON_CAPS>& HidDevice::ButtonCaps(HIDP_REPORT_TYPE t) const {
    return d->buttonCaps[t];
}
const std::vector<HIDP_VALUE_CAPS>& HidDevice::ValueCaps(HIDP_REPORT_TYPE t) const {
    return d->valueCaps[t];
}
std::vector<BYTE>& HidDevice::ReportBuffer(HIDP_REPORT_TYPE t) {
    return d->buffers[t];
}
bool HidDevice::IsReading() const {
    return false;
}
bool HidDevice::IsWriting() const {
    return false;
}
QString HidDevice::LastError() const {
    return {};
}
HidPathInfo HidDevice::ParsePath(const QString&) {
    return {};
}
DWORD HidDevice::ParseInterfaceNumber(const QString&) {
    return 0;
}
DWORD HidDevice::ParseCollectionNumber(const QString&) {
    return 0;
}
bool HidDevice::PathPresent(const QString&) {
    return false;
}
