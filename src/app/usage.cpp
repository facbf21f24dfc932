// The command-line help and version texts.
#include "app/usage.h"

#include <cstring>

#include "app/startup.h"
#include "config/settings.h"
#include "config/textsettings.h"
#include "core/state.h"
#include "platform/dirs.h"

namespace {
// Builds the whole --help answer as one string, which vorlaMain writes out before exiting. Only
// the two settings paths are worked out at run time. The rest is fixed text, so sequences such as
// ${XDG_CONFIG_HOME:-$HOME/.config} are printed as they stand, for the reader's shell rules, and
// are not expanded here.
std::string helpText() {
    // This runs before initialise, which makes the same call on a normal start, so homeDir has to
    // be filled here before it is tested and the paths are asked for.
    findHomeDir();
    const char* none = "none (neither HOME nor XDG_CONFIG_HOME is set)";
    // An empty homeDir means no directory was found: the help then prints the reason in place of a
    // path, here and for the text settings below.
    std::string where = homeDir[0] ? settingsPath() : none;
    std::string text = homeDir[0] ? textSettingsPath() : none;
    return std::string(
               "Usage: vorla [-R|-B|-P|-U|-C]... [+LINE[:COL]] [FILE|PATTERN|-]...\n"
               "             [-R|-B FILE...]...\n"
               "A full-screen, keyboard-driven text editor for programmers.\n"
               "\n"
               "Options (before the first name; letters may be combined, as in -RB):\n"
               "  -R         open the files that follow read-only\n"
               "  -B         open the files that follow in binary mode (fixed-length records)\n"
               "  -P         choose the file in a directory picker, on PATTERN (default *.*)\n"
               "  -U         show text as UTF-8 characters (the default in a UTF-8 locale)\n"
               "  -C         show every byte as its code page 437 glyph, a column a byte\n"
               "             (the default in other locales, and in binary windows)\n"
               "  --help     print this help and end\n"
               "  --version  print the version and end\n"
               "A -R or -B between names applies to the names after it. Each file opens in a\n"
               "screen of its own; with no name the directory picker opens.\n"
               "  +LINE[:COL]      open the next file at that line (and column)\n"
               "  FILE:LINE[:COL]  the same, as compilers and grep -n print it, when no file\n"
               "                   of that whole name exists\n"
               "  -                edit standard input (cmd | vorla -) in a window without a\n"
               "                   name; SaveFile (Alt-F S) asks for one\n"
               "\n"
               "Leaving the editor:\n"
               "  Alt-X then Z   save every changed file and end\n"
               "  Alt-X then Q   ask for each changed file whether to save it, then end\n"
               "  Alt-X then N   end without saving\n"
               "  Ctl-Z          stop the editor for now; fg in the shell brings it back\n"
               "F1 shows the help file, Alt-C the configuration screen; see also man vorla.\n"
               "\n"
               "Tabs are kept as they are, shown as blanks to the next tab stop; an\n"
               ".editorconfig beside a file can set its indent_style and tab_width.\n"
               "\n"
               "Settings file: ") +
           where +
           "\n"
           "Text settings: " + text + "\n"
           "  (syntax_colours = on or off: source files in colours; Ctl-T H switches them)\n"
           "Key maps are kept beside them: in ${XDG_CONFIG_HOME:-$HOME/.config}/vorla, or\n"
           "in the directory of the program file named by VORLA when that is set.\n"
           "Ended by a signal, the editor copies each changed file to NAME.save beside it,\n"
           "else to ${XDG_STATE_HOME:-$HOME/.local/state}/vorla, else to $TMPDIR/vorla-UID.\n";
}
}  // namespace

// An empty result tells vorlaMain to go on and start the editor; any other is printed and ends the
// program. Only the first argument counts, and it must match exactly: in "vorla a.txt --help" the
// second word goes on to processCommandLine as a file argument.
std::string commandLineInfo(int argc, char** argv) {
    // With no arguments argv[1] is null or absent, and strcmp must not be given it.
    if (argc < 2) return "";
    if (std::strcmp(argv[1], "--help") == 0) return helpText();
    // The std::string comes first because two C strings cannot be joined with +; the result is
    // "vorla 2.6" and a newline.
    if (std::strcmp(argv[1], "--version") == 0) return std::string("vorla ") + kVersion + "\n";
    return "";
}
