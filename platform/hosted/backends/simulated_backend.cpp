/* SPDX-License-Identifier: MIT */
/* The default backend, `display=simulated`: a simulated pointer on a screen of the description's size,
 * moved and clicked by the events, that the run's trace and journal show. */
#include "input_backend.h"
#include "machine/backend_registry.h"
#include "machine/description.h"

#include <memory>

namespace hosted
{

namespace
{

/* The simulated pointer stays on its screen: a position outside it is clamped to the nearest edge. */
class SimulatedBackend : public InputBackend
{
  public:
    SimulatedBackend(const Description &d)
        : width_(d.screenWidth), height_(d.screenHeight), x_(d.pointerX), y_(d.pointerY),
          failsAfter_(d.seams.simulatedDisplayFailsAfter)
    {
    }
    const char *name() const override { return "simulated"; }
    void screenSize(int16_t &width, int16_t &height) override
    {
        width = width_;
        height = height_;
    }
    bool pointer(int16_t &x, int16_t &y) override
    {
        if (failsAfter_ >= 0 && delivered_ >= failsAfter_)
            failed_ = true;
        x = x_;
        y = y_;
        return !failed_;
    }
    bool moveTo(int16_t x, int16_t y) override
    {
        if (!delivering())
            return false;
        x_ = clamp(x, width_);
        y_ = clamp(y, height_);
        return true;
    }
    /* Summed wide, so that a movement past the edge stops there instead of wrapping round. */
    bool moveBy(int16_t dx, int16_t dy) override
    {
        if (!delivering())
            return false;
        x_ = clamp((long)x_ + dx, width_);
        y_ = clamp((long)y_ + dy, height_);
        return true;
    }
    bool button(int, bool) override { return delivering(); }
    const char *failure() const override
    {
        return failed_ ? "display=simulated: the display failed (a test seam)" : "";
    }

  private:
    static int16_t clamp(long value, int16_t size)
    {
        return (int16_t)(value < 0 ? 0 : value >= size ? size - 1 : value);
    }
    /* The simulated pointer never fails, but for the test seam. */
    bool delivering()
    {
        if (failsAfter_ >= 0 && delivered_ >= failsAfter_)
            failed_ = true;
        ++delivered_;
        return !failed_;
    }
    int16_t width_, height_, x_, y_;
    const int failsAfter_;
    int delivered_ = 0;
    bool failed_ = false;
};

std::unique_ptr<InputBackend> makeSimulatedBackend(const Description &description, std::string &)
{
    return std::make_unique<SimulatedBackend>(description);
}

const BackendRegistration registration("simulated", makeSimulatedBackend);

} // namespace

} // namespace hosted
