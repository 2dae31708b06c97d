#include "LightArena.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

struct FreeBlock
{
    FreeBlock *next;
};

struct Chunk
{
    char *memory = nullptr; // kChunkBytes from the heap
    char *first = nullptr; // the first block, on a line
    std::size_t capacity = 0; // blocks it holds
    std::size_t used = 0; // blocks handed out
    std::size_t bumped = 0; // blocks carved so far
    FreeBlock *free = nullptr;
};

struct Arena
{
    std::mutex lock;
    std::vector<Chunk> chunks; // by address
    Chunk *current = nullptr; // the one carved from first
};

Arena &arena()
{
    static Arena *a = new Arena; // kept for the process: lights may outlive statics
    return *a;
}

Chunk *chunkOf(Arena &a, const void *pointer)
{
    const char *p = static_cast<const char *>(pointer);
    auto it = std::upper_bound(a.chunks.begin(), a.chunks.end(), p,
                               [](const char *q, const Chunk &c) { return q < c.memory; });
    if (it == a.chunks.begin())
        return nullptr;
    --it;
    return p < it->memory + kChunkBytes ? &*it : nullptr;
}

Chunk *newChunk(Arena &a, std::size_t block)
{
    char *memory = static_cast<char *>(::operator new(kChunkBytes));
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t aligned = (start + LightArena::BlockAlign - 1) / LightArena::BlockAlign * LightArena::BlockAlign;
    Chunk chunk;
    chunk.memory = memory;
    chunk.first = memory + (aligned - start);
    chunk.capacity = (kChunkBytes - (aligned - start)) / block;
    const auto at = std::upper_bound(a.chunks.begin(), a.chunks.end(), memory,
                                     [](const char *q, const Chunk &c) { return q < c.memory; });
    return &*a.chunks.insert(at, chunk);
}

} // namespace

void *LightArena::allocate(std::size_t size, std::size_t blockSize)
{
    const std::size_t block = blockBytes(blockSize);
    if (!enabled() || size != blockSize || block > kChunkBytes / 4)
        return ::operator new(size);
    Arena &a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    Chunk *chunk = a.current;
    if (!chunk || (chunk->bumped == chunk->capacity && !chunk->free)) {
        // A freed block of another chunk before a new chunk.
        const auto withFree = std::find_if(a.chunks.begin(), a.chunks.end(), [](const Chunk &c) { return c.free; });
        chunk = withFree != a.chunks.end() ? &*withFree : newChunk(a, block);
        a.current = chunk;
    }
    ++chunk->used;
    if (chunk->bumped < chunk->capacity)
        return chunk->first + chunk->bumped++ * block;
    FreeBlock *f = chunk->free;
    chunk->free = f->next;
    return f;
}

void LightArena::release(void *pointer, std::size_t size, std::size_t blockSize) noexcept
{
    if (!pointer)
        return;
    const std::size_t block = blockBytes(blockSize);
    if (!enabled() || size != blockSize || block > kChunkBytes / 4) {
        ::operator delete(pointer);
        return;
    }
    Arena &a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    Chunk *chunk = chunkOf(a, pointer);
    if (!chunk)
        return; // not ours: never handed out here
    if (--chunk->used == 0) {
        // Empty: the current chunk starts over in order, any other goes back.
        if (chunk == a.current) {
            chunk->bumped = 0;
            chunk->free = nullptr;
        } else {
            char *memory = chunk->memory;
            const char *current = a.current ? a.current->memory : nullptr;
            a.chunks.erase(a.chunks.begin() + (chunk - a.chunks.data()));
            ::operator delete(memory);
            a.current = current ? chunkOf(a, current) : nullptr;
        }
        return;
    }
    auto *f = static_cast<FreeBlock *>(pointer);
    f->next = chunk->free;
    chunk->free = f;
}
