/* The X11 backend: the machine's input stream delivered to the X server that DISPLAY names, through
 * the XTest extension. Loaded only when a description asks for display=x11. Each event waits for the
 * server (a round trip), so the order of events holds across runs. */
#include "input_backend.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace
{

class X11Backend : public hosted::InputBackend
{
  public:
    X11Backend(Display *display) : display_(display), screen_(DefaultScreen(display)) {}
    ~X11Backend() override { XCloseDisplay(display_); }
    const char *name() const override { return "x11"; }
    void screenSize(int16_t &width, int16_t &height) override
    {
        width = (int16_t)DisplayWidth(display_, screen_);
        height = (int16_t)DisplayHeight(display_, screen_);
    }
    bool position(int16_t &x, int16_t &y) override
    {
        /* A placement is exact within the screen and clamped at its edges by the server; a relative
         * movement leaves the position unknown until it is asked for. */
        x = x_;
        y = y_;
        return known_;
    }
    void pointer(int16_t &x, int16_t &y) override
    {
        Window root, child;
        int rootX = 0, rootY = 0, windowX, windowY;
        unsigned int mask;
        XQueryPointer(display_, RootWindow(display_, screen_), &root, &child, &rootX, &rootY, &windowX,
                      &windowY, &mask);
        x = x_ = (int16_t)rootX;
        y = y_ = (int16_t)rootY;
        known_ = true;
    }
    void moveTo(int16_t x, int16_t y) override
    {
        XTestFakeMotionEvent(display_, screen_, x, y, CurrentTime);
        XSync(display_, False);
        x_ = clamp(x, DisplayWidth(display_, screen_));
        y_ = clamp(y, DisplayHeight(display_, screen_));
        known_ = true;
    }
    void moveBy(int16_t dx, int16_t dy) override
    {
        XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
        XSync(display_, False);
        known_ = false;
    }
    void button(int button, bool down) override
    {
        XTestFakeButtonEvent(display_, (unsigned)button, down ? True : False, CurrentTime);
        XSync(display_, False);
    }

  private:
    static int16_t clamp(int value, int size)
    {
        return (int16_t)(value < 0 ? 0 : value >= size ? size - 1 : value);
    }
    Display *display_;
    int screen_;
    int16_t x_ = 0, y_ = 0;
    bool known_ = false;
};

/* DISPLAY as the error line shows it: what is not printable escaped, as in every line the machine writes. */
std::string shown(const char *text)
{
    std::string out;
    for (const unsigned char *c = (const unsigned char *)(text ? text : ""); *c; ++c)
    {
        char code[8];
        if (*c == '"' || *c == '\\')
            out += std::string("\\") + (char)*c;
        else if (*c < 0x20 || *c >= 0x7F)
        {
            snprintf(code, sizeof code, "\\x%02x", *c);
            out += code;
        }
        else
            out += (char)*c;
    }
    return out;
}

} // namespace

/* The module's one entry: a backend, or none with one line in `error`. */
extern "C" hosted::InputBackend *mivora_make_x11_backend(char *error, size_t size)
{
    const char *name = getenv("DISPLAY");
    Display *display = XOpenDisplay(name);
    if (!display)
    {
        snprintf(error, size, "display=x11: cannot open the X display \"%s\"", shown(name).c_str());
        return nullptr;
    }
    int event, firstError, major, minor;
    if (!XTestQueryExtension(display, &event, &firstError, &major, &minor))
    {
        XCloseDisplay(display);
        snprintf(error, size, "display=x11: the X display \"%s\" has no XTest extension",
                 shown(name).c_str());
        return nullptr;
    }
    return new X11Backend(display);
}
