/* SPDX-License-Identifier: MIT */
/* The pool the machine's maps take their nodes from: a node given back is the next one taken, a piece's
 * nodes are handed out one after another, and what is not a single node is the host's. */
#include "machine/node_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

#ifndef MIVORA_ASAN
/* Each probe has a size of its own, so that it has a pool of its own: other nodes do not come between. */
struct Probe40
{
    char bytes[40];
};
struct Probe72
{
    char bytes[72];
};

TEST(NodePool, ANodeGivenBackIsTheNextTaken)
{
    hosted::NodeAllocator<Probe40> pool;
    Probe40 *first = pool.allocate(1);
    Probe40 *second = pool.allocate(1);
    EXPECT_NE(first, second);
    pool.deallocate(first, 1);
    EXPECT_EQ(first, pool.allocate(1));
    pool.deallocate(first, 1);
    pool.deallocate(second, 1);
}

/* A piece holds 32 nodes: the 32nd is the one after the 31st, the 33rd is another piece's. */
TEST(NodePool, APiecesNodesAreHandedOutInOrderThenAnotherPieceIsTaken)
{
    hosted::NodeAllocator<Probe72> pool;
    std::vector<Probe72 *> nodes;
    for (size_t n = 0; n <= hosted::node_pool::nodesPerPiece; ++n)
        nodes.push_back(pool.allocate(1));
    for (size_t n = 1; n < hosted::node_pool::nodesPerPiece; ++n)
        EXPECT_EQ(nodes[n - 1] + 1, nodes[n]) << "node " << n;
    EXPECT_NE(nodes[hosted::node_pool::nodesPerPiece - 1] + 1, nodes[hosted::node_pool::nodesPerPiece]);
    /* Given back last first, so that they are taken again in the same order. */
    for (size_t n = nodes.size(); n-- > 0;)
        pool.deallocate(nodes[n], 1);
}

TEST(NodePool, MoreThanOneNodeAtOnceIsTheHostsMemory)
{
    hosted::NodeAllocator<Probe40> pool;
    Probe40 *node = pool.allocate(1);
    pool.deallocate(node, 1);
    Probe40 *two = pool.allocate(2);
    EXPECT_NE(node, two);
    two[1].bytes[39] = 1; /* both are there */
    pool.deallocate(two, 2);
    EXPECT_EQ(node, pool.allocate(1)) << "the pool's node is still the next one";
    pool.deallocate(node, 1);
}
#endif

/* Nodes given back and taken again, across pieces, leave every entry as it was put. */
TEST(NodePool, APooledMapKeepsItsEntriesThroughNodesTakenAgain)
{
    hosted::PooledMap<int, int> map;
    for (int n = 0; n < 100; ++n)
        map[n] = n * n;
    for (int n = 0; n < 100; n += 2)
        map.erase(n);
    for (int n = 100; n < 150; ++n)
        map[n] = n * n;
    ASSERT_EQ(100u, map.size());
    for (const auto &entry : map)
        EXPECT_EQ(entry.first * entry.first, entry.second);
    EXPECT_EQ(0u, map.count(98));
}

} // namespace
