#pragma once
// DOS programs in DOSBox. A program file that the host cannot run (an "MZ"
// header, or an EXE, COM or BAT file without a host format) runs in DOSBox
// in a window of its own, with every drive of the drive map mounted under
// its letter, the program's directory current, and DOSBox ending when the
// program ends. Host programs (an ELF header, or "#!" with an execute bit)
// are not DOS programs and run directly.
//
// The commands DOSBox gets, each one "-c" argument:
//   "MOUNT C \"/\"" ... one line a drive of the map (a floppy or CD-ROM
//                       drive with "-t floppy" / "-t cdrom")
//   [the program's directory as an extra drive, when its path is not one
//    DOS can spell]
//   "C:"  "CD \GAMES\KEEN"  "KEEN.EXE args" ("CALL GO.BAT args")  "EXIT"
// Host paths are written in double quotes as DOSBox reads them; a path that
// holds a double quote, "<", ">", "|", "%" or a control character cannot be
// held safely: a drive on such a path is left unmounted, a program there is
// refused. The program's name must be a DOS 8.3 name. Drive Z is DOSBox's
// own and is not mounted.
//
// Headless (ORVANE_VIDEO=headless, or no display at all) DOSBox runs with SDL's dummy video and
// audio drivers, so it needs no screen. ORVANE_DOSBOX names another DOSBox
// program (tests use a recorder); otherwise "dosbox" on the host PATH.

#include <string>
#include <string_view>
#include <vector>

enum class ProgramFormat { kNotProgram, kHost, kDos };

inline constexpr std::string_view kDosboxMissingMessage =
    "DOS programs run in DOSBox, which is not installed. Install the package dosbox "
    "(sudo apt-get install dosbox) and try again.";

// What a host file is: a host program, a DOS program or neither. Only a
// regular file is opened, without blocking.
ProgramFormat ProgramFormatOfHost(const std::string& host_path);

// The DOSBox program to run, "" when there is none.
std::string FindDosbox();

struct DosboxCommand {
  std::string refusal;            // why it cannot run ("" when it can)
  std::vector<std::string> argv;  // the whole argument list, DOSBox first
};

// The argument list that runs the DOS program at host_path with the given
// DOS command tail (the arguments as typed; single-quoted host paths in it,
// as the system quotes files, are given to DOS as DOS paths).
DosboxCommand BuildDosboxCommand(const std::string& dosbox, const std::string& host_path,
                                 std::string_view arguments);

// Runs the DOS program and waits, keeping the display alive. Returns its
// DOSBox's exit status, or -1 with *message set when it cannot run (DOSBox
// missing, a path it cannot hold).
int RunDosProgram(const std::string& host_path, std::string_view arguments, std::string* message);
