/* intuition: the default public screen and its locks. */
#include "input_stream.h"
#include "services.h"

#include <string.h>
#include <strings.h>

namespace hosted
{

/* LockPubScreen(NULL): the default public screen, locked, with MouseX and MouseY where the pointer is
 * now; none when there is no public screen (or none of that name). */
struct Screen *lockPubScreen(CONST_STRPTR name, Call &call)
{
    Machine &m = machine();
    if (call.injected() || !m.description.pubScreen)
        return nullptr;
    if (name && strcasecmp(name, m.screenName) != 0)
        return nullptr;
    m.backend->pointer(m.pointerX, m.pointerY);
    m.pointerKnown = true;
    m.screen->MouseX = m.pointerX;
    m.screen->MouseY = m.pointerY;
    hold("screenlock", m.screen, call.text());
    return m.screen;
}

void unlockPubScreen(CONST_STRPTR name, struct Screen *screen)
{
    (void)name; /* the platform unlocks by the pointer when one is given */
    if (!screen)
        return;
    if (!release("screenlock", screen))
    {
        misuse("UnlockPubScreen(" + nameOf(screen) + "): the screen is not locked");
        return;
    }
}

} // namespace hosted
