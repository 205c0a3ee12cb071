#include "platform/xml/XmlArena.h"

#include "platform/Sanitizers.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The address sanitizer must see each of libxml2's blocks on its own, so it
// gets the general heap (as the item pool does).
constexpr bool kArenaOn = !kAddressSanitizer;

// Address space only: pages are taken as they are first written. A chunk
// of a printout needs some megabytes; what does not fit goes to the heap.
constexpr std::size_t kRegionBytes = std::size_t(512) << 20;
// Each block starts with its size, for realloc; blocks stay 16-aligned.
constexpr std::size_t kHeader = 16;

struct TRegion {
    // Set once and kept for the life of the process, so that a block is
    // known as the region's however late it is freed.
    std::atomic<char*> begin{nullptr};
    std::atomic<bool> taken{false};
    // Used only by the thread that holds the region.
    char* next = nullptr;
    char* last = nullptr;
    std::size_t highWater = 0;
};

TRegion gRegion;
// Whether this thread's XML allocations come from the region now.
thread_local bool tRouting = false;

bool InRegion(const void* pointer)
{
    const char* begin = gRegion.begin.load(std::memory_order_acquire);
    const auto* bytes = static_cast<const char*>(pointer);
    return begin && bytes >= begin && bytes < begin + kRegionBytes;
}

std::size_t& SizeOf(void* block)
{
    return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - kHeader);
}

std::size_t Rounded(std::size_t size)
{
    return (size + 15) & ~std::size_t(15);
}

void* TakeFromRegion(std::size_t size)
{
    char* const end = gRegion.begin.load(std::memory_order_relaxed) + kRegionBytes;
    const std::size_t need = kHeader + Rounded(size);
    if (std::size_t(end - gRegion.next) < need)
        return nullptr;
    gRegion.last = gRegion.next;
    gRegion.next += need;
    *reinterpret_cast<std::size_t*>(gRegion.last) = size;
    gRegion.highWater =
        std::max(gRegion.highWater, std::size_t(gRegion.next - gRegion.begin.load(std::memory_order_relaxed)));
    return gRegion.last + kHeader;
}

void* ArenaMalloc(std::size_t size)
{
    if (tRouting)
        if (void* block = TakeFromRegion(size))
            return block;
    return std::malloc(size);
}

// A block of the region is dropped with the region's use; only the last
// one handed out is taken back at once (a buffer that grows and shrinks).
void ArenaFree(void* block)
{
    if (!block)
        return;
    if (!InRegion(block)) {
        std::free(block);
        return;
    }
    if (tRouting && static_cast<char*>(block) - kHeader == gRegion.last) {
        gRegion.next = gRegion.last;
        gRegion.last = nullptr;
    }
}

void* ArenaRealloc(void* block, std::size_t size)
{
    if (!block)
        return ArenaMalloc(size);
    if (!InRegion(block))
        return std::realloc(block, size);
    const std::size_t old = SizeOf(block);
    char* const header = static_cast<char*>(block) - kHeader;
    char* const end = gRegion.begin.load(std::memory_order_relaxed) + kRegionBytes;
    if (tRouting && header == gRegion.last && std::size_t(end - header) >= kHeader + Rounded(size)) {
        SizeOf(block) = size;
        gRegion.next = header + kHeader + Rounded(size);
        gRegion.highWater =
            std::max(gRegion.highWater, std::size_t(gRegion.next - gRegion.begin.load(std::memory_order_relaxed)));
        return block;
    }
    void* moved = ArenaMalloc(size);
    if (moved) {
        std::memcpy(moved, block, std::min(old, size));
        ArenaFree(block);
    }
    return moved;
}

char* ArenaStrdup(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(ArenaMalloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

bool ReserveRegion()
{
    static const bool reserved = [] {
        void* pages = mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1, 0);
        if (pages == MAP_FAILED)
            return false;
        gRegion.begin.store(static_cast<char*>(pages), std::memory_order_release);
        return true;
    }();
    return reserved;
}

} // namespace

bool TXmlArena::Enabled()
{
    return kArenaOn;
}

void InstallXmlArenaAllocator()
{
    if (!kArenaOn)
        return;
    static std::once_flag once;
    std::call_once(once, [] { xmlMemSetup(ArenaFree, ArenaMalloc, ArenaRealloc, ArenaStrdup); });
}

TXmlArena::TXmlArena()
{
    if (!kArenaOn)
        return;
    InstallXmlArenaAllocator();
    if (gRegion.taken.exchange(true))
        return;
    if (!ReserveRegion()) {
        gRegion.taken.store(false);
        return;
    }
    gRegion.next = gRegion.begin.load(std::memory_order_relaxed);
    gRegion.last = nullptr;
    gRegion.highWater = 0;
    mActive = true;
}

TXmlArena::~TXmlArena()
{
    if (!mActive)
        return;
    char* const begin = gRegion.begin.load(std::memory_order_relaxed);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    madvise(begin, (gRegion.highWater + page - 1) / page * page, MADV_DONTNEED);
    gRegion.next = begin;
    gRegion.last = nullptr;
    gRegion.taken.store(false);
}

std::size_t TXmlArena::HighWater() const
{
    return mActive ? gRegion.highWater : 0;
}

TXmlArena::TUse::TUse(TXmlArena& arena) : mRouting(arena.Active() && !tRouting)
{
    if (mRouting)
        tRouting = true;
}

TXmlArena::TUse::~TUse()
{
    if (!mRouting)
        return;
    // The thread's last error may hold texts of the region.
    xmlResetLastError();
    tRouting = false;
    gRegion.next = gRegion.begin.load(std::memory_order_relaxed);
    gRegion.last = nullptr;
}

TXmlArenaPause::TXmlArenaPause() : mWasRouting(tRouting)
{
    tRouting = false;
}

TXmlArenaPause::~TXmlArenaPause()
{
    tRouting = mWasRouting;
}
