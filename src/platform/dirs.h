// Directories the editor needs: its configuration directory (homeDir), the user's home and the
// current directory.
#pragma once
#include <cstdint>

// Sets homeDir: the directory of the program file named by VORLA (searched along PATH, never in
// the current directory) when VORLA is set, else ${XDG_CONFIG_HOME:-$HOME/.config}/vorla.
void findHomeDir();
bool makeHomeDir();                  // creates homeDir (and its parents) when missing; async-signal-safe
const char* userHome();              // $HOME, or the password entry's directory; "" if unknown
char* currentDirectory(char* out);   // out holds kNameMax bytes; "" when unknown
// The directory of the running program file (/proc/self/exe), in out (kNameMax bytes); "" when
// unknown.
char* programDirectory(char* out);
