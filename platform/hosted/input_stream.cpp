/* The input stream and the simulated pointer. */
#include "input_stream.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

namespace hosted
{

namespace
{

/* The simulated pointer stays on its screen: a position outside it is clamped to the nearest edge. */
class SimulatedBackend : public InputBackend
{
  public:
    explicit SimulatedBackend(Machine &machine)
        : width_(machine.description.screenWidth), height_(machine.description.screenHeight),
          x_(machine.description.pointerX), y_(machine.description.pointerY)
    {
    }
    const char *name() const override { return "simulated"; }
    void screenSize(WORD &width, WORD &height) override
    {
        width = width_;
        height = height_;
    }
    void pointer(WORD &x, WORD &y) override
    {
        x = x_;
        y = y_;
    }
    void moveTo(WORD x, WORD y) override
    {
        x_ = clamp(x, width_);
        y_ = clamp(y, height_);
    }
    /* Summed wide, so that a movement past the edge stops there instead of wrapping round. */
    void moveBy(WORD dx, WORD dy) override
    {
        x_ = clamp((long)x_ + dx, width_);
        y_ = clamp((long)y_ + dy, height_);
    }
    void button(int, bool) override {}

  private:
    static WORD clamp(long value, WORD size)
    {
        return (WORD)(value < 0 ? 0 : value >= size ? size - 1 : value);
    }
    WORD width_, height_, x_, y_;
};

} // namespace

std::unique_ptr<InputBackend> makeSimulatedBackend(Machine &machine)
{
    return std::make_unique<SimulatedBackend>(machine);
}

namespace
{

/* Where the X11 module is: MIVORA_X11_MODULE, else lib/ beside the program's folder, else where it was
 * built (none when this build has no X libraries). */
std::string x11ModulePath()
{
    const char *path = getenv("MIVORA_X11_MODULE");
    if (path && *path)
        return path;
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0)
    {
        std::string beside(program, (size_t)length);
        beside = beside.substr(0, beside.rfind('/')) + "/../lib/mivora_x11.so";
        if (access(beside.c_str(), R_OK) == 0)
            return beside;
    }
    return MIVORA_X11_MODULE_PATH;
}

} // namespace

/* Only a machine that asks for display=x11 loads the X11 module, and with it the X libraries. */
std::unique_ptr<InputBackend> makeX11Backend(std::string &error)
{
    typedef InputBackend *(*Factory)(char *error, size_t size);
    /* Lazy binding: the X libraries' calls are resolved as they are made, as for a program linked with them.
     */
    const std::string path = x11ModulePath();
    if (path.empty())
    {
        error = "display=x11: this build has no X11 module (it was built without the X libraries)";
        return nullptr;
    }
    void *module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module)
    {
        error = std::string("display=x11: cannot load the X11 module: ") + dlerror();
        return nullptr;
    }
    auto factory = (Factory)dlsym(module, "mivora_make_x11_backend");
    if (!factory)
    {
        error = "display=x11: the X11 module has no backend";
        return nullptr;
    }
    char problem[256] = "";
    InputBackend *backend = factory(problem, sizeof problem);
    if (!backend)
        error = problem;
    return std::unique_ptr<InputBackend>(backend);
}

void enterEvent(const struct InputEvent &event, const struct IEPointerPixel *pixel)
{
    Machine &m = machine();
    InputBackend &backend = *m.backend;
    bool moved = false;
    if (pixel)
    {
        /* A position on a screen the machine does not have places nothing. */
        if (pixel->iepp_Screen == m.screen)
        {
            backend.moveTo(pixel->iepp_Position.X, pixel->iepp_Position.Y);
            moved = true;
        }
    }
    else if (event.ie_Class == IECLASS_RAWMOUSE)
    {
        /* Raw mouse positions are relative movements only when the qualifier says so; absolute raw
         * positions (tablets) are not modelled, and leave the pointer where it is. */
        if ((event.ie_Qualifier & IEQUALIFIER_RELATIVEMOUSE) &&
            (event.ie_position.ie_xy.ie_x || event.ie_position.ie_xy.ie_y))
        {
            backend.moveBy(event.ie_position.ie_xy.ie_x, event.ie_position.ie_xy.ie_y);
            moved = true;
        }
        const UWORD button = event.ie_Code & (UWORD)~IECODE_UP_PREFIX;
        const bool down = !(event.ie_Code & IECODE_UP_PREFIX);
        if (event.ie_Code != IECODE_NOBUTTON && button >= IECODE_LBUTTON && button <= IECODE_MBUTTON)
        {
            static const int buttons[] = {1, 3, 2};
            backend.button(buttons[button - IECODE_LBUTTON], down);
            if (button == IECODE_LBUTTON)
                m.leftButtonDown = down;
        }
    }
    if (!moved)
        return;
    if (!backend.position(m.pointerX, m.pointerY))
        backend.pointer(m.pointerX, m.pointerY);
    m.pointerKnown = true;
    m.screen->MouseX = m.pointerX;
    m.screen->MouseY = m.pointerY;
}

} // namespace hosted
