// A stand-in for the Bluetooth batch scanner's device library, with the
// entry points the layer binds. The tests set how it answers through
// fakeflic_set and read how often it was called through fakeflic_calls.
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One plain mutex guards the settings, the call counters and the barcode queue. It is not
// recursive: the exported functions lock it once and then call Setting and Count, which rely on it
// being held and would deadlock if they locked it themselves.
std::mutex gLock;
std::map<std::string, int> gSettings = {
    {"version", 32}, {"stored", 0}, {"configure", 1}, {"firmware", 1}, {"busy", 0}, {"errors", 0},
};
std::map<std::string, int> gCalls;
std::vector<std::string> gBarcodes;
// Index of the next barcode to hand out. Reading moves it on and leaves the list alone, so with
// three barcodes added and one read the count is 3 - 1 = 2.
std::size_t gNext = 0;
// Busy answers still to give. Setting "busy" to 2 makes two FlicGetBarCodeCount calls return kBusy
// and the third give the count, while the setting itself stays 2.
int gBusyLeft = 0;
const std::uint32_t kBusy = 0x20010016;
const std::uint32_t kNoMore = 0x20010004;
const std::uint64_t kHandle = 4711;

int Setting(const char* key)
{
    // The index operator adds a missing key with 0, so an unknown or mistyped key reads as
    // switched off.
    return gSettings[key];
}

void Count(const char* name)
{
    ++gCalls[name];
}

void Text(char* buffer, std::uint16_t length, const char* text)
{
    // strncpy leaves out the terminator when the text fills the buffer, hence the forced zero
    // below: "FLIC-1" in a buffer of 4 becomes "FLI".
    std::strncpy(buffer, text, length);
    if (length > 0)
        buffer[length - 1] = 0;
}

} // namespace

extern "C" {

// --- Control ---
void fakeflic_set(const char* key, int value)
{
    std::lock_guard lock(gLock);
    gSettings[key] = value;
    if (std::string(key) == "busy")
        gBusyLeft = value;
}
void fakeflic_reset()
{
    std::lock_guard lock(gLock);
    gCalls.clear();
    gBarcodes.clear();
    gNext = 0;
    gBusyLeft = 0;
    // These defaults repeat the initialiser of gSettings and must change together with it, or the
    // first test would start from other settings than those after a reset.
    gSettings = {{"version", 32}, {"stored", 0}, {"configure", 1}, {"firmware", 1}, {"busy", 0}, {"errors", 0}};
}
void fakeflic_add_barcode(const char* barcode)
{
    std::lock_guard lock(gLock);
    gBarcodes.emplace_back(barcode);
}
int fakeflic_calls(const char* name)
{
    std::lock_guard lock(gLock);
    // The name must match the text passed to Count. A function that does not count itself, such as
    // FlicClearBarCodes, reads as 0 however often it ran.
    return gCalls[name];
}

// --- The library ---
std::int32_t FlicAPIGetVersion()
{
    std::lock_guard lock(gLock);
    Count("FlicAPIGetVersion");
    return Setting("version");
}

std::uint32_t FlicConnectionOpen(std::uint64_t* handle, const char* application, void*)
{
    std::lock_guard lock(gLock);
    Count("FlicConnectionOpen");
    // A refused open is counted too, and leaves the handle untouched. "stored" starts at 0, so
    // opening fails until a test sets it.
    if (!Setting("stored") || std::strcmp(application, "Morvane") != 0)
        return 1;
    *handle = kHandle;
    return 0;
}

std::uint32_t FlicConnectionConfigure(std::uint64_t* handle, const char*, std::uint16_t, std::int32_t, void*)
{
    std::lock_guard lock(gLock);
    Count("FlicConnectionConfigure");
    if (!Setting("configure"))
        return 2;
    *handle = kHandle;
    return 0;
}

std::uint32_t FlicSetAutoDownloadEnabled(std::uint64_t, std::int32_t) { return 0; }
std::uint32_t FlicSetSupplementalMode(std::uint64_t, std::int32_t) { return 0; }
std::uint32_t FlicGetDevIDStr(std::uint64_t, char* buffer, std::uint16_t length)
{
    Text(buffer, length, "FLIC-1");
    return 0;
}
std::uint32_t FlicGetFwVerStr(std::uint64_t, char* buffer, std::uint16_t length)
{
    std::lock_guard lock(gLock);
    Text(buffer, length, "2.0");
    // The version text is written before the result is chosen, so a failing call fills the buffer
    // as well and only the return code tells them apart.
    return Setting("firmware") ? 0 : 3;
}
std::uint32_t FlicRequestDownload(std::uint64_t)
{
    std::lock_guard lock(gLock);
    Count("FlicRequestDownload");
    return 0;
}
std::uint32_t FlicGetBarCodeCount(std::uint64_t, std::uint16_t* count)
{
    std::lock_guard lock(gLock);
    Count("FlicGetBarCodeCount");
    // A negative busy setting: busy for ever.
    if (Setting("busy") < 0)
        return kBusy;
    if (gBusyLeft > 0) {
        --gBusyLeft;
        return kBusy;
    }
    *count = std::uint16_t(gBarcodes.size() - gNext);
    return 0;
}
std::uint32_t FlicGetBarCode(std::uint64_t, char* buffer, std::uint16_t* length, std::uint64_t* stamp)
{
    std::lock_guard lock(gLock);
    Count("FlicGetBarCode");
    // An error answer for ever: the reader must stop on its own.
    if (Setting("errors"))
        return 9;
    if (gNext >= gBarcodes.size())
        return kNoMore;
    // The length goes both ways: buffer size with terminator on entry, text length without it on
    // return. "12345" with a size of 4 comes back as "123" and 3, so a caller has to set the size
    // again before each read.
    Text(buffer, *length, gBarcodes[gNext].c_str());
    *length = std::uint16_t(std::strlen(buffer));
    *stamp = 0;
    ++gNext;
    return 0;
}
std::uint32_t FlicClearBarCodes(std::uint64_t) { return 0; }
std::uint32_t FlicSetTimeReference(std::uint64_t) { return 0; }
std::uint32_t FlicClose(std::uint64_t)
{
    std::lock_guard lock(gLock);
    Count("FlicClose");
    return 0;
}
std::uint32_t FlicGetLastError() { return 9; }
std::uint32_t FlicGetErrorMsg(std::uint32_t, char* buffer, std::uint16_t* length)
{
    Text(buffer, *length, "device error");
    *length = std::uint16_t(std::strlen(buffer));
    return 0;
}
}
