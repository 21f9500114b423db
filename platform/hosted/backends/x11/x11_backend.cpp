/* SPDX-License-Identifier: MIT */
/* The X11 backend: the machine's input stream delivered to the X server that DISPLAY names, on the
 * screen it names, through XCB and its XTest extension. Loaded only when a description asks for
 * display=x11. Each delivery waits for the server to have carried it out (a round trip), so that the
 * order of events holds across calls and runs; every wait, the connection's included, is bounded. */
#include "backends/input_backend.h"
#include "x11_connection.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h> /* xcb_poll_for_reply: an answer awaited without blocking */
#include <xcb/xtest.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{

using x11::nowMilliseconds;
using x11::waitSeconds;

/* The module allocates with malloc: it needs nothing of the C++ runtime, so that loading it costs only
 * XCB's libraries. */
struct Allocated
{
    static void *operator new(size_t size) { return malloc(size); }
    static void operator delete(void *block) { free(block); }
};

int16_t clamped(long value, uint16_t size)
{
    return (int16_t)(value < 0 ? 0 : value >= size ? size - 1 : value);
}

class XcbBackend : public hosted::InputBackend, public Allocated
{
  public:
    using Allocated::operator new;
    using Allocated::operator delete;
    XcbBackend(xcb_connection_t *connection, xcb_screen_t *screen) : connection_(connection), screen_(screen)
    {
    }
    ~XcbBackend() override { xcb_disconnect(connection_); }
    const char *name() const override { return "x11"; }
    void screenSize(int16_t &width, int16_t &height) override
    {
        width = (int16_t)screen_->width_in_pixels;
        height = (int16_t)screen_->height_in_pixels;
    }
    bool position(int16_t &x, int16_t &y) override
    {
        x = x_;
        y = y_;
        return known_;
    }
    /* The pointer as the server has it, on the named screen's root. */
    bool pointer(int16_t &x, int16_t &y) override
    {
        if (failed())
            return false;
        xcb_query_pointer_reply_t *reply = nullptr;
        if (!answer(xcb_query_pointer(connection_, screen_->root).sequence, (void **)&reply,
                    "reading the pointer"))
            return false;
        x = x_ = reply->root_x;
        y = y_ = reply->root_y;
        known_ = true;
        onScreen_ = reply->same_screen && reply->root == screen_->root;
        free(reply);
        return true;
    }
    /* A motion to a place on the named screen's root, clamped to that screen first: with screens side
     * by side the server would take a place past the edge to the next one. An XTest motion does not
     * take the pointer from one screen to another, so a pointer on another screen (or not yet known to
     * be on this one) is warped here first, in the same round trip. */
    bool moveTo(int16_t x, int16_t y) override
    {
        if (failed())
            return false;
        x = clamped(x, screen_->width_in_pixels);
        y = clamped(y, screen_->height_in_pixels);
        if (!onScreen_)
            xcb_warp_pointer(connection_, XCB_NONE, screen_->root, 0, 0, 0, 0, x, y);
        return deliver(xcb_test_fake_input_checked(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME,
                                                   screen_->root, x, y, 0),
                       "placing the pointer");
    }
    /* A relative movement, from where the pointer is known to be, stays on the screen as a placement. */
    bool moveBy(int16_t dx, int16_t dy) override
    {
        if (known_ && onScreen_)
            return moveTo(clamped((long)x_ + dx, screen_->width_in_pixels),
                          clamped((long)y_ + dy, screen_->height_in_pixels));
        return !failed() && deliver(xcb_test_fake_input_checked(connection_, XCB_MOTION_NOTIFY, 1,
                                                                XCB_CURRENT_TIME, XCB_NONE, dx, dy, 0),
                                    "moving the pointer");
    }
    bool button(int button, bool down) override
    {
        if (failed())
            return false;
        /* Sent, the press may be carried out whatever its answer: the left button counts as held from
         * then until a release has been answered. */
        if (button == 1 && down)
            leftHeld_ = true;
        const bool done =
            deliver(xcb_test_fake_input_checked(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE,
                                                (uint8_t)button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0),
                    down ? "pressing a button" : "releasing a button");
        if (button == 1 && !down && done)
            leftHeld_ = false;
        return done;
    }
    /* A run that ends with the left button held on the server: when the server answers again, the
     * button is released, if it is still held; the line says what became of it. */
    const char *finish() override
    {
        if (!leftHeld_ || xcb_connection_has_error(connection_))
            return "";
        leftHeld_ = false;
        xcb_query_pointer_reply_t *reply = nullptr;
        if (!answer(xcb_query_pointer(connection_, screen_->root).sequence, (void **)&reply,
                    "reading the pointer"))
            return "display=x11: the left button may be left held down on the X server, which gives no "
                   "answer";
        const bool held = (reply->mask & XCB_BUTTON_MASK_1) != 0;
        free(reply);
        if (!held)
            return "";
        if (!deliver(xcb_test_fake_input_checked(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                                                 XCB_NONE, 0, 0, 0),
                     "releasing a button"))
            return "display=x11: the left button is left held down on the X server, which gives no answer";
        return "display=x11: the left button was left held down on the X server; it is released now";
    }
    const char *failure() const override { return failure_; }

    /* At boot: the server has XTest. The query goes out with a GetInputFocus, whose answer says that
     * the query's has come (and is in XCB's cache, so that XTest requests do not wait for it again). */
    bool hasXTest()
    {
        xcb_prefetch_extension_data(connection_, &xcb_test_id);
        xcb_get_input_focus_reply_t *reply = nullptr;
        if (!answer(xcb_get_input_focus(connection_).sequence, (void **)&reply, "asking for XTest"))
            return false;
        free(reply);
        const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection_, &xcb_test_id);
        return xtest && xtest->present;
    }

  private:
    bool failed() const { return failure_[0] != 0; }

    bool fail(const char *what, const char *why)
    {
        if (!failed())
            snprintf(failure_, sizeof failure_, "display=x11: %s: %s", what, why);
        return false;
    }

    /* Waits, at most waitSeconds, for the answer to request `sequence`. */
    bool answer(unsigned int sequence, void **reply, const char *what)
    {
        if (xcb_flush(connection_) <= 0)
            return fail(what, "the connection to the X server is lost");
        const long long deadline = nowMilliseconds() + waitSeconds * 1000;
        for (;;)
        {
            xcb_generic_error_t *error = nullptr;
            if (xcb_poll_for_reply(connection_, sequence, reply, &error))
            {
                if (error || !*reply)
                {
                    free(error);
                    return fail(what, "the X server refused the request");
                }
                return true;
            }
            if (xcb_connection_has_error(connection_))
                return fail(what, "the connection to the X server is lost");
            const long long left = deadline - nowMilliseconds();
            if (left <= 0)
                return fail(what, "the X server gave no answer within 5 seconds");
            struct pollfd readable = {xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&readable, 1, (int)left);
        }
    }

    /* Sends an event and waits until the server has carried it out: the pointer's place comes back as
     * the answer, so that it is known after each event; an event the server refused is a failure. */
    bool deliver(xcb_void_cookie_t event, const char *what)
    {
        xcb_query_pointer_reply_t *reply = nullptr;
        if (!answer(xcb_query_pointer(connection_, screen_->root).sequence, (void **)&reply, what))
            return false;
        x_ = reply->root_x;
        y_ = reply->root_y;
        known_ = true;
        onScreen_ = reply->same_screen && reply->root == screen_->root;
        free(reply);
        void *none = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(connection_, event.sequence, &none, &error) && error)
        {
            free(error);
            return fail(what, "the X server refused the event");
        }
        return true;
    }

    xcb_connection_t *connection_;
    xcb_screen_t *screen_;
    int16_t x_ = 0, y_ = 0;
    bool known_ = false;
    bool onScreen_ = false; /* the last answer had the pointer on this screen */
    char failure_[160] = "";
    bool leftHeld_ = false; /* a press sent, and no release answered since */
};

} // namespace

/* The module's one entry: a backend on the display DISPLAY names, or none with one line in `error`. */
extern "C" hosted::InputBackend *mivora_make_x11_backend(char *error, size_t size)
{
    const char *name = getenv("DISPLAY");
    char display[128];
    x11::shown(name, name ? strlen(name) : 0, display, sizeof display);
    x11::DisplayName parsed;
    if (!x11::parseDisplay(name, parsed))
    {
        snprintf(error, size, "display=x11: cannot open the X display \"%s\"", display);
        return nullptr;
    }
    xcb_connection_t *connection = x11::connectWithin(parsed, display, error, size);
    if (!connection)
        return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (parsed.screen >= (unsigned long long)screens.rem)
    {
        xcb_disconnect(connection);
        /* A DISPLAY without a screen number names screen 0, which a server with no screen lacks too. */
        snprintf(error, size, "display=x11: the X display \"%s\" has no screen %s", display,
                 parsed.screenGiven ? parsed.screenText : "0");
        return nullptr;
    }
    for (unsigned long long i = 0; i < parsed.screen; ++i)
        xcb_screen_next(&screens);
    auto *backend = new XcbBackend(connection, screens.data);
    if (!backend->hasXTest())
    {
        if (backend->failure()[0])
            snprintf(error, size, "%s", backend->failure());
        else
            snprintf(error, size, "display=x11: the X display \"%s\" has no XTest extension", display);
        delete backend;
        return nullptr;
    }
    return backend;
}
