/* SPDX-License-Identifier: MIT */
/* The machine's memory: one region below 2 GiB (the platform's addresses are 32 bits, and programs keep
 * them in LONGs), at a fixed address where the host allows it, so that addresses, and the bytes of the
 * records that hold them, are the same from run to run. It holds the process's record and stack, and the
 * arena from which every block the machine hands out comes. The only calls to map host memory are here.
 * The stack has an inaccessible page right below it and right above it, so that an overflow stops at
 * once. Memory not asked to be cleared is filled with 0xA5, never zeros; freeing checks that the block is
 * one of ours; a freed block is handed out again (the best fit, the lowest such) and poisoned for
 * AddressSanitizer while it is free; past each block's end a wall stands, checked when it is freed and at
 * shutdown (without AddressSanitizer, whose red zone is there). When the arena is exhausted, each call fails
 * the platform's way (AllocMem none, ReadArgs and WorkbenchControl false with IoErr 103). */
#ifndef MIVORA_HOSTED_MEMORY_H
#define MIVORA_HOSTED_MEMORY_H

#include <exec/types.h>

#include <stddef.h>
#include <string>

namespace hosted
{

/* Maps the region (once per process) and empties the arena; false, with a line in `error`, when the
 * host has no room below 2 GiB. */
bool resetMemory(std::string &error);

/* A block from the arena: the best fit among the free ranges, the lowest such; none when no range is
 * large enough. Not asked to be cleared, it is filled with 0xA5, never zeros. A poisoned gap follows
 * each block, and freed blocks stay poisoned until they are handed out again. */
void *allocateMemory(size_t size, bool clear);
/* Frees a block that allocateMemory handed out; false when `address` is not such a block. */
bool releaseMemory(void *address);
/* Who is told of a block written past its end: when it is freed, and for each block still live when
 * checkWalls is called (at shutdown). */
void reportBrokenWalls(void (*report)(const void *block, size_t size));
void checkWalls();
/* The size of the live block at `address`, or 0. */
size_t blockSize(const void *address);
/* Whether [address, address + length) lies inside one live block. */
bool readable(const void *address, size_t length);
/* The arena's size and what is free in it now. */
size_t arenaCapacity();
size_t arenaFree();

/* An address the machine handed out, as the 32-bit value a program keeps it in. */
LONG addressWord(const void *address);
/* The process's own record (4 KiB, zero), where exec keeps what stands for its task; nothing writes it. */
void *processRecord();
/* The process's stack: its lowest address and its size. */
void processStack(void *&bottom, size_t &size);

/* The loader's space for a program file and the records the platform gives it (its ExecBase, its
 * interfaces): a region of its own below 2 GiB, apart from the machine's memory, so that what the program
 * allocates comes from the arena where the built-in program's would. Readable and writable, in pages;
 * none, with a line in `error`, when the host has no room for it. */
void *mapProgramSpace(size_t size, std::string &error);
/* Makes whole pages of it read-only and executable: the program's code, once it is relocated. */
bool protectProgramCode(void *address, size_t size);
void unmapProgramSpace();
/* The page at address 0, where a MorphOS program reads SysBase (at 4); false, with a line in `error`, when
 * the host does not give it. */
bool mapPageZero(std::string &error);
/* Makes it read-only, once SysBase is in it: a program reads there, and writes nowhere in it. */
bool protectPageZero(std::string &error);
size_t memoryPageSize();

} // namespace hosted

#endif
