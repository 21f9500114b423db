/* SPDX-License-Identifier: MIT */
/* Machine memory: blocks freed by a program or by the services are handed out again, and a machine
 * whose memory is exhausted answers every request the platform's way. */
#include "harness.h"

#include "libraries/argument_parser.h"
#include "libraries/dos.h"
#include "libraries/exec.h"
#include "machine/memory.h"
#include "libraries/workbench.h"

#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>

using mt::iconSelection;

namespace
{

APTR allocate(ULONG size)
{
    hosted::Call call(hosted::Entry::AllocMem, {});
    return hosted::allocMem(size, MEMF_PUBLIC, call);
}

void release(APTR block, ULONG size)
{
    hosted::Call call(hosted::Entry::FreeMem, {});
    hosted::freeMem(block, size);
}

TEST(Memory, FreedBlocksAreHandedOutAgain)
{
    /* Far more than the arena holds, a block at a time: each freed block is the next one's room. */
    static unsigned allocated;
    static bool sameAddress;
    allocated = 0;
    sameAddress = true;
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            const ULONG size = 64u << 10;
            APTR first = nullptr;
            for (size_t round = 0; round < 4 * hosted::arenaCapacity() / size; ++round)
            {
                APTR block = allocate(size);
                if (!block)
                    break;
                ++allocated;
                first = first ? first : block;
                sameAddress = sameAddress && block == first;
                release(block, size);
            }
            return 0;
        },
        "", false);
    EXPECT_EQ(4 * hosted::arenaCapacity() / (64u << 10), allocated);
    EXPECT_TRUE(sameAddress) << "the lowest fit is the block just freed";
    EXPECT_EQ("", r.error);
}

TEST(Memory, AClearedBlockIsZeroOverUsedAndFreshMemoryAlike)
{
    /* A cleared block over memory a freed block dirtied, and past it over memory never handed out; then
     * the same again once the fresh part was written too. */
    static bool zero[2];
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            const size_t used = 100u << 10, larger = 3 * used;
            auto *dirty = (unsigned char *)hosted::allocateMemory(used, false);
            memset(dirty, 0x5A, used);
            hosted::releaseMemory(dirty);
            for (bool &isZero : zero)
            {
                auto *block = (unsigned char *)hosted::allocateMemory(larger, true);
                isZero = block == dirty;
                for (size_t at = 0; isZero && at < larger; ++at)
                    isZero = block[at] == 0;
                memset(block, 0x77, larger);
                hosted::releaseMemory(block);
            }
            return 0;
        },
        "", false);
    EXPECT_TRUE(zero[0]) << "after a dirty block, into fresh memory";
    EXPECT_TRUE(zero[1]) << "over memory written all through";
    EXPECT_EQ("", r.error);
}

TEST(Memory, NeighboursThatAreFreedMergeIntoOneRange)
{
    static bool bigFits;
    bigFits = false;
    mt::runProgram(
        [](int, char **)
        {
            /* Fill the arena with small blocks, free them all, then ask for one block as large as most of
             * the arena: it fits only if the freed neighbours became one range again. */
            std::vector<APTR> blocks;
            for (APTR block; (block = allocate(4000));)
                blocks.push_back(block);
            for (APTR block : blocks)
                release(block, 4000);
            const ULONG big = (ULONG)(hosted::arenaFree() - (1u << 20));
            APTR block = allocate(big);
            bigFits = block != nullptr;
            release(block, big);
            return 0;
        },
        "", false);
    EXPECT_TRUE(bigFits);
}

/* A block is taken from the smallest free range it fits, the lower of two as small: the range that ends
 * the arena among the others. A freed hole of 1 MiB and 16 bytes lies low in the arena; the arena's end
 * is left free for as much as each row says, and one block is asked for. */
TEST(Memory, ABlockTakesTheSmallestRangeItFitsTheArenasEndAmongThem)
{
    struct Row
    {
        size_t tail;    /* the free end of the arena */
        ULONG size;     /* the block asked for */
        bool takesHole; /* else the arena's end */
    };
    static const size_t hole = (1u << 20) + 16;
    static const Row rows[] = {
        {hole, 1u << 20, true},              /* as large as the hole: the lower */
        {hole + 16, 1u << 20, true},         /* the end larger by a granule */
        {hole - 16, (1u << 20) - 16, false}, /* the end smaller by a granule, and fitting */
        {hole - 16, 1u << 20, true},         /* the end too small */
    };
    static bool inHole[4], atEnd[4];
    mt::runProgram(
        [](int, char **)
        {
            /* The arena follows the stack's guard page. */
            void *stack;
            size_t stackSize;
            hosted::processStack(stack, stackSize);
            const unsigned char *arena = (const unsigned char *)stack + stackSize + hosted::memoryPageSize();
            for (size_t i = 0; i < 4; ++i)
            {
                /* Blocks of 64 KiB or more, which no range freed at the boot holds. */
                auto *low = (unsigned char *)hosted::allocateMemory(hole - 16, false);
                auto *separator = (unsigned char *)hosted::allocateMemory(64u << 10, false);
                const size_t tailStart = (size_t)(separator - arena) + (64u << 10) + 16;
                const size_t fill = hosted::arenaCapacity() - tailStart - rows[i].tail;
                void *filler = hosted::allocateMemory(fill - 16, true); /* fresh memory: not written */
                hosted::releaseMemory(low);
                auto *block = (unsigned char *)hosted::allocateMemory(rows[i].size, false);
                inHole[i] = block == low;
                atEnd[i] = block == arena + hosted::arenaCapacity() - rows[i].tail;
                hosted::releaseMemory(block);
                hosted::releaseMemory(filler);
                hosted::releaseMemory(separator);
            }
            return 0;
        },
        "", false);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rows[i].takesHole, inHole[i]) << "row " << i;
        EXPECT_EQ(!rows[i].takesHole && rows[i].size <= rows[i].tail, atEnd[i]) << "row " << i;
    }
}

/* Inside the arena, below its free end: two freed neighbours merge into one range; a block smaller than
 * the range takes its start, and the rest is a range of its own, which takes a block as large as it and
 * not one granule larger. */
TEST(Memory, AFreedRangeInsideTheArenaIsMergedSplitAndItsRestTaken)
{
    static bool merged, restHere[2], wholeHere[2];
    mt::runProgram(
        [](int, char **)
        {
            const size_t block = 64u << 10, span = block + 16; /* larger than any range the boot frees */
            const size_t first = 32u << 10, firstSpan = first + 16, rest = 2 * span - firstSpan;
            const size_t sizes[2] = {rest - 16, rest}; /* spans of the rest, and a granule more */
            for (size_t i = 0; i < 2; ++i)
            {
                auto *a = (unsigned char *)hosted::allocateMemory(block, false);
                void *b = hosted::allocateMemory(block, false);
                void *after = hosted::allocateMemory(block, false); /* keeps them off the free end */
                hosted::releaseMemory(b);
                hosted::releaseMemory(a);
                void *front = hosted::allocateMemory(first, false);
                merged = front == a;
                void *next = hosted::allocateMemory(sizes[i], false);
                restHere[i] = next == a + firstSpan;
                hosted::releaseMemory(next);
                hosted::releaseMemory(front);
                hosted::releaseMemory(after);
            }
            /* The block at the start given back while the rest is free: the range is whole again, as
             * large as the two blocks and no larger. */
            auto *a = (unsigned char *)hosted::allocateMemory(block, false);
            void *b = hosted::allocateMemory(block, false);
            void *after = hosted::allocateMemory(block, false);
            hosted::releaseMemory(b);
            hosted::releaseMemory(a);
            hosted::releaseMemory(hosted::allocateMemory(first, false));
            const size_t wholeSizes[2] = {2 * span - 16, 2 * span};
            for (size_t i = 0; i < 2; ++i)
            {
                void *whole = hosted::allocateMemory(wholeSizes[i], false);
                wholeHere[i] = whole == a;
                hosted::releaseMemory(whole);
            }
            hosted::releaseMemory(after);
            return 0;
        },
        "", false);
    EXPECT_TRUE(merged) << "the smaller block takes the range's start";
    EXPECT_TRUE(restHere[0]) << "a block as large as the rest takes it";
    EXPECT_FALSE(restHere[1]) << "a block one granule larger does not";
    EXPECT_TRUE(wholeHere[0]) << "the range whole again";
    EXPECT_FALSE(wholeHere[1]) << "and no larger";
}

/* Every block of the arena taken but for `spare` bytes, for the run of a program; given back after it. */
struct Exhaustion
{
    std::vector<APTR> filler;
    void fill(size_t spare)
    {
        for (ULONG size = 1u << 20; size >= 1; size /= 2)
            for (APTR block; (block = hosted::allocateMemory(size, false));)
                filler.push_back(block);
        /* Nothing fits now; the last (smallest) blocks go back until `spare` bytes are free. */
        while (hosted::arenaFree() < spare && !filler.empty())
        {
            hosted::releaseMemory(filler.back());
            filler.pop_back();
        }
    }
    void empty()
    {
        for (APTR block : filler)
            hosted::releaseMemory(block);
        filler.clear();
    }
};
Exhaustion exhaustion;

TEST(Memory, AnExhaustedMachineFailsEachRequestThePlatformsWay)
{
    static APTR block;
    static LONG parseError;
    block = (APTR)1;
    parseError = 0;
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            exhaustion.fill(0);
            block = allocate(64);
            /* ReadArgs and AllocDosObject have no room either: none, with IoErr 103. */
            hosted::setCommandLine("X=5\n");
            LONG slots[5] = {};
            hosted::Call call(hosted::Entry::ReadArgs, {});
            if (!hosted::readArgs("X/N,Y/N,CLICK/S,DOUBLECLICK/S,UNSELECT/S", slots, nullptr, call))
                parseError = hosted::ioErr();
            exhaustion.empty();
            return 0;
        });
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(ERROR_NO_FREE_STORE, parseError);
    EXPECT_EQ("", r.error);
}

TEST(Memory, TheToolOnAnExhaustedMachinePrintsItsLinesAndLeaksNothing)
{
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            if (!Initialize())
                return 0;
            exhaustion.fill(0);
            Mivora(10, 10);
#if MIVORA_TEST_ICON_SELECTION
            actionUnSelect();
#endif
            actionClick();
            exhaustion.empty();
            DeInitialize();
            return 0;
        },
        "selected=Work:D/a selected=Work:b");
    const std::string line = "Error: Could not create message port\n";
    EXPECT_EQ(line + line, r.console);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ("", r.error) << "no leak, no misuse";
    if (iconSelection)
    {
        EXPECT_NE(std::string::npos, r.trace.find("WBCTRLA_AllowLoneIcons, TRUE, TAG_END) -> FALSE"))
            << "the selected-icon list does not fit: WorkbenchControl fails";
        EXPECT_NE(std::string::npos, r.trace.find("# selected Work:D/a\n# selected Work:b\n"));
    }
}

TEST(Memory, TheSelectedIconListFailsWholeWhenItDoesNotFit)
{
    if (!iconSelection)
        GTEST_SKIP() << "the MorphOS build has no icon selection clearing";
    /* Room for some of the list's nodes, not for all: WorkbenchControl hands out nothing and leaks
     * nothing. */
    std::string machine;
    for (int i = 0; i < 200; ++i)
        machine += "selected=Work:Drawer/icon" + std::to_string(i) + " ";
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
#if MIVORA_TEST_ICON_SELECTION
            if (Initialize())
            {
                exhaustion.fill(2000);
                actionUnSelect();
                exhaustion.empty();
            }
#endif
            DeInitialize();
            return 0;
        },
        machine);
    EXPECT_NE(std::string::npos, r.trace.find("TAG_END) -> FALSE"));
    EXPECT_EQ(std::string::npos, r.trace.find("ChangeWorkbenchSelection("));
    EXPECT_EQ("", r.error);
}

TEST(Memory, ADescriptionLargerThanTheMachineEndsTheRunBeforeMain)
{
    /* Each icon's name and each drawer's window are Workbench's, in machine memory: half a million long
     * names, each in a drawer of its own, do not fit, though their description does. */
    std::string machine;
    const std::string name(100, 'n');
    for (int i = 0; i < 500000; ++i)
        machine += "icon=Work:D" + std::to_string(i) + "/" + name + " ";
    const mt::Result r = mt::run(machine, {"CLICK"});
    EXPECT_EQ(20, r.rc);
    EXPECT_EQ("Mivora: MIVORA_MACHINE: the description does not fit the machine's memory (64 MiB)\n",
              r.error);
    EXPECT_TRUE(r.events.empty());
}

/* UNSELECT over many selected icons runs to its end, in one drawer (each drawer call goes over every
 * icon of the window: 10000 times 10000 hook calls) and across drawers. */
unsigned stillSelected()
{
    return (unsigned)hosted::selectedIcons().size();
}

TEST(Memory, TenThousandSelectedIconsInOneDrawerAreAllCleared)
{
    if (!iconSelection)
        GTEST_SKIP() << "the MorphOS build has no icon selection clearing";
    std::string machine;
    for (int i = 0; i < 10000; ++i)
        machine += "selected=Work:D/i" + std::to_string(i) + " ";
    static unsigned before, after;
    before = after = 0;
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            before = stillSelected();
#if MIVORA_TEST_ICON_SELECTION
            if (Initialize())
                actionUnSelect();
#endif
            DeInitialize();
            after = stillSelected();
            return 0;
        },
        machine, false);
    EXPECT_EQ(10000u, before);
    EXPECT_EQ(0u, after);
    EXPECT_EQ("", r.error);
    EXPECT_EQ(0, r.rc);
}

TEST(Memory, TenThousandSelectedIconsAcrossDrawersAreAllCleared)
{
    std::string machine;
    for (int i = 0; i < 10000; ++i)
        machine += "selected=Work:D" + std::to_string(i) + "/i ";
    const mt::Result r = mt::run(machine, {"UNSELECT"});
    EXPECT_EQ(0, r.rc);
    EXPECT_EQ("", r.error);
    const std::vector<std::string> state = r.stateLines();
    const size_t left = (size_t)std::count_if(
        state.begin(), state.end(), [](const std::string &line) { return line.rfind("selected ", 0) == 0; });
    EXPECT_EQ(iconSelection ? 0u : 10000u, left);
}

} // namespace

namespace
{

/* The process's stack has a guard page right below and right above it: an overflow, or a write past
 * its top, stops there instead of running into the process's record or the arena. */
TEST(MemoryDeathTest, TheStackHasAGuardPageOnEachSide)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    std::string error;
    ASSERT_TRUE(hosted::resetMemory(error)) << error;
    void *bottom;
    size_t size;
    hosted::processStack(bottom, size);
    EXPECT_DEATH(*((volatile char *)bottom - 1) = 1, "");
    EXPECT_DEATH(*((volatile char *)bottom + size) = 1, "");
}

/* Under a limit on the address space the region cannot be had: the line says why. */
TEST(Memory, ARegionThatCannotBeMappedSaysWhy)
{
    if (std::string(MIVORA_EMULATOR) != "" || mt::sanitized)
        GTEST_SKIP() << "an emulator or a sanitizer needs more address space than the limit leaves";
    mt::ProcessOptions limited;
    limited.inChild = []
    {
        struct rlimit space = {60u << 20, 60u << 20};
        setrlimit(RLIMIT_AS, &space);
    };
    const mt::Process p = mt::runProcess({"X=1"}, {}, limited);
    EXPECT_EQ(20, p.rc);
    EXPECT_EQ(
        "Mivora: the machine's memory cannot be placed below 2 GiB on this host: Cannot allocate memory\n",
        p.err);
}

} // namespace

namespace
{

/* A program's block written one byte past its end: found when it is freed, and when it is still held at
 * shutdown; one written up to its last byte is whole. Not with AddressSanitizer, which stops the write. */
TEST(Memory, ABlockWrittenPastItsEndIsFound)
{
    if (mt::sanitized)
        GTEST_SKIP() << "AddressSanitizer's red zone stands where the wall would";
    const struct
    {
        size_t written;
        bool freed;
        const char *misuse;
    } cases[] = {
        {22, true, ""},
        {23, true, "misuse: mem#1, a block of 22 bytes, was written past its end\n"},
        {22, false, ""},
        {23, false, "misuse: mem#1, a block of 22 bytes, was written past its end\n"},
        {48, true,
         "misuse: mem#1, a block of 22 bytes, was written past its end\n"}, /* the wall's last byte */
    };
    static size_t written;
    static bool freed;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.written) +
                     (c.freed ? " bytes written, then freed" : " bytes written, kept"));
        written = c.written;
        freed = c.freed;
        const mt::Result r = mt::runProgram(
            [](int, char **)
            {
                auto *block = (unsigned char *)allocate(22);
                if (written == 48)
                    block[47] = 0;
                else
                    memset(block, 0x11, written);
                if (freed)
                    release(block, 22);
                return 0;
            },
            "");
        EXPECT_EQ(c.misuse, mt::besidesLeaks(r.error));
    }
}

/* One of the machine's own blocks written past its end is the machine's fault: its line, and 20. */
TEST(Memory, AMachinesOwnBlockWrittenPastItsEndIsItsFault)
{
    if (mt::sanitized)
        GTEST_SKIP() << "AddressSanitizer's red zone stands where the wall would";
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            auto *own = (unsigned char *)hosted::allocateMemory(8, false);
            own[8] = 0;
            return 0;
        },
        "");
    EXPECT_EQ("Mivora: a block of the machine's own, of 8 bytes, was written past its end\n", r.error);
    EXPECT_EQ(20, r.rc);
}

} // namespace

namespace
{

/* The mapping /proc/self/maps lists at `address`: its size and permissions, or 0 and "". */
std::pair<size_t, std::string> mappingAt(uintptr_t address)
{
    FILE *maps = fopen("/proc/self/maps", "r");
    char line[512];
    std::pair<size_t, std::string> found{0, ""};
    while (maps && fgets(line, sizeof line, maps))
    {
        unsigned long from, to;
        char permissions[5];
        if (sscanf(line, "%lx-%lx %4s", &from, &to, permissions) == 3 && from == address)
            found = {to - from, permissions};
    }
    if (maps)
        fclose(maps);
    return found;
}

/* The loader's space for a program file: below 2 GiB, at the first of its places that is free, in whole
 * pages; its code made read-only and executable; nothing left once it is given back. */
TEST(Memory, AProgramsSpaceIsTakenBelowTwoGibibytesAtTheFirstFreePlace)
{
    const uintptr_t places[] = {0x50000000u, 0x58000000u, 0x20000000u};
    for (uintptr_t place : places)
        if (mappingAt(place).first)
            GTEST_SKIP() << "this process already has a mapping at a place the loader uses";
    std::string error;
    void *space = hosted::mapProgramSpace(5000, error);
    ASSERT_EQ((void *)places[0], space) << error;
    EXPECT_EQ(std::make_pair((size_t)8192, std::string("rw-p")), mappingAt(places[0])) << "two whole pages";
    ASSERT_TRUE(hosted::protectProgramCode(space, 4096));
    EXPECT_EQ("r-xp", mappingAt(places[0]).second);
    hosted::unmapProgramSpace();
    EXPECT_EQ(0u, mappingAt(places[0]).first);
    /* The first place taken by someone else: the next; all taken: none, and why. */
    std::vector<void *> taken;
    for (uintptr_t place : places)
    {
        space = hosted::mapProgramSpace(4096, error);
        EXPECT_EQ((void *)place, space) << error;
        hosted::unmapProgramSpace();
        taken.push_back(
            mmap((void *)place, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0));
    }
    EXPECT_EQ(nullptr, hosted::mapProgramSpace(4096, error));
    EXPECT_EQ("the loader's memory cannot be placed below 2 GiB on this host: File exists", error);
    for (size_t i = 0; i < taken.size(); ++i)
        if (taken[i] != MAP_FAILED)
            munmap(taken[i], 4096);
}

/* The page at address 0, for a program that reads SysBase from address 4: had where the host allows it
 * (read-only once written), else refused with the host's reason. */
TEST(Memory, ThePageAtAddressZeroIsHadWhereTheHostAllowsIt)
{
    std::string error;
    if (!hosted::mapPageZero(error))
    {
        EXPECT_EQ(0u, error.rfind("the page at address 0 cannot be had on this host: ", 0)) << error;
        EXPECT_EQ(0u, mappingAt(0).first);
        return;
    }
    EXPECT_EQ(std::make_pair((size_t)4096, std::string("rw-p")), mappingAt(0));
    EXPECT_TRUE(hosted::mapPageZero(error)) << "had once, had still";
    ASSERT_TRUE(hosted::protectPageZero(error)) << error;
    EXPECT_EQ("r--p", mappingAt(0).second);
    hosted::unmapProgramSpace();
    EXPECT_EQ(0u, mappingAt(0).first);
}

/* What a block takes of the arena: its size rounded up to 16 bytes, and 16 more past it. */
TEST(Memory, ABlockTakesItsSizeInSixteensAndSixteenMore)
{
    static size_t taken[5];
    mt::runProgram(
        [](int, char **)
        {
            const ULONG sizes[] = {1, 15, 16, 17, 32};
            for (size_t i = 0; i < 5; ++i)
            {
                const size_t before = hosted::arenaFree();
                APTR block = allocate(sizes[i]);
                taken[i] = before - hosted::arenaFree();
                release(block, sizes[i]);
            }
            return 0;
        },
        "", false);
    EXPECT_EQ(32u, taken[0]);
    EXPECT_EQ(32u, taken[1]);
    EXPECT_EQ(32u, taken[2]);
    EXPECT_EQ(48u, taken[3]);
    EXPECT_EQ(48u, taken[4]);
}

/* Whether a range lies inside one block: from its first byte to its last, and not a byte past it. */
TEST(Memory, ARangeIsReadableOnlyInsideABlock)
{
    static bool seen[7];
    mt::runProgram(
        [](int, char **)
        {
            auto *block = (unsigned char *)allocate(40);
            seen[0] = hosted::readable(block, 40);
            seen[1] = hosted::readable(block, 41);
            seen[2] = hosted::readable(block + 39, 1);
            seen[3] = hosted::readable(block + 39, 2);
            seen[4] = hosted::readable(block + 40, 1);
            seen[5] = hosted::readable(block - 1, 1);
            seen[6] = hosted::readable(nullptr, 1);
            release(block, 40);
            return 0;
        },
        "", false);
    EXPECT_TRUE(seen[0]);
    EXPECT_FALSE(seen[1]);
    EXPECT_TRUE(seen[2]);
    EXPECT_FALSE(seen[3]);
    EXPECT_FALSE(seen[4]);
    EXPECT_FALSE(seen[5]);
    EXPECT_FALSE(seen[6]);
}

} // namespace
