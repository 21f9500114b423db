/* SPDX-License-Identifier: MIT */
/* The hosted exec's own rules, each at its edge: what a block holds as it is handed out (cleared, filled
 * with a byte asked for, or the pattern of memory nobody cleared), a block freed with the wrong size, a
 * library's open count, the task's 16 signals for ports, and the sizes CreateIORequest takes. */
#include "harness.h"

#include "libraries/exec.h"

#include <string.h>

namespace
{

/* Each call as a program makes it, inside a booted machine (mt::runProgram). */
template <typename F> auto called(hosted::Entry entry, F f)
{
    hosted::Call call(entry, {});
    return f(call);
}

bool allBytes(const void *block, size_t size, unsigned char byte)
{
    for (size_t i = 0; i < size; ++i)
        if (((const unsigned char *)block)[i] != byte)
            return false;
    return true;
}

/* What a block holds when it is handed out, over memory a freed block left dirty: by AllocVec with each
 * way of asking, and by AllocMem. */
TEST(Exec, ABlockHoldsWhatItsCallAskedFor)
{
    static std::string found;
    found.clear();
    mt::runProgram(
        [](int, char **)
        {
            struct
            {
                const char *what;
                ULONG attributes;
                int fill;
                unsigned char byte;
            } cases[] = {
                {"AllocVec, MEMF_CLEAR", MEMF_CLEAR, -1, 0},
                {"AllocVec, none asked", MEMF_ANY, -1, 0xA5},
                {"AllocVec, a fill of 0 without MEMF_CLEAR", MEMF_ANY, 0, 0},
                {"AllocVec, a fill of 1", MEMF_ANY, 1, 1},
                {"AllocVec, a fill of 255 over MEMF_CLEAR", MEMF_CLEAR, 255, 255},
            };
            for (const auto &c : cases)
            {
                /* The same place dirtied first: a block of 0x5A freed just before. */
                APTR dirty = called(hosted::Entry::AllocMem, [](hosted::Call &call)
                                    { return hosted::allocVec(64, MEMF_ANY, 0x5A, call); });
                hosted::freeVec(dirty);
                APTR block = called(hosted::Entry::AllocMem, [&](hosted::Call &call)
                                    { return hosted::allocVec(64, c.attributes, c.fill, call); });
                if (!block || !allBytes(block, 64, c.byte))
                    found += std::string(c.what) + " is not all " + std::to_string(c.byte) + "; ";
                hosted::freeVec(block);
            }
            APTR cleared = called(hosted::Entry::AllocMem,
                                  [](hosted::Call &call) { return hosted::allocMem(64, MEMF_CLEAR, call); });
            if (!allBytes(cleared, 64, 0))
                found += "AllocMem, MEMF_CLEAR is not cleared; ";
            hosted::freeMem(cleared, 64);
            APTR plain = called(hosted::Entry::AllocMem,
                                [](hosted::Call &call) { return hosted::allocMem(64, MEMF_ANY, call); });
            if (!allBytes(plain, 64, 0xA5))
                found += "AllocMem, none asked, is not the pattern; ";
            hosted::freeMem(plain, 64);
            return 0;
        });
    EXPECT_EQ("", found);
}

/* FreeMem's size is the block's: any other, 0 among them, is a misuse, and the block stays held. */
TEST(Exec, FreeMemTakesTheBlocksOwnSizeAlone)
{
    for (ULONG size : {0u, 15u, 17u})
    {
        static ULONG freedWith;
        freedWith = size;
        const mt::Result r = mt::runProgram(
            [](int, char **)
            {
                APTR block = called(hosted::Entry::AllocMem,
                                    [](hosted::Call &call) { return hosted::allocMem(16, MEMF_ANY, call); });
                hosted::freeMem(block, freedWith);
                hosted::freeMem(block, 16);
                return 0;
            });
        EXPECT_NE(std::string::npos, r.error.find("FreeMem(mem#1): freed with size " + std::to_string(size) +
                                                  ", allocated with 16"))
            << size << ": " << r.error;
        EXPECT_EQ(std::string::npos, r.error.find("leak")) << "the right size then freed it";
    }
}

/* Each OpenLibrary counts in the library's lib_OpenCnt, each CloseLibrary counts out. */
TEST(Exec, ALibrarysOpenCountFollowsItsOpensAndCloses)
{
    static UWORD counts[3];
    mt::runProgram(
        [](int, char **)
        {
            struct Library *a = called(hosted::Entry::OpenLibrary, [](hosted::Call &call)
                                       { return hosted::openLibrary("dos.library", 36, call); });
            const UWORD before = a ? a->lib_OpenCnt : 0;
            struct Library *b = called(hosted::Entry::OpenLibrary, [](hosted::Call &call)
                                       { return hosted::openLibrary("dos.library", 36, call); });
            counts[0] = (UWORD)(a->lib_OpenCnt - before);
            hosted::closeLibrary(b);
            counts[1] = (UWORD)(a->lib_OpenCnt - before);
            hosted::closeLibrary(a);
            counts[2] = (UWORD)(before - a->lib_OpenCnt);
            return 0;
        });
    EXPECT_EQ(1, counts[0]);
    EXPECT_EQ(0, counts[1]);
    EXPECT_EQ(1, counts[2]);
}

/* A port takes one of the task's 16 signals (16 to 31), the lowest free: the seventeenth port finds none;
 * a port deleted gives its signal back, to the next port made. */
TEST(Exec, PortsTakeTheTasksSixteenSignals)
{
    static std::vector<int> bits;
    static bool seventeenth, again;
    static int reused;
    bits.clear();
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            std::vector<struct MsgPort *> ports;
            for (int i = 0; i < 17; ++i)
            {
                struct MsgPort *port = called(hosted::Entry::CreateMsgPort,
                                              [](hosted::Call &call) { return hosted::createMsgPort(call); });
                if (i < 16)
                {
                    bits.push_back(port ? port->mp_SigBit : -1);
                    ports.push_back(port);
                }
                else
                    seventeenth = port != nullptr;
            }
            hosted::deleteMsgPort(ports[5]);
            struct MsgPort *next = called(hosted::Entry::CreateMsgPort,
                                          [](hosted::Call &call) { return hosted::createMsgPort(call); });
            reused = next ? next->mp_SigBit : -1;
            struct MsgPort *none = called(hosted::Entry::CreateMsgPort,
                                          [](hosted::Call &call) { return hosted::createMsgPort(call); });
            again = none != nullptr;
            ports[5] = next;
            for (struct MsgPort *port : ports)
                hosted::deleteMsgPort(port);
            return 0;
        });
    std::vector<int> expected;
    for (int bit = 16; bit < 32; ++bit)
        expected.push_back(bit);
    EXPECT_EQ(expected, bits);
    EXPECT_FALSE(seventeenth) << "a seventeenth port got a signal";
    EXPECT_EQ(21, reused) << "the signal given back is the one the next port takes";
    EXPECT_FALSE(again) << "the signals were not all taken again";
    EXPECT_EQ("", r.error);
}

/* Deleting a port that a request still replies to is a misuse; a request replying to another port is
 * none of its business. */
TEST(Exec, APortIsDeletedWithNoRequestReplyingToIt)
{
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            struct MsgPort *mine = called(hosted::Entry::CreateMsgPort,
                                          [](hosted::Call &call) { return hosted::createMsgPort(call); });
            struct MsgPort *other = called(hosted::Entry::CreateMsgPort,
                                           [](hosted::Call &call) { return hosted::createMsgPort(call); });
            struct IORequest *request =
                called(hosted::Entry::CreateIORequest, [&](hosted::Call &call)
                       { return hosted::createIORequest(other, sizeof(struct IOStdReq), call); });
            hosted::deleteMsgPort(mine);
            hosted::deleteMsgPort(other);
            hosted::deleteIORequest(request);
            return 0;
        });
    EXPECT_EQ(std::string::npos, r.error.find("DeleteMsgPort(port#1)")) << r.error;
    EXPECT_NE(std::string::npos, r.error.find("DeleteMsgPort(port#2): ioreq#1 still replies to it"))
        << r.error;
}

/* CreateIORequest takes a size from an IORequest's to 0xFFFF (its mn_Length is a UWORD). */
TEST(Exec, CreateIORequestTakesTheSizesAMessageHolds)
{
    static bool made[4];
    mt::runProgram(
        [](int, char **)
        {
            struct MsgPort *port = called(hosted::Entry::CreateMsgPort,
                                          [](hosted::Call &call) { return hosted::createMsgPort(call); });
            const ULONG sizes[] = {sizeof(struct IORequest) - 1, sizeof(struct IORequest), 0xFFFF, 0x10000};
            for (int i = 0; i < 4; ++i)
            {
                struct IORequest *request = called(hosted::Entry::CreateIORequest, [&](hosted::Call &call)
                                                   { return hosted::createIORequest(port, sizes[i], call); });
                made[i] = request != nullptr;
                if (request && request->io_Message.mn_Length != (UWORD)sizes[i])
                    made[i] = false;
                hosted::deleteIORequest(request);
            }
            hosted::deleteMsgPort(port);
            return 0;
        });
    EXPECT_FALSE(made[0]);
    EXPECT_TRUE(made[1]);
    EXPECT_TRUE(made[2]);
    EXPECT_FALSE(made[3]);
}

} // namespace
