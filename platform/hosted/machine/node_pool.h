/* SPDX-License-Identifier: MIT */
/* An allocator for the nodes of the machine's maps and sets. A run's calls add and remove a few dozen
 * entries each (blocks, free ranges, names), and the host's allocator cost more than the maps' own work:
 * nodes of one size come from pieces of host memory kept for the life of the process and go back to a
 * list of their own. The machine runs on one thread; the pool is not shared between threads. Under
 * AddressSanitizer each node is the host's, so that a stale node is still found. */
#ifndef MIVORA_HOSTED_NODE_POOL_H
#define MIVORA_HOSTED_NODE_POOL_H

#include "sanitizer.h"

#include <stddef.h>

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>

namespace hosted
{

namespace node_pool
{

struct FreeNode
{
    FreeNode *next;
};
struct Piece
{
    Piece *next; /* every piece stays reachable: the host's leak checkers see them as held */
};

/* Zero-initialised, with no destructor: a map destroyed at the process's exit, after any other static,
 * still gives its nodes back to a live pool. */
template <size_t Size, size_t Align> inline FreeNode *freeNodes = nullptr;
template <size_t Size, size_t Align> inline Piece *pieces = nullptr;

constexpr size_t nodesPerPiece = 32;

template <size_t Size, size_t Align> void *take()
{
    static_assert(Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "a node the host's allocator cannot align");
    constexpr size_t align = Align > alignof(FreeNode) ? Align : alignof(FreeNode);
    constexpr size_t slot = ((Size > sizeof(FreeNode) ? Size : sizeof(FreeNode)) + align - 1) / align * align;
    constexpr size_t header = (sizeof(Piece) + align - 1) / align * align;
    FreeNode *&list = freeNodes<Size, Align>;
    if (!list)
    {
        auto *piece = static_cast<Piece *>(::operator new(header + slot * nodesPerPiece));
        piece->next = pieces<Size, Align>;
        pieces<Size, Align> = piece;
        unsigned char *first = reinterpret_cast<unsigned char *>(piece) + header;
        /* Handed out from the piece's start, in order: a map's first nodes lie together. */
        for (size_t n = nodesPerPiece; n-- > 0;)
        {
            auto *node = reinterpret_cast<FreeNode *>(first + n * slot);
            node->next = list;
            list = node;
        }
    }
    FreeNode *node = list;
    list = node->next;
    return node;
}

template <size_t Size, size_t Align> void give(void *node)
{
    auto *given = static_cast<FreeNode *>(node);
    given->next = freeNodes<Size, Align>;
    freeNodes<Size, Align> = given;
}

} // namespace node_pool

template <typename T> class NodeAllocator
{
  public:
    using value_type = T;
    NodeAllocator() = default;
    template <typename U> NodeAllocator(const NodeAllocator<U> &) {}

    T *allocate(size_t count)
    {
#ifndef MIVORA_ASAN
        if (count == 1)
            return static_cast<T *>(node_pool::take<sizeof(T), alignof(T)>());
#endif
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T *node, size_t count)
    {
#ifndef MIVORA_ASAN
        if (count == 1)
        {
            node_pool::give<sizeof(T), alignof(T)>(node);
            return;
        }
#endif
        std::allocator<T>().deallocate(node, count);
    }
    template <typename U> bool operator==(const NodeAllocator<U> &) const
    {
        return true;
    }
    template <typename U> bool operator!=(const NodeAllocator<U> &) const
    {
        return false;
    }
};

/* The machine's maps and sets, their nodes from the pool. */
template <typename Key, typename Value>
using PooledMap = std::map<Key, Value, std::less<Key>, NodeAllocator<std::pair<const Key, Value>>>;
template <typename Key> using PooledSet = std::set<Key, std::less<Key>, NodeAllocator<Key>>;

} // namespace hosted

#endif
