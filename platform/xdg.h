#pragma once
// The desktop's applications and default applications (freedesktop Desktop
// Entry files and the shared MIME associations).
//
// Desktop entries are the "*.desktop" files under $XDG_DATA_HOME/applications
// (default ~/.local/share) and each $XDG_DATA_DIRS/applications (default
// /usr/local/share:/usr/share), subdirectories included; an entry's ID is
// its path below "applications" with "/" as "-", and the first directory
// that has an ID wins, so a user's hidden copy hides the system's entry.
// Left out: entries that are not of Type Application, Hidden or NoDisplay,
// not shown in this desktop (OnlyShowIn without, NotShowIn with one of
// $XDG_CURRENT_DESKTOP), whose TryExec program is missing, or whose Exec
// holds an unknown field code or is not properly quoted.
//
// The Exec field becomes a /bin/sh command line of single-quoted words:
// its quoting ("..." with \" \` \$ \\ inside) is undone, "%f %F %u %U" are
// dropped (no file is given), "%i" is "--icon" and the Icon value, "%c" the
// name, "%k" the desktop file's path, "%%" a "%"; deprecated codes are
// dropped.

#include <string>
#include <string_view>
#include <vector>

struct DesktopApplication {
  std::string id;        // "org.example.Editor.desktop"
  std::string name;      // the Name value
  std::string category;  // the first main category ("AudioVideo" for Audio and Video), "" none
  std::string command;   // the shell command line
  bool terminal = false;
};

// The desktop-file ID of Orvane's own launcher (installed with it).
inline constexpr std::string_view kOwnDesktopEntry = "orvane.desktop";

// The applications of every desktop-entry directory, sorted by name
// (letters compared without regard to case); Orvane's own launcher is left
// out.
std::vector<DesktopApplication> ReadDesktopApplications();
// One entry from its text; false when it is left out. path is the file's
// host path (for %k).
bool ParseDesktopEntry(std::string_view text, const std::string& path, DesktopApplication& app);
// The words of an Exec value with its field codes handled; false when it is
// not valid. "%f %F %u %U" give the file as one word, or nothing without one.
bool ExecWords(std::string_view exec, const std::string& name, const std::string& icon,
               const std::string& path, std::vector<std::string>& words,
               const std::string& file = {});

// The desktop's default application for a host file's type: true when
// xdg-mime names one that is installed. xdg-open opens the file with it.
bool HostHasDefaultApplication(const std::string& host_path);
// The shell command that opens a host file with its default application:
// xdg-open on a display, else the default entry's command with the file as
// one quoted word.
std::string SystemDefaultCommand(const std::string& host_path);
