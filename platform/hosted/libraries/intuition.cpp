/* SPDX-License-Identifier: MIT */
#include "intuition.h"

#include "machine/service.h"

#include "devices/input_stream.h"
#include "machine/ledger.h"
#include "machine/memory.h"
#include "machine/report.h"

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

    struct Screen *record = nullptr;
    char *name = nullptr;
    bool isPublic = true;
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
