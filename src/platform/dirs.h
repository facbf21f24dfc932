// Directories the editor needs: its configuration directory (homeDir), the state directory and
// the private temporary directory for emergency copies, the user's home and the current directory.
#pragma once
#include <cstddef>
#include <cstdint>

// Sets homeDir: the directory of the program file named by VORLA (searched along PATH, never in
// the current directory) when VORLA is set, else ${XDG_CONFIG_HOME:-$HOME/.config}/vorla.
void findHomeDir();
bool makeHomeDir();                  // creates homeDir (and its parents) when missing; async-signal-safe

// Reads where emergency copies go that cannot go beside their file: the state directory,
// ${XDG_STATE_HOME:-$HOME/.local/state}/vorla (XDG_STATE_HOME only when absolute; "" when neither
// is set), and the roots of the private temporary directory, $TMPDIR (when absolute), then /tmp.
// At start-up: the async-signal-safe calls below use what it read.
void findStateDirs();
const char* stateDir();
bool makeStateDir();                 // creates it (missing parents too, mode 0700); async-signal-safe
// A directory of the user's own under temporary root `which` (below kTempRoots) that no one else
// may enter: ROOT/vorla-UID, made mode 0700 when missing (with `make`). Where that name is taken
// by someone else, `make` makes a fresh ROOT/vorla-UID-RANDOM instead. Null when there is none
// to be had. Async-signal-safe; the name stays until the next call.
constexpr unsigned kTempRoots = 2;
const char* privateTempDir(unsigned which, bool make);
// Appends s (or v in decimal) to the name in out (kNameMax bytes) at *n, moving *n; false, and
// nothing written, when it does not fit. Async-signal-safe.
bool appendName(char* out, size_t* n, const char* s);
bool appendDecimal(char* out, size_t* n, unsigned long v);
const char* userHome();              // $HOME, or the password entry's directory; "" if unknown
char* currentDirectory(char* out);   // out holds kNameMax bytes; "" when unknown
// The directory of the running program file (/proc/self/exe), in out (kNameMax bytes); "" when
// unknown.
char* programDirectory(char* out);
