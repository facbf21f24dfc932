// What applies to one file: the settings as the file's name and its .editorconfig
// (FileRecord::style) decide them for that file alone. The settings themselves never change.
#pragma once
#include <cstdint>

#include "core/state.h"

// The cells between the file's tab stops: where its tabs reach on screen and what the tab
// movements step by. The .editorconfig's tab_width (or indent_size), else the "Tabs" setting's
// width for the name (a width of 0 there is 8); at most kMaxTabWidth.
uint32_t tabWidthOfFile(const char* name, const FileStyle& style);
// The width a load expands the file's tabs to, or 0 when they are kept: kept when "Expand tabs on
// load" is off, in make files (a tab is syntax there) and where the .editorconfig says
// indent_style = tab; indent_style = space expands them whatever the setting says.
uint32_t expansionWidth(const char* name, const FileStyle& style);
// The width a save turns leading spaces into tabs by, or 0: "Compress spaces on save", except in a
// file whose .editorconfig says indent_style = space.
uint32_t compressionWidth(const char* name, const FileStyle& style);
// What a save takes off the ends of lines: nothing, spaces ("Strip trailing spaces on save"), or
// spaces and tabs (trim_trailing_whitespace = true; = false takes nothing whatever the setting).
enum class TrailingStrip : uint8_t { None, Spaces, Blanks };
TrailingStrip trailingStripOf(const FileStyle& style);
// The line end of a file that gives none (a new file): CR LF where the .editorconfig says
// end_of_line = crlf, else LF.
LineEnd lineEndWithout(const FileStyle& style);

// Brings the tab width of w's file (FileRecord::tabWidth) up to date with its name, its style and
// the settings. When it changes, every window on the file keeps its byte offset and its column
// follows (the cursor with it), and the windows are redrawn. true when it changed.
bool refreshTabWidth(Window* w);
// The same for every open file (after the settings changed).
void refreshAllTabWidths();
