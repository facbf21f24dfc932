// Emergency copies: when the editor is ended from outside (SIGHUP, SIGTERM, the terminal gone, a
// crash), the text of every changed file goes to "NAME.save"; a file opened later that has such a
// copy says so.
#pragma once
#include <cstdint>

// Writes each changed file's text to NAME.save beside it, or where that cannot be written to the
// state directory (platform/dirs.h), as the whole name with every "/" made "%" and ".save" added,
// or where that cannot be written either to a private temporary directory of the user's own
// ($TMPDIR/vorla-UID, else /tmp/vorla-UID, mode 0700) under the same name. Neither
// the file itself nor anything already at that name is written over: a name taken (a copy from
// before) gives NAME.save.1, .2 and so on. The lines as they are in memory, each but the last followed by the
// file's line end (a binary file's back to back): nothing is stripped or compressed, so no text
// is lost. Each copy, and each file that could not be copied, is named on the normal screen after
// a line saying what ended the editor. crash: called from a crash handler, so async-signal-safe
// (no allocation; the names written as they are, control bytes as "?"). Returns the copies made.
uint32_t rescueChangedFiles(int signal, bool crash);
// The emergency copy of fileName when one exists (beside it, else in the state directory, the
// configuration directory where earlier versions put them, or the private temporary directory);
// null when there is none.
const char* rescueCopyOf(const char* fileName);
