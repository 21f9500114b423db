/* SPDX-License-Identifier: MIT */
#include "memory.h"

#include <algorithm>

#include "node_pool.h"
#include "sanitizer.h"

#include <errno.h>
#include <map>
#include <set>
#include <string.h>
#include <sys/mman.h>

namespace hosted
{

namespace
{

/* The region: a guard, the process's own record, a guard page, the process's stack, a guard page, then
 * the arena. A stack that overflows, or a block written past the arena's start downwards, meets a guard
 * at once instead of running through its neighbour. */
constexpr size_t pageSize = 4u << 10;
constexpr size_t guardSize = 56u << 10;
constexpr size_t processRecordSize = 4u << 10;
constexpr size_t stackSize = (8u << 20) - pageSize;
constexpr size_t arenaSize = 64u << 20;
constexpr size_t regionSize = guardSize + processRecordSize + pageSize + stackSize + pageSize + arenaSize;
constexpr size_t granule = 16;
constexpr size_t redZone = 16;
#ifndef MIVORA_ASAN
/* Past each block, to the end of the span it takes, a wall of this byte, as the platform's debugging
 * tools build one: a block written past its end is found when it is freed, or at shutdown. Not with
 * AddressSanitizer, whose own red zone stands there, poisoned. */
constexpr unsigned char wallByte = 0xBB;
#endif

unsigned char *regionBase = nullptr;
unsigned char *processBase = nullptr;
unsigned char *stackBase = nullptr;
unsigned char *arenaBase = nullptr;

/* Live blocks by address (their asked size and the span they take), and free ranges by address and by
 * size, so that a fit is found and neighbours are merged in logarithmic time. The free range that ends
 * the arena, its tail, is kept apart: most blocks of a run are taken from it and given back to it, with
 * no entry to move. */
struct Span
{
    size_t size;
    size_t span;
};
PooledMap<const unsigned char *, Span> liveBlocks;
PooledMap<size_t, size_t> freeByOffset;
PooledSet<std::pair<size_t, size_t>> freeBySize; /* (length, offset) */
size_t tailStart = 0;                            /* from here to the arena's end, free */
size_t freeTotal = 0;
size_t highWater = 0;

void addFree(size_t offset, size_t length)
{
    auto next = freeByOffset.lower_bound(offset);
    if (next != freeByOffset.end() && offset + length == next->first)
    {
        length += next->second;
        freeBySize.erase({next->second, next->first});
        next = freeByOffset.erase(next);
    }
    if (next != freeByOffset.begin())
    {
        auto previous = std::prev(next);
        if (previous->first + previous->second == offset)
        {
            offset = previous->first;
            length += previous->second;
            freeBySize.erase({previous->second, previous->first});
            freeByOffset.erase(previous);
        }
    }
    if (offset + length == tailStart)
    {
        tailStart = offset;
        return;
    }
    freeByOffset[offset] = length;
    freeBySize.insert({length, offset});
}

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

/* Why the last placement failed (errno of the mapping), for the report. */
int placementError = 0;

void *mapAt(uintptr_t address, int flags)
{
    void *got = mmap((void *)address, regionSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | flags, -1, 0);
    if (got == MAP_FAILED)
    {
        placementError = errno;
        return nullptr;
    }
    /* Below 2 GiB, whole: a LONG holds every address in it as a positive number. */
    if ((address && got != (void *)address) || (uintptr_t)got + regionSize > 0x80000000u)
    {
        munmap(got, regionSize);
        placementError = EEXIST;
        return nullptr;
    }
    return got;
}

/* Pages that fault when touched. Where the host has guard regions (Linux 6.13), they are set within the
 * region's one mapping, which is then cheaper to make and to end than one split in six; else the pages
 * are made inaccessible. Only on x86-64: an emulator of another CPU's programs (qemu's) takes advice it
 * does not know as done, which would leave no guard at all. */
void guard(unsigned char *from, size_t size)
{
#if defined(__x86_64__) && defined(__linux__)
    const int installGuard = 102; /* MADV_GUARD_INSTALL, which this host's headers may not name yet */
    if (madvise(from, size, installGuard) == 0)
        return;
#endif
    mprotect(from, size, PROT_NONE);
}

bool mapRegion(std::string &error)
{
    if (regionBase)
        return true;
    void *got = nullptr;
    for (uintptr_t address : {0x2C000000u, 0x40000000u, 0x18000000u, 0x60000000u})
        if (!got)
            got = mapAt(address, MAP_FIXED_NOREPLACE);
#if defined(MAP_32BIT)
    if (!got)
        got = mapAt(0, MAP_32BIT);
#endif
    if (!got && UINTPTR_MAX == 0xFFFFFFFFu)
        got = mapAt(0, 0);
    if (!got)
    {
        error = std::string("the machine's memory cannot be placed below 2 GiB on this host: ") +
                strerror(placementError);
        return false;
    }
    regionBase = (unsigned char *)got;
    processBase = regionBase + guardSize;
    stackBase = processBase + processRecordSize + pageSize;
    arenaBase = stackBase + stackSize + pageSize;
    guard(regionBase, guardSize);
    guard(stackBase - pageSize, pageSize);
    guard(stackBase + stackSize, pageSize);
    registerStack(stackBase, stackSize);
    return true;
}

} // namespace

bool resetMemory(std::string &error)
{
    if (!mapRegion(error))
        return false;
    unpoison(arenaBase, arenaSize);
    memset(arenaBase, 0, highWater);
    poison(arenaBase, arenaSize);
    highWater = 0;
    liveBlocks.clear();
    freeByOffset.clear();
    freeBySize.clear();
    tailStart = 0;
    freeTotal = arenaSize;
    return true;
}

void *allocateMemory(size_t size, bool clear)
{
    if (!arenaBase || size == 0 || size > arenaSize)
        return nullptr;
    const size_t span = ((size + granule - 1) & ~(granule - 1)) + redZone;
    /* The smallest free range the block fits, the lowest of equals; the tail lies above every other. */
    auto fit = freeBySize.lower_bound({span, 0});
    const size_t tailLength = arenaSize - tailStart;
    size_t offset;
    if (tailLength >= span && (fit == freeBySize.end() || tailLength < fit->first))
    {
        offset = tailStart;
        tailStart += span;
    }
    else if (fit == freeBySize.end())
        return nullptr;
    else
    {
        const size_t length = fit->first;
        offset = fit->second;
        /* The range's two entries become the remainder's, when there is one: it has no free neighbour (the
         * range was whole, and the block now lies before it), and no entry is allocated anew. */
        auto bySize = freeBySize.extract(fit);
        auto byOffset = freeByOffset.extract(offset);
        if (length > span)
        {
            byOffset.key() = offset + span;
            byOffset.mapped() = length - span;
            freeByOffset.insert(std::move(byOffset));
            bySize.value() = {length - span, offset + span};
            freeBySize.insert(std::move(bySize));
        }
    }
    freeTotal -= span;
    const size_t usedBefore = highWater;
    if (offset + span > highWater)
        highWater = offset + span;
    unsigned char *block = arenaBase + offset;
    unpoison(block, size);
    if (!clear)
        memset(block, 0xA5, size);
    else if (offset < usedBefore)
    {
        /* Past where any block has been since the arena was last cleared, the memory is zero still: a
         * large cleared block costs only the pages that are written later. */
        memset(block, 0, std::min(size, usedBefore - offset));
    }
#ifndef MIVORA_ASAN
    memset(block + size, wallByte, span - size);
#endif
    liveBlocks[block] = {size, span};
    return block;
}

namespace
{

bool wallStands(const unsigned char *block, const Span &span)
{
#ifndef MIVORA_ASAN
    /* A wall is at most a granule less one byte, and the red zone: compared whole, not byte by byte. */
    static const struct Wall
    {
        unsigned char bytes[granule - 1 + redZone];
        Wall() { memset(bytes, wallByte, sizeof bytes); }
    } wall;
    return memcmp(block + span.size, wall.bytes, span.span - span.size) == 0;
#else
    (void)block, (void)span;
#endif
    return true;
}

void (*wallBroken)(const void *block, size_t size) = nullptr;

} // namespace

void reportBrokenWalls(void (*report)(const void *block, size_t size))
{
    wallBroken = report;
}

void checkWalls()
{
    if (wallBroken)
        for (const auto &block : liveBlocks)
            if (!wallStands(block.first, block.second))
                wallBroken(block.first, block.second.size);
}

bool releaseMemory(void *address)
{
    auto found = liveBlocks.find((const unsigned char *)address);
    if (found == liveBlocks.end())
        return false;
    if (wallBroken && !wallStands(found->first, found->second))
        wallBroken(address, found->second.size);
    poison(address, found->second.size);
    addFree((size_t)(found->first - arenaBase), found->second.span);
    freeTotal += found->second.span;
    liveBlocks.erase(found);
    return true;
}

size_t blockSize(const void *address)
{
    auto found = liveBlocks.find((const unsigned char *)address);
    return found == liveBlocks.end() ? 0 : found->second.size;
}

bool readable(const void *address, size_t length)
{
    if (!address || liveBlocks.empty())
        return false;
    auto after = liveBlocks.upper_bound((const unsigned char *)address);
    if (after == liveBlocks.begin())
        return false;
    --after;
    const unsigned char *start = after->first, *at = (const unsigned char *)address;
    return length <= after->second.size && (size_t)(at - start) <= after->second.size - length;
}

size_t arenaCapacity()
{
    return arenaSize;
}

size_t arenaFree()
{
    return freeTotal;
}

LONG addressWord(const void *address)
{
    /* Every address the machine hands out lies in its region, below 2 GiB. */
    return (LONG)(uintptr_t)address;
}

void *processRecord()
{
    return processBase;
}

void processStack(void *&bottom, size_t &size)
{
    unpoison(stackBase, stackSize);
    bottom = stackBase;
    size = stackSize;
}

namespace
{
void *programBase = nullptr;
size_t programSize = 0;
bool pageZeroMapped = false;
} // namespace

void *mapProgramSpace(size_t size, std::string &error)
{
    unmapProgramSpace();
    size = (size + pageSize - 1) / pageSize * pageSize;
    void *got = MAP_FAILED;
    for (uintptr_t address : {0x50000000u, 0x58000000u, 0x20000000u})
    {
        got = mmap((void *)address, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (got != MAP_FAILED && got != (void *)address)
        {
            /* Placed elsewhere (a host, or an emulator, that does not take the address as asked): that
             * place is someone else's. */
            munmap(got, size);
            got = MAP_FAILED;
            errno = EEXIST;
        }
        if (got != MAP_FAILED)
            break;
    }
    if (got == MAP_FAILED)
    {
        error =
            std::string("the loader's memory cannot be placed below 2 GiB on this host: ") + strerror(errno);
        return nullptr;
    }
    programBase = got;
    programSize = size;
    return got;
}

bool protectProgramCode(void *address, size_t size)
{
    return mprotect(address, size, PROT_READ | PROT_EXEC) == 0;
}

void unmapProgramSpace()
{
    if (programBase)
        munmap(programBase, programSize);
    programBase = nullptr;
    programSize = 0;
    if (pageZeroMapped)
        munmap(nullptr, pageSize);
    pageZeroMapped = false;
}

bool mapPageZero(std::string &error)
{
    if (pageZeroMapped)
        return true;
    void *got =
        mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (got == MAP_FAILED || got != nullptr)
    {
        if (got != MAP_FAILED)
            munmap(got, pageSize);
        error = std::string("the page at address 0 cannot be had on this host: ") +
                strerror(got == MAP_FAILED ? errno : EEXIST);
        return false;
    }
    pageZeroMapped = true;
    return true;
}

bool protectPageZero(std::string &error)
{
    if (mprotect(nullptr, pageSize, PROT_READ) == 0)
        return true;
    error = std::string("the page at address 0 cannot be made read-only: ") + strerror(errno);
    return false;
}

size_t memoryPageSize()
{
    return pageSize;
}

} // namespace hosted
