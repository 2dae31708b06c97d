#pragma once

#include <cstddef>

// Storage of the lights: fixed-size blocks carved in order from large
// chunks, so lights made one after another lie side by side and a frame
// that walks them reads memory in order instead of jumping across the heap.
// Blocks start on a 64-byte cache line. A chunk goes back to the heap when
// its last block is freed. Safe to use from any thread.
class LightArena
{
public:
    static constexpr std::size_t BlockAlign = 64;
    // The distance between two blocks carved one after the other.
    static constexpr std::size_t blockBytes(std::size_t blockSize)
    {
        return (blockSize + BlockAlign - 1) / BlockAlign * BlockAlign;
    }
    // Under AddressSanitizer every light comes from the global heap, so a
    // use after delete is still found.
    static constexpr bool enabled()
    {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }

    // A block of blockSize bytes; other sizes come from the global heap.
    static void *allocate(std::size_t size, std::size_t blockSize);
    static void release(void *block, std::size_t size, std::size_t blockSize) noexcept;
};
