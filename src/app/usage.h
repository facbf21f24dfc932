// What `vorla --help` and `vorla --version` print: on standard output, before anything touches
// the terminal.
#pragma once
#include <string>

// The text of --help (options, the keys that leave the editor, where the settings live) or of
// --version, when the first argument asks for one; empty otherwise.
std::string commandLineInfo(int argc, char** argv);
