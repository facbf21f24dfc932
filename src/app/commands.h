// The editor's command table: a row for every command code, naming its handler and its facts
// (core/commands.h). A new command is a row here, its handler, and its entry in the help file.
#pragma once

#include "core/commands.h"

// Registers the table with core/commands.h (wireHooks does, at start-up and on every reset).
// false only for a broken table (see registerCommandTable).
bool registerCommands();
