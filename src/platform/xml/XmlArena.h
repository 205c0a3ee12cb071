#pragma once
// A region of its own for the XML documents one thread makes and drops by
// the hundred (a printout's chunks). Made in the general heap, each chunk's
// nodes land in the holes a large open collection leaves there: building,
// walking and freeing them then costs more the larger the collection. While
// a TXmlArena::TUse lives, every libxml2 and libxslt allocation of its
// thread is handed out in order from one reserved region, and all of it is
// dropped at once when the use ends. Other threads, and this one outside a
// use, allocate as before; a block is always given back to whoever made it.
#include <cstddef>

// Routes libxml2's allocation functions through the region's; called once
// before the parser is set up (XmlDocument does it).
void InstallXmlArenaAllocator();

class TXmlArena {
public:
    // Takes the region for this thread; inactive (everything as before) when
    // another thread holds it or it cannot be reserved.
    TXmlArena();
    // Gives the region's pages back.
    ~TXmlArena();
    TXmlArena(const TXmlArena&) = delete;
    TXmlArena& operator=(const TXmlArena&) = delete;

    // False in the address sanitizer's build, where nothing is routed.
    static bool Enabled();
    bool Active() const { return mActive; }
    // Bytes handed out by the region at most, over its uses.
    std::size_t HighWater() const;

    // For its life the thread's XML allocations come from the arena; when
    // it ends they are all dropped, so nothing made during it may be used
    // after it (documents, results, texts not copied out). Nothing that can
    // run other code (events, callbacks) may run during it.
    class TUse {
    public:
        explicit TUse(TXmlArena& arena);
        ~TUse();
        TUse(const TUse&) = delete;
        TUse& operator=(const TUse&) = delete;

    private:
        // False when the arena is inactive or a use already runs here.
        bool mRouting;
    };

private:
    bool mActive = false;
};

// While it lives, this thread allocates from the heap even within a use:
// for what may outlive the use (a parsed document, a compiled stylesheet,
// the thread's parser).
class TXmlArenaPause {
public:
    TXmlArenaPause();
    ~TXmlArenaPause();
    TXmlArenaPause(const TXmlArenaPause&) = delete;
    TXmlArenaPause& operator=(const TXmlArenaPause&) = delete;

private:
    bool mWasRouting;
};
