#include "LightArena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kChunkBytes = std::size_t(1) << 20; // aligned to its size
constexpr std::size_t kBlockAlign = LightArena::BlockAlign;

struct FreeBlock
{
    FreeBlock *next;
};

struct Chunk
{
    std::size_t used = 0; // blocks handed out
    std::size_t bumped = 0; // blocks carved so far
    FreeBlock *free = nullptr;
};

constexpr std::size_t kHeaderBytes = (sizeof(Chunk) + kBlockAlign - 1) / kBlockAlign * kBlockAlign;

std::size_t roundedBlock(std::size_t blockSize)
{
    return LightArena::blockBytes(blockSize);
}

char *blockAt(Chunk *chunk, std::size_t index, std::size_t block)
{
    return reinterpret_cast<char *>(chunk) + kHeaderBytes + index * block;
}

struct Arena
{
    std::mutex lock;
    std::vector<Chunk *> chunks; // the last one is carved from first
};

Arena &arena()
{
    static Arena *a = new Arena; // kept for the process: lights may outlive statics
    return *a;
}

} // namespace

void *LightArena::allocate(std::size_t size, std::size_t blockSize)
{
    const std::size_t block = roundedBlock(blockSize);
    if (size != blockSize || kHeaderBytes + block > kChunkBytes)
        return ::operator new(size);
    const std::size_t perChunk = (kChunkBytes - kHeaderBytes) / block;
    Arena &a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    Chunk *chunk = a.chunks.empty() ? nullptr : a.chunks.back();
    if (!chunk || (chunk->bumped == perChunk && !chunk->free)) {
        // Reuse a freed block of an older chunk before taking a new one.
        const auto withFree = std::find_if(a.chunks.begin(), a.chunks.end(), [](Chunk *c) { return c->free; });
        if (withFree != a.chunks.end()) {
            chunk = *withFree;
        } else {
            void *memory = std::aligned_alloc(kChunkBytes, kChunkBytes);
            if (!memory)
                throw std::bad_alloc();
            chunk = new (memory) Chunk;
            a.chunks.push_back(chunk);
        }
    }
    ++chunk->used;
    if (chunk->bumped < perChunk)
        return blockAt(chunk, chunk->bumped++, block);
    FreeBlock *f = chunk->free;
    chunk->free = f->next;
    return f;
}

void LightArena::release(void *pointer, std::size_t size, std::size_t blockSize) noexcept
{
    if (!pointer)
        return;
    const std::size_t block = roundedBlock(blockSize);
    if (size != blockSize || kHeaderBytes + block > kChunkBytes) {
        ::operator delete(pointer);
        return;
    }
    Chunk *chunk = reinterpret_cast<Chunk *>(reinterpret_cast<std::uintptr_t>(pointer) & ~(kChunkBytes - 1));
    Arena &a = arena();
    std::lock_guard<std::mutex> guard(a.lock);
    if (--chunk->used == 0) {
        // Empty: the newest chunk starts over in order, any other goes back.
        if (chunk == a.chunks.back()) {
            chunk->bumped = 0;
            chunk->free = nullptr;
        } else {
            a.chunks.erase(std::find(a.chunks.begin(), a.chunks.end(), chunk));
            chunk->~Chunk();
            std::free(chunk);
        }
        return;
    }
    auto *f = static_cast<FreeBlock *>(pointer);
    f->next = chunk->free;
    chunk->free = f;
}
