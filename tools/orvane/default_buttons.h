#pragma once
// The shipped quick-access buttons name host programs. On the first start
// the buttons whose program this host cannot run are left out (their lines
// emptied, their places kept), so that no button offers what cannot start.

#include <string>
#include <string_view>

// The program word of a command line: its first word, with a leading
// "${NAME:-DEFAULT}" resolved as the host shell would (NAME when set and not
// empty, else DEFAULT, resolved again). "" for an empty line.
std::string ProgramWordOf(std::string_view command, std::string (*environment)(std::string_view));

// Empties, in an "orvane.ini" text (CR LF lines), each of the five button
// lines after "[OSMENU]" whose first command's program word is_runnable
// refuses (the second command's when the first only changes directory). Lines of a caption only,
// and everything else, stay as they are.
void LeaveOutUnrunnableButtons(std::string& config_text, bool (*is_runnable)(const std::string&),
                               std::string (*environment)(std::string_view));

// A program word the host can run: a path to an executable file, or a name
// found executable along the host PATH.
bool HostCanRun(const std::string& program);
