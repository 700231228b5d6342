// The engine's allocation primitives and raw memory helpers.
//
// Every block the engine hands around (buffer storage, string copies, output bytes taken by a
// host) comes from MemAlloc and goes back through MemFree, so that any part of the engine can
// free what another part allocated.
#pragma once

#include <cstddef>

namespace quenvar {

// A new block of at least `size` uninitialised bytes, or null when memory runs out.
void* MemAlloc(std::size_t size);
// Releases a block from MemAlloc, MemAllocZeroed, MemRealloc or MemDuplicate; null is ignored.
void MemFree(void* block);

// MemAlloc filled with zero bytes; null on failure.
void* MemAllocZeroed(std::size_t size);
// Resizes a MemAlloc block (a null block allocates). On failure returns null and the old block
// stays valid.
void* MemRealloc(void* block, std::size_t size);
// Copies between ranges that must not overlap; returns the destination.
void* MemCopy(void* destination, const void* source, std::size_t size);
// Copies between ranges that may overlap; returns the destination.
void* MemMove(void* destination, const void* source, std::size_t size);
// Writes `size` copies of `byte`; returns the destination.
void* MemFill(void* destination, int byte, std::size_t size);
// 1 when the ranges hold the same bytes (an empty range is equal), else 0.
int MemEqual(const void* a, const void* b, std::size_t size);
// A new MemAlloc block holding a copy of the bytes; null on failure.
void* MemDuplicate(const void* source, std::size_t size);

// Deletes MemAlloc blocks held by RAII owners: std::unique_ptr<T, MemDeleter>.
struct MemDeleter {
    void operator()(void* block) const { MemFree(block); }
};

}  // namespace quenvar
