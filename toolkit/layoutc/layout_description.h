#pragma once
// Readable layout descriptions (".lay"), compiled at build time into layout
// files (".ovl") by the layout compiler. One statement a line; "#" starts a
// comment; a line ending in "\" goes on on the next line.
//
//   region N  kind=K rect=X1,Y1,X2,Y2 button=B code=N action=A value=N state=N
//             redraw=N label="TEXT" key=KEY
//   menu N    title="TEXT" x=N items="TEXT","TEXT",...
//   dropdown N icons=N rows=N button=B
//   list N    top=N left=N bottom=N right=N select=N scrollbar=N topoffset=N
//             drawnoffset=N selected=N count=N rows=N columns=N col1=N col2=N
//             col3=N col4=N icon=N sort=N marked=N dividers=N button=B
//   scroll    region=N drag=N centre=N step=REAL thumb=N spare=N
//   focus N   caret N   listregion N
//   passthrough KEY KEY ...   (keys as the keyboard delivers them, or "raw text")
//
// Region defaults: kind plain, everything 0 except button left, action
// release and redraw 1; label empty; no key. Regions not named stay empty.
// Kinds: plain button dropdown textfield scrollbar arrow title shadow label
//   background decoration checkbox menubar listbox statusbar, or a number.
// Buttons: any left right both, or 0-3.
// Actions: press release leave release-or-leave repeat double rest
//   press-or-rest, or a number; "+rest" after a name makes it negative (also
//   acts when the pointer rests on it).
// Keys: Enter Esc Tab Backspace Space F1-F10 Up Down Left Right Home End PgUp
//   PgDn Ins Del, Alt+A ... Alt+Z, Alt+0 ... Alt+9, a single character, none,
//   or codes:A,B (the two character codes).
// Texts are in double quotes; \" \\ \1 \2 \3 (the hot-letter markers) and
// \xNN stand for those characters.

#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "toolkit/regions.h"

// Compiles a description. On error the message reads "line N: why".
Result<Overlay> CompileLayoutDescription(std::string_view text, std::string* message = nullptr);
// A description that compiles back to exactly this overlay.
std::string DescribeLayout(const Overlay& overlay);
