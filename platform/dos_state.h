#pragma once
// State and helpers shared by the DOS rooms (platform/dos_*.cpp); nothing
// outside platform/ includes this.

#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace dos_internal {

struct DriveSlot {
  DriveInfo info;         // letter 0 when the drive is not mapped
  std::string real_root;  // host_root with links resolved (for mapping host paths back)
  std::string dir;        // current directory below the root: "TOOLS\SHELL", "" at the root
};

struct OpenHandle {
  int fd = -1;
  bool can_read = false;
  bool can_write = false;
  dev_t device = 0;
  ino_t inode = 0;
};

struct DosState {
  bool loaded = false;
  std::array<DriveSlot, 26> drives;
  char current = 'C';
  std::array<OpenHandle, kMaxOpenFiles> files;
};
extern DosState g_dos;

char UpperAscii(char c);
char LowerAscii(char c);
bool EqualNoCase(std::string_view a, std::string_view b);
std::string LowerText(std::string_view text);
std::vector<std::string_view> SplitText(std::string_view text, char separator);
std::string_view Trim(std::string_view text);

// Host path text with "//", "." and ".." resolved; relative paths are taken
// from the working directory.
std::string NormalizeHostText(std::string_view host_path);
std::string JoinHost(const std::string& dir, std::string_view name);
std::string HostParent(const std::string& host);
std::string_view HostBaseName(std::string_view host);

DriveSlot* Slot(char letter);  // nullptr when the drive is not mapped
void EnsureLoaded();
std::string JoinDosParts(const std::vector<std::string>& parts);

struct DosPath {
  char drive = 0;
  std::vector<std::string> parts;  // below the drive's root, "." and ".." resolved
};
Result<DosPath> ParseDosPath(std::string_view text);

struct HostResolution {
  std::string host;                // the host path
  std::vector<std::string> parts;  // components as the host stores them (missing ones as given)
};
Result<HostResolution> ResolveDosPath(const DosPath& path);
Result<HostResolution> Resolve(std::string_view dos_path);

// The error for a failed operation on a host path: ENOENT tells a missing
// directory on the way (76) from a missing last component (53).
DosError ErrorForHost(int errno_value, const std::string& host);
// The file a path names once symbolic links are followed (a dangling link
// gives the path it points to).
Result<std::string> FollowLinks(const std::string& host);

// The whole of a regular file of at most max_bytes at a host path; a FIFO, a
// device or a larger file is refused (5) without blocking on it.
Result<std::string> ReadRegularHostFile(const std::string& host, size_t max_bytes);

// Writes all of data, retrying after interruptions; error holds errno on failure.
bool WriteAll(int fd, const char* data, size_t length, int& error);
// 0644 less the umask.
mode_t DefaultFileMode();

}  // namespace dos_internal
