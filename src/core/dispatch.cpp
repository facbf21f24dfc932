// The dispatcher's entry and the idle step, carried out by what the top layer registered.
#include "core/dispatch.h"

#include "core/codes.h"

namespace {
DispatchFrame frame = nullptr;
IdleStep idle = nullptr;
}  // namespace

void setDispatchFrame(DispatchFrame f) { frame = f; }
void setIdleStep(IdleStep step) { idle = step; }

int dispatch(Window* w, uint32_t code) {
    if (frame) return frame(w, code);
    if (kCheckedBuild) checkFailed("dispatch before the top layer registered its frame");
    return ResultDone;
}

void idleRefresh() {
    if (idle) idle();
}
