/* SPDX-License-Identifier: MIT */
#include "intuition.h"

#include "machine/service.h"

#include "devices/input_stream.h"
#include "machine/ledger.h"
#include "machine/memory.h"
#include "machine/report.h"
#include "machine/trace.h"

#include <string.h>
#include <strings.h>

namespace hosted
{

namespace
{

class Intuition : public Service
{
  public:
    /* The screen has the backend's size and shows the pointer where it is. */
    bool boot(Description &d, const Channels &, std::string &) override
    {
        record = (struct Screen *)allocateMemory(sizeof(struct Screen), true);
        name = (char *)allocateMemory(d.pubScreenName.size() + 1, true);
        if (!record || !name)
            return false;
        isPublic = d.pubScreen;
        WORD width = d.screenWidth, height = d.screenHeight;
        inputScreenSize(width, height);
        record->Width = width;
        record->Height = height;
        strcpy(name, d.pubScreenName.c_str());
        record->Title = (UBYTE *)name;
        record->DefaultTitle = (UBYTE *)name;
        nameObject(record, "screen");
        WORD x, y;
        knownPointer(x, y);
        follow(x, y);
        followPointer([this](WORD x, WORD y) { follow(x, y); });
        pressed = false;
        followLeftButton([this](bool down, MachineTime when) { judge(down, when); });
        nameScreensWith([](const void *screen) -> const char *
                        { return isScreen((const struct Screen *)screen) ? screenName() : nullptr; });
        return true;
    }
    void shutdown() override
    {
        record = nullptr;
        name = nullptr;
    }

    void follow(WORD x, WORD y)
    {
        record->MouseX = x;
        record->MouseY = y;
    }

    /* Each press against the one before, as a window's program (or Intuition) judges a double click. */
    void judge(bool down, MachineTime when)
    {
        if (!down)
            return;
        const bool twice =
            pressed && doubleClick(last.seconds, last.microseconds, when.seconds, when.microseconds);
        pressed = true;
        last = when;
        if (tracing())
            traceStateAfterCall("press " + std::to_string(record->MouseX) + "," +
                                std::to_string(record->MouseY) + (twice ? " double" : " single"));
    }

    struct Screen *record = nullptr;
    char *name = nullptr;
    bool isPublic = true;
    bool pressed = false; /* a press seen, at `last` */
    MachineTime last = {0, 0};
} intuition;

const RoomRegistration registration(Rank::Intuition, intuition);

} // namespace

/* LockPubScreen(NULL): the default public screen, locked, with MouseX and MouseY where the pointer is
 * now; none when there is no public screen (or none of that name), or when the pointer cannot be read
 * (the display gone: a screen whose pointer is not known is not handed out). */
struct Screen *lockPubScreen(CONST_STRPTR name, Call &call)
{
    if (call.injected() || !intuition.isPublic)
        return nullptr;
    if (name && strcasecmp(name, intuition.name) != 0)
        return nullptr;
    WORD x, y;
    if (!readPointer(x, y))
        return nullptr;
    intuition.follow(x, y);
    hold("screenlock", intuition.record, call);
    return intuition.record;
}

/* UnlockPubScreen(NULL, screen): the platform unlocks by the pointer when one is given. */
void unlockPubScreen(CONST_STRPTR name, struct Screen *screen)
{
    (void)name;
    if (!screen)
        return;
    if (!release("screenlock", screen))
        misuse("UnlockPubScreen(" + nameOf(screen) + "): the screen is not locked");
}

BOOL doubleClick(ULONG sSeconds, ULONG sMicros, ULONG cSeconds, ULONG cMicros)
{
    /* Seconds apart, unsigned: a second time in an earlier second is never a double click. */
    if (cSeconds - sSeconds > 4)
        return FALSE;
    const LONG apart = (LONG)(cMicros + 1000000 * (cSeconds - sSeconds) - sMicros);
    return (ULONG)(apart < 0 ? -apart : apart) <= doubleClickMicros;
}

bool isScreen(const struct Screen *screen)
{
    return screen && screen == intuition.record;
}

const struct Screen *screen()
{
    return intuition.record;
}

const char *screenName()
{
    return intuition.name;
}

bool screenIsPublic()
{
    return intuition.isPublic;
}

} // namespace hosted
