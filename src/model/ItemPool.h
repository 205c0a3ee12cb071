#pragma once
// Blocks for the objects of the data model. A large collection holds
// dozens of small objects per comic (credits, sections, lists): taken one
// by one from the general heap they cost a header each and most of the
// time of a first load. The pool hands out blocks of a few sizes from large
// slabs and keeps freed blocks for the next object of their size; the
// slabs stay with the process, ready for the next collection opened.
#include <cstddef>
#include <vector>

namespace ItemPool {

// Any size; what the pool does not serve comes from the general heap.
void* Allocate(std::size_t size);
// The size given must be the one the block was allocated with.
void Free(void* block, std::size_t size) noexcept;
// Whether sizes that have grown large cut their slabs from 2 MB blocks advised for huge
// pages (on by default); slabs already made stay as they are. For measuring
// what the huge pages cost or save on a machine.
void SetHugeSlabs(bool on) noexcept;

// What one size of block holds: slab bytes taken from the system, and the
// bytes of its blocks in use (handed out and not given back).
struct TClassUsage {
    std::size_t blockSize = 0;
    std::size_t slabBytes = 0;
    std::size_t usedBytes = 0;
};
// Every size that has a slab, for measuring where the pool's memory lies.
std::vector<TClassUsage> Usage();

} // namespace ItemPool

// Objects of a class that derives from this come from the pool.
struct TPoolAllocated {
    static void* operator new(std::size_t size) { return ItemPool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { ItemPool::Free(block, size); }
};
