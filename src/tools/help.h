// Help viewer (HelpToggle): the help file in a screen of its own, paged until Esc.
#pragma once
#include <cstdint>

struct Window;

// HelpToggle: the viewer, given the message line and real attributes even while a block is
// being marked; a shortage of memory is reported. Always 7.
int helpToggle(Window* w);
// Shows the help file named by the "Help file" setting, opening at the top line it showed when
// it was last closed; "Help file not found" when there is none of more than two lines. false
// only when memory ran out.
bool showHelp(Window* w);
// Where the help file of that name is: the name as given, along PATH, then in the configuration
// directory, beside the program, in the share directory of the installation the program is in
// (its directory's parent, then share/vorla: a relocated installation finds its own), and in the
// share directory the build was configured for. programDir: the program's directory, null for
// the running program's (/proc/self/exe). out holds kNameMax bytes; false when none holds it.
bool findHelpFile(const char* name, char* out, const char* programDir = nullptr);
uint32_t rememberedHelpLine();   // the top line the viewer opens at (1 at start)
void resetHelp();
