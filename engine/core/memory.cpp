#include "engine/core/memory.h"

#include <cstdlib>
#include <cstring>

namespace quenvar {

void* MemAlloc(std::size_t size) {
    // malloc(0) may return null; a valid empty block keeps "null means failure" true.
    return std::malloc(size == 0 ? 1 : size);
}

void MemFree(void* block) {
    std::free(block);
}

void* MemAllocZeroed(std::size_t size) {
    // calloc knows memory fresh from the system is zero already and leaves it untouched, so
    // large blocks cost no clearing and no page faults for the pages never written.
    return std::calloc(size == 0 ? 1 : size, 1);
}

void* MemRealloc(void* block, std::size_t size) {
    return std::realloc(block, size == 0 ? 1 : size);
}

void* MemCopy(void* destination, const void* source, std::size_t size) {
    if (size != 0) std::memcpy(destination, source, size);
    return destination;
}

void* MemMove(void* destination, const void* source, std::size_t size) {
    if (size != 0) std::memmove(destination, source, size);
    return destination;
}

void* MemFill(void* destination, int byte, std::size_t size) {
    if (size != 0) std::memset(destination, byte, size);
    return destination;
}

int MemEqual(const void* a, const void* b, std::size_t size) {
    return size == 0 || std::memcmp(a, b, size) == 0 ? 1 : 0;
}

void* MemDuplicate(const void* source, std::size_t size) {
    void* block = MemAlloc(size);
    if (block != nullptr) MemCopy(block, source, size);
    return block;
}

}  // namespace quenvar
