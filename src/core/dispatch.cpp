// The dispatcher's entry and the idle step, carried out by what the top layer registered.
#include "core/dispatch.h"

#include "core/codes.h"

namespace {
DispatchFrame frame = nullptr;
IdleStep idle = nullptr;
bool topRunning = false;
uint32_t topCode = 0;

// The outermost dispatch marks its command as running for as long as it runs, also when a
// test's end of script unwinds it.
struct TopCommand {
    bool outermost;
    explicit TopCommand(uint32_t code) : outermost(!topRunning) {
        if (!outermost) return;
        topRunning = true;
        topCode = code;
    }
    ~TopCommand() {
        if (outermost) topRunning = false;
    }
    TopCommand(const TopCommand&) = delete;
    TopCommand& operator=(const TopCommand&) = delete;
};
}  // namespace

void setDispatchFrame(DispatchFrame f) { frame = f; }
void setIdleStep(IdleStep step) { idle = step; }

int dispatch(Window* w, uint32_t code) {
    TopCommand top(code);
    if (frame) return frame(w, code);
    if (kCheckedBuild) checkFailed("dispatch before the top layer registered its frame");
    return ResultDone;
}

bool topCommand(uint32_t* code) {
    if (topRunning) *code = topCode;
    return topRunning;
}

void idleRefresh() {
    if (idle) idle();
}
