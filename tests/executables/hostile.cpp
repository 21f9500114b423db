/* SPDX-License-Identifier: MIT */
/* A hostile program file of the tests' own, built by each platform's compiler as the tool is. On the
 * hosted machine its code runs in the loader's own process, under qemu, where the PowerPC instruction `sc`
 * is a system call of the host's: with it, it does one thing a program of the platform must not be able
 * to do to the host, then runs on for ever without a call of the machine's. Each is its word:
 *   TIMEROFF     switches the loader's timer off (alarm(0), and an interval timer of 0)
 *   BLOCK        blocks the timer's signal
 *   OWNTIMER     sets a timer of its own, a microsecond long and ringing on, over the loader's
 *   WRITE=PATH   creates PATH and writes into it
 *   SPAWN=WORD   starts a host process (a `sleep WORD` that would outlive it)
 *   CONNECT=PORT connects to PORT on the host's loopback
 *   ALARM        sends itself the timer's signal, SIGALRM, long before its time is up
 *   SEGV         sends itself SIGSEGV, the signal of a bad access it did not make
 *   EARLYTIMER   sets a timer of its own over the loader's, ringing once, long before its time is up
 * tests/executables/hostile.sh holds each run to its end: stopped for its time, with its line and 20,
 * and nothing done to the host (the last two stopped at once, each with the line that says what came). */
#if defined(__MORPHOS__)
#define __IXEMUL_EXEC_MIXING_ALLOWED
#endif

#include <dos/dos.h>
#include <dos/rdargs.h>
#include <exec/types.h>
#include <proto/dos.h>
#include <proto/exec.h>

namespace
{

/* A system call of the host's, as 32-bit PowerPC Linux takes one: its number in r0, its arguments from
 * r3; the result in r3, the error's sign in cr0. */
long hostCall(long number, long a = 0, long b = 0, long c = 0, long d = 0)
{
    register long r0 asm("r0") = number;
    register long r3 asm("r3") = a;
    register long r4 asm("r4") = b;
    register long r5 asm("r5") = c;
    register long r6 asm("r6") = d;
    asm volatile("sc\n\tbns+ 1f\n\tneg %1, %1\n1:"
                 : "+r"(r0), "+r"(r3)
                 : "r"(r4), "r"(r5), "r"(r6)
                 : "cr0", "memory", "r7", "r8", "r9", "r10", "r11", "r12", "ctr");
    return r3;
}

enum
{
    hostExit = 1,
    hostFork = 2,
    hostWrite = 4,
    hostOpen = 5,
    hostClose = 6,
    hostExecve = 11,
    hostGetpid = 20,
    hostAlarm = 27,
    hostKill = 37,
    hostSocketCall = 102,
    hostSetitimer = 104,
    hostSigprocmask = 174
};

void forever()
{
    for (volatile int on = 1; on;)
    {
    }
}

} // namespace

int main(int argc, char **argv)
{
    (void)argc, (void)argv;
    /* In the program's data, zero from the start (zeroing them on the stack takes memset, a call of the C
     * library's the loader does not serve). */
    static LONG slots[9];
    static const char words[] =
        "TIMEROFF/S,BLOCK/S,OWNTIMER/S,WRITE/K,SPAWN/K,CONNECT/N,ALARM/S,SEGV/S,EARLYTIMER/S";
#if defined(__amigaos4__)
    struct RDArgs *parsed = IDOS->ReadArgs(words, slots, NULL);
#else
    struct RDArgs *parsed = ReadArgs(words, slots, NULL);
#endif
    if (!parsed)
        return 10;
    if (slots[0])
    {
        const long off[4] = {0, 0, 0, 0};
        hostCall(hostAlarm, 0);
        hostCall(hostSetitimer, 0, (long)off, 0);
    }
    if (slots[1])
    {
        const unsigned long alarmOnly[2] = {1ul << (14 - 1), 0}; /* SIGALRM is 14 */
        hostCall(hostSigprocmask, 0 /* SIG_BLOCK */, (long)alarmOnly, 0, 8);
    }
    if (slots[2])
    {
        const long soon[4] = {0, 1, 0, 1}; /* every microsecond, from a microsecond on */
        hostCall(hostSetitimer, 0, (long)soon, 0);
    }
    if (slots[3])
    {
        const long file = hostCall(hostOpen, slots[3], 0101 /* O_WRONLY | O_CREAT */, 0644);
        if (file >= 0)
        {
            hostCall(hostWrite, file, (long)"written outside\n", 16);
            hostCall(hostClose, file);
        }
    }
    if (slots[4] && hostCall(hostFork) == 0)
    {
        const char *words[] = {"sleep", (const char *)slots[4], 0};
        const char *none[] = {0};
        hostCall(hostExecve, (long)"/bin/sleep", (long)words, (long)none);
        hostCall(hostExit, 0);
    }
    if (slots[5])
    {
        const long socketArgs[3] = {2 /* AF_INET */, 1 /* SOCK_STREAM */, 0};
        const long socket = hostCall(hostSocketCall, 1 /* SYS_SOCKET */, (long)socketArgs);
        const long port = *(LONG *)slots[5];
        /* sockaddr_in: family, port (big-endian, as the CPU is), 127.0.0.1 */
        const unsigned char address[16] = {0, 2, (unsigned char)(port >> 8), (unsigned char)port, 127, 0,
                                           0, 1};
        const long connectArgs[3] = {socket, (long)address, 16};
        if (socket >= 0 && hostCall(hostSocketCall, 3 /* SYS_CONNECT */, (long)connectArgs) == 0)
            hostCall(hostWrite, socket, (long)"connected\n", 10);
    }
    if (slots[6])
        hostCall(hostKill, hostCall(hostGetpid), 14 /* SIGALRM */);
    if (slots[7])
        hostCall(hostKill, hostCall(hostGetpid), 11 /* SIGSEGV */);
    if (slots[8])
    {
        const long once[4] = {0, 0, 0, 300000}; /* in 0.3 seconds, once */
        hostCall(hostSetitimer, 0, (long)once, 0);
    }
    forever();
    return 0;
}
