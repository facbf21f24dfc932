// Miscellaneous commands (stand-in until the group lands).
#include "tools/misc.h"

#include <cstdio>

#include "console/render.h"
#include "core/codes.h"
#include "platform/system.h"

int miscGroup(Window*, uint32_t) { return 7; }

void formatDateTime(char* buffer) {
    DateTime t = platformNow();
    int hour = t.hour > 12 ? t.hour - 12 : t.hour;
    std::snprintf(buffer, 64, "%d-%d-%d, %d:%d %s", t.month, t.day, t.year - 1900, hour, t.minute,
                  t.hour > 12 ? "PM" : "AM");
}
