/* SPDX-License-Identifier: MIT */
/* input.device itself, called directly on a booted machine: its commands, what it leaves in the record,
 * and how raw mouse events move the pointer. */
#include "harness.h"

#include "backends/input_backend.h"
#include "libraries/exec.h"
#include "machine/backend_registry.h"
#include "devices/input_stream.h"
#include "libraries/intuition.h"
#include "machine/test_seams.h"

#include <algorithm>
#include <memory>

namespace
{

WORD pointerX()
{
    WORD x, y;
    hosted::knownPointer(x, y);
    return x;
}

TEST(DeviceRequests, ARequestDeletedWhileOpenIsNoLongerTheDevicesAndIsNotTouchedAgain)
{
    hosted::Channels channels;
    std::string error;
    channels.error.text = &error;
    std::string problem;
    ASSERT_TRUE(hosted::boot(hosted::Description(), channels, problem)) << problem;
    hosted::Call call{hosted::Entry::AllocMem, {}};
    struct MsgPort *port = hosted::createMsgPort(call);
    auto *request = (struct IORequest *)hosted::createIORequest(port, sizeof(struct IOStdReq), call);
    ASSERT_EQ(0, hosted::openDevice("input.device", 0, request, 0, call));
    hosted::deleteIORequest(request);
    /* The same block, handed out again to someone else. */
    auto *reused = (unsigned char *)hosted::allocMem(sizeof(struct IOStdReq), MEMF_CLEAR, call);
    ASSERT_EQ((void *)request, (void *)reused);
    hosted::closeDevice(request);
    hosted::Call doIO(hosted::Entry::DoIO, {});
    EXPECT_NE(0, hosted::doIO(request, doIO));
    EXPECT_EQ(std::string(sizeof(struct IOStdReq), '\0'),
              std::string((const char *)reused, sizeof(struct IOStdReq)))
        << "nothing was written into the new block";
    hosted::freeMem(reused, sizeof(struct IOStdReq));
    hosted::deleteMsgPort(port);
    EXPECT_EQ(0u, hosted::shutdown()) << "no hold of the device is left behind";
    const std::vector<std::string> lines = mt::lines(error);
    ASSERT_EQ(3u, lines.size()) << error;
    EXPECT_EQ("misuse: DeleteIORequest(ioreq#1): the device is still open on it", lines[0]);
    EXPECT_EQ(0u, lines[1].rfind("misuse: CloseDevice("));
    EXPECT_EQ(0u, lines[2].rfind("misuse: DoIO("));
}

/* Each OpenDevice counts in the device's lib_OpenCnt, each CloseDevice counts out. */
TEST(DeviceRequests, TheDevicesOpenCountFollowsItsOpensAndCloses)
{
    hosted::Channels channels;
    std::string problem;
    ASSERT_TRUE(hosted::boot(hosted::Description(), channels, problem)) << problem;
    hosted::Call call{hosted::Entry::AllocMem, {}};
    struct MsgPort *port = hosted::createMsgPort(call);
    auto *first = (struct IORequest *)hosted::createIORequest(port, sizeof(struct IOStdReq), call);
    auto *second = (struct IORequest *)hosted::createIORequest(port, sizeof(struct IOStdReq), call);
    ASSERT_EQ(0, hosted::openDevice("input.device", 0, first, 0, call));
    const struct Library *device = &first->io_Device->dd_Library;
    EXPECT_EQ(1, device->lib_OpenCnt);
    ASSERT_EQ(0, hosted::openDevice("input.device", 0, second, 0, call));
    EXPECT_EQ(2, device->lib_OpenCnt);
    hosted::closeDevice(second);
    EXPECT_EQ(1, device->lib_OpenCnt);
    hosted::closeDevice(first);
    EXPECT_EQ(0, device->lib_OpenCnt);
    hosted::deleteIORequest(second);
    hosted::deleteIORequest(first);
    hosted::deleteMsgPort(port);
    EXPECT_EQ(0u, hosted::shutdown());
}

/* The simulated display, failing as one that goes away does, after `events` events. */
hosted::TestSeams displayFailingAfter(int events)
{
    hosted::TestSeams seams;
    seams.simulatedDisplayFailsAfter = events;
    return seams;
}

/* input.device itself, called directly on a booted machine. */
class InputDevice : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        channels = hosted::Channels();
        channels.events.text = &journal;
        channels.error.text = &error;
        std::string problem;
        ASSERT_TRUE(hosted::boot(hosted::Description(), channels, problem)) << problem;
        port = hosted::createMsgPort(call);
        request = (struct IOStdReq *)hosted::createIORequest(port, sizeof(struct IOStdReq), call);
        ASSERT_EQ(0, hosted::openDevice("input.device", 0, (struct IORequest *)request, 0, call));
        events = (struct InputEvent *)hosted::allocMem(2 * sizeof(struct InputEvent), MEMF_CLEAR, call);
    }
    void TearDown() override
    {
        hosted::freeMem(events, 2 * sizeof(struct InputEvent));
        hosted::closeDevice((struct IORequest *)request);
        hosted::deleteIORequest((struct IORequest *)request);
        hosted::deleteMsgPort(port);
        EXPECT_EQ(0u, hosted::shutdown());
        EXPECT_EQ("", error);
    }
    LONG write(UWORD command, ULONG length)
    {
        request->io_Command = command;
        request->io_Data = events;
        request->io_Length = length;
        hosted::Call doIO(hosted::Entry::DoIO, {});
        return hosted::doIO((struct IORequest *)request, doIO);
    }

    hosted::Call call{hosted::Entry::AllocMem, {}};
    std::string journal, error;
    hosted::Channels channels; /* the machine writes to these until it shuts down */
    struct MsgPort *port = nullptr;
    struct IOStdReq *request = nullptr;
    struct InputEvent *events = nullptr;
};

TEST_F(InputDevice, StampsTheTimeAndDoesNotLeaveTheRecordAsItWas)
{
    events[0].ie_Class = IECLASS_RAWMOUSE;
    events[0].ie_Code = IECODE_LBUTTON;
    ASSERT_EQ(0, write(IND_ADDEVENT, sizeof(struct InputEvent)));
    EXPECT_NE(0, events[0].ie_SubClass);
    EXPECT_NE(0u, events[0].ie_TimeStamp.Seconds + events[0].ie_TimeStamp.Microseconds);
    EXPECT_TRUE(hosted::leftButtonDown());
}

TEST_F(InputDevice, AddEventTakesRawKeyAndRawMouseEventsOnly)
{
    const struct
    {
        UWORD command;
        UBYTE firstClass, secondClass;
        ULONG length;
        LONG error;
    } cases[] = {
        {IND_ADDEVENT, IECLASS_RAWMOUSE, 0, sizeof(struct InputEvent), 0},
        {IND_ADDEVENT, IECLASS_RAWKEY, 0, sizeof(struct InputEvent), 0},
        {IND_ADDEVENT, IECLASS_RAWMOUSE, IECLASS_RAWMOUSE, 2 * sizeof(struct InputEvent), 0},
        {IND_ADDEVENT, IECLASS_NEWPOINTERPOS, 0, sizeof(struct InputEvent), IOERR_NOCMD},
        {IND_ADDEVENT, IECLASS_RAWMOUSE, IECLASS_RAWKEY, 2 * sizeof(struct InputEvent), IOERR_NOCMD},
        {IND_ADDEVENT, IECLASS_RAWMOUSE, 0, sizeof(struct InputEvent) + 1, IOERR_BADLENGTH},
        {IND_ADDEVENT, IECLASS_RAWMOUSE, 0, 0, IOERR_BADLENGTH},
        {IND_WRITEEVENT, IECLASS_RAWMOUSE, 0, sizeof(struct InputEvent), 0},
        {IND_WRITEEVENT, IECLASS_RAWMOUSE, 0, 2 * sizeof(struct InputEvent), IOERR_BADLENGTH},
        {CMD_READ, IECLASS_RAWMOUSE, 0, sizeof(struct InputEvent), IOERR_NOCMD},
        {IND_ADDEVENT, IECLASS_RAWMOUSE, 0, 3 * sizeof(struct InputEvent), IOERR_BADADDRESS},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        SCOPED_TRACE(i);
        memset(events, 0, 2 * sizeof(struct InputEvent));
        events[0].ie_Class = cases[i].firstClass;
        events[1].ie_Class = cases[i].secondClass;
        journal.clear();
        EXPECT_EQ(cases[i].error, write(cases[i].command, cases[i].length));
        EXPECT_EQ(cases[i].error, request->io_Error);
        EXPECT_EQ(cases[i].error ? 0u : cases[i].length / sizeof(struct InputEvent),
                  mt::lines(journal).size());
    }
}

TEST_F(InputDevice, RelativeRawMouseMovesThePointer)
{
    events[0].ie_Class = IECLASS_RAWMOUSE;
    events[0].ie_Code = IECODE_NOBUTTON;
    events[0].ie_Qualifier = IEQUALIFIER_RELATIVEMOUSE;
    events[0].ie_position.ie_xy.ie_x = -12;
    events[0].ie_position.ie_xy.ie_y = 5;
    ASSERT_EQ(0, write(IND_WRITEEVENT, sizeof(struct InputEvent)));
    EXPECT_EQ(500, pointerX());
    EXPECT_EQ(389, hosted::screen()->MouseY);
    EXPECT_EQ("command=11 class=0x02 subclass=0x00 code=0x00FF qualifier=0x8000 x=-12 y=5",
              mt::fieldsOf(mt::lines(journal).at(0)));
}

TEST_F(InputDevice, RelativeMovementStopsAtTheScreensEdge)
{
    events[0].ie_Class = IECLASS_RAWMOUSE;
    events[0].ie_Code = IECODE_NOBUTTON;
    events[0].ie_Qualifier = IEQUALIFIER_RELATIVEMOUSE;
    events[0].ie_position.ie_xy.ie_x = 500;
    ASSERT_EQ(0, write(IND_WRITEEVENT, sizeof(struct InputEvent)));
    ASSERT_EQ(1012, pointerX());
    events[0].ie_position.ie_xy.ie_x = 32000; /* 1012 + 32000 is past what a WORD holds */
    ASSERT_EQ(0, write(IND_WRITEEVENT, sizeof(struct InputEvent)));
    EXPECT_EQ(1023, pointerX());
}

/* A backend that fails (a display server gone) fails each DoIO from then on: io_Error set, the event
 * neither entering the stream nor the journal, one line on standard error, and return code 20 at the
 * end, the run going on to it. */
TEST(InputStream, ABackendThatFailsFailsEachLaterWrite)
{
    const mt::Result r = mt::run("", {"X=5", "Y=6", "CLICK"}, displayFailingAfter(1));
    EXPECT_EQ(20, r.rc);
    EXPECT_EQ("Mivora: display=simulated: the display failed (a test seam)\n", r.errorBesidesLeaks());
    ASSERT_EQ(1u, r.eventLines().size()) << "the move went through";
    EXPECT_EQ(mt::moveEventFields(5, 6), mt::fieldsOf(r.eventLines()[0]));
    std::vector<std::string> writes;
    for (const std::string &line : r.mainCalls())
        if (line.rfind("DoIO(", 0) == 0)
            writes.push_back(line.substr(line.find(" -> ")));
    EXPECT_EQ((std::vector<std::string>{" -> 0", " -> -2", " -> -2"}), writes);
    EXPECT_EQ("", r.console) << "the tool does not look at what DoIO returns";
    const std::vector<std::string> state = r.stateLines();
    EXPECT_NE(state.end(), std::find(state.begin(), state.end(), "button up")) << "the press did not happen";
    EXPECT_EQ(0u, state.back().rfind("shutdown: ", 0)) << "the trace ends";
}

/* The display fails at the event the seam names, counted from the first: each event before it is
 * carried out, that one and every later one refused. */
TEST(InputStream, TheDisplayFailsAtTheEventItIsToldTo)
{
    for (int failsAfter = 0; failsAfter <= 2; ++failsAfter)
    {
        SCOPED_TRACE(failsAfter);
        static std::vector<LONG> results;
        results.clear();
        const mt::Result r = mt::runProgram(
            [](int, char **)
            {
                hosted::Call call{hosted::Entry::AllocMem, {}};
                struct MsgPort *port = hosted::createMsgPort(call);
                auto *request =
                    (struct IOStdReq *)hosted::createIORequest(port, sizeof(struct IOStdReq), call);
                auto *event =
                    (struct InputEvent *)hosted::allocMem(sizeof(struct InputEvent), MEMF_CLEAR, call);
                hosted::openDevice("input.device", 0, (struct IORequest *)request, 0, call);
                for (int i = 0; i < 3; ++i)
                {
                    event->ie_Class = IECLASS_RAWMOUSE;
                    event->ie_Code = i == 1 ? IECODE_LBUTTON | IECODE_UP_PREFIX : IECODE_LBUTTON;
                    request->io_Command = IND_ADDEVENT;
                    request->io_Data = event;
                    request->io_Length = sizeof(struct InputEvent);
                    hosted::Call doIO(hosted::Entry::DoIO, {});
                    results.push_back(hosted::doIO((struct IORequest *)request, doIO));
                }
                hosted::closeDevice((struct IORequest *)request);
                hosted::freeMem(event, sizeof(struct InputEvent));
                hosted::deleteIORequest((struct IORequest *)request);
                hosted::deleteMsgPort(port);
                return 0;
            },
            "", false, displayFailingAfter(failsAfter));
        std::vector<LONG> expected(3, IOERR_ABORTED);
        std::fill(expected.begin(), expected.begin() + failsAfter, 0);
        EXPECT_EQ(expected, results);
        EXPECT_EQ(20, r.rc);
    }
}

/* A pointer that cannot be read: the screen is not handed out with a stale position. */
TEST(InputStream, APointerThatCannotBeReadFailsLockPubScreen)
{
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            if (Initialize())
            {
                Mivora(5, 6);
                Mivora(-1, 9);
            }
            DeInitialize();
            return 0;
        },
        "", true, displayFailingAfter(1));
    EXPECT_EQ(20, r.rc);
    EXPECT_EQ("Could not get pointer to screen\n", r.console);
    EXPECT_EQ("Mivora: display=simulated: the display failed (a test seam)\n", r.error);
    EXPECT_NE(std::string::npos, r.trace.find("LockPubScreen(NULL) -> NULL\n")) << r.trace;
    EXPECT_EQ(1u, r.eventLines().size()) << "only the first move";
}

} // namespace

namespace
{

/* A backend of the test's own, registered as every backend is: the description takes its name, and the
 * input stream delivers to it. */
struct Delivered
{
    std::vector<std::string> calls;
};
Delivered delivered;

class RecordingBackend : public hosted::InputBackend
{
  public:
    const char *name() const override { return "recording"; }
    void screenSize(int16_t &width, int16_t &height) override
    {
        width = 320;
        height = 200;
    }
    bool pointer(int16_t &x, int16_t &y) override
    {
        x = y = 7;
        return true;
    }
    bool moveTo(int16_t x, int16_t y) override
    {
        delivered.calls.push_back("moveTo " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
    bool moveBy(int16_t dx, int16_t dy) override
    {
        delivered.calls.push_back("moveBy " + std::to_string(dx) + "," + std::to_string(dy));
        return true;
    }
    bool button(int button, bool down) override
    {
        delivered.calls.push_back("button " + std::to_string(button) + (down ? " down" : " up"));
        return true;
    }
};

std::unique_ptr<hosted::InputBackend> makeRecordingBackend(const hosted::Description &, std::string &)
{
    return std::make_unique<RecordingBackend>();
}

const hosted::BackendRegistration recording("recording", makeRecordingBackend);

TEST(Backends, ARegisteredBackendIsADisplayTheDescriptionTakes)
{
    const std::vector<std::string> names = hosted::backendNames();
    for (const char *name : {"simulated", "x11", "recording"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), name)) << name;
    delivered.calls.clear();
    const mt::Result r = mt::run("display=recording", {"X=100", "Y=50", "CLICK"});
    EXPECT_EQ(0, r.rc) << r.error;
    EXPECT_EQ((std::vector<std::string>{"moveTo 100,50", "button 1 down", "button 1 up"}), delivered.calls);
    EXPECT_NE(std::string::npos, r.trace.find("# boot recording screen=\"Workbench\" 320x200 pointer=7,7"))
        << r.trace.substr(0, 200);
    const mt::Result unknown = mt::run("display=recorder", {"X=1"});
    EXPECT_EQ(20, unknown.rc);
    // The names come from the registry, the tests' own among them.
    EXPECT_EQ("Mivora: MIVORA_MACHINE: bad value in \"display=recorder\": the displays are recording, "
              "simulated, x11\n",
              unknown.error);
}

/* A raw mouse event's button, by its code: the left, right and middle buttons (the host's 1, 3, 2),
 * pressed and released; the codes on either side of them are no button. */
TEST(Backends, EachMouseButtonCodeReachesTheDisplayAsItsButton)
{
    static const UWORD codes[] = {
        IECODE_LBUTTON - 1, IECODE_LBUTTON, IECODE_RBUTTON, IECODE_MBUTTON, IECODE_MBUTTON | IECODE_UP_PREFIX,
        IECODE_MBUTTON + 1, IECODE_NOBUTTON};
    delivered.calls.clear();
    const mt::Result r = mt::runProgram(
        [](int, char **)
        {
            hosted::Call call{hosted::Entry::AllocMem, {}};
            struct MsgPort *port = hosted::createMsgPort(call);
            auto *request = (struct IOStdReq *)hosted::createIORequest(port, sizeof(struct IOStdReq), call);
            auto *event = (struct InputEvent *)hosted::allocMem(sizeof(struct InputEvent), MEMF_CLEAR, call);
            hosted::openDevice("input.device", 0, (struct IORequest *)request, 0, call);
            for (UWORD code : codes)
            {
                event->ie_Class = IECLASS_RAWMOUSE;
                event->ie_Code = code;
                request->io_Command = IND_ADDEVENT;
                request->io_Data = event;
                request->io_Length = sizeof(struct InputEvent);
                hosted::Call doIO(hosted::Entry::DoIO, {});
                hosted::doIO((struct IORequest *)request, doIO);
            }
            hosted::closeDevice((struct IORequest *)request);
            hosted::freeMem(event, sizeof(struct InputEvent));
            hosted::deleteIORequest((struct IORequest *)request);
            hosted::deleteMsgPort(port);
            return 0;
        },
        "display=recording", false);
    EXPECT_EQ(0, r.rc) << r.error;
    EXPECT_EQ((std::vector<std::string>{"button 1 down", "button 3 down", "button 2 down", "button 2 up"}),
              delivered.calls);
}

} // namespace
