/* The X11 backend: the machine's input stream delivered to the X server that DISPLAY names, through
 * the XTest extension. Loaded only when a description asks for display=x11. Each event waits for the
 * server (a round trip), so the order of events holds across runs. */
#include "input_backend.h"

#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdlib.h>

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
    void pointer(int16_t &x, int16_t &y) override
    {
        Window root, child;
        int rootX = 0, rootY = 0, windowX, windowY;
        unsigned int mask;
        XQueryPointer(display_, RootWindow(display_, screen_), &root, &child, &rootX, &rootY, &windowX,
                      &windowY, &mask);
        x = (int16_t)rootX;
        y = (int16_t)rootY;
    }
    void moveTo(int16_t x, int16_t y) override
    {
        XTestFakeMotionEvent(display_, screen_, x, y, CurrentTime);
        XSync(display_, False);
    }
    void moveBy(int16_t dx, int16_t dy) override
    {
        XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
        XSync(display_, False);
    }
    void button(int button, bool down) override
    {
        XTestFakeButtonEvent(display_, (unsigned)button, down ? True : False, CurrentTime);
        XSync(display_, False);
    }

  private:
    Display *display_;
    int screen_;
};

} // namespace

extern "C" hosted::InputBackend *mivora_make_x11_backend(std::string &error)
{
    const char *name = getenv("DISPLAY");
    Display *display = XOpenDisplay(name);
    if (!display)
    {
        error = std::string("display=x11: cannot open the X display \"") + (name ? name : "") + "\"";
        return nullptr;
    }
    int event, firstError, major, minor;
    if (!XTestQueryExtension(display, &event, &firstError, &major, &minor))
    {
        XCloseDisplay(display);
        error =
            std::string("display=x11: the X display \"") + (name ? name : "") + "\" has no XTest extension";
        return nullptr;
    }
    return new X11Backend(display);
}
