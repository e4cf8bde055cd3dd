// File stamps: one stat of the host file a DOS path stands for.
#include "platform/dos_stamp.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/dos.h"

Result<FileStamp> ReadFileStamp(std::string_view dos_name) {
  Result<std::string> host = HostPath(dos_name);
  if (!host.ok()) return Result<FileStamp>::Fail(host.error);
  struct stat st;
  if (stat(host.value.c_str(), &st) != 0) {
    const int error = errno;
    // A missing directory on the way is a missing path, not a missing file.
    const size_t cut = host.value.find_last_of('/');
    struct stat parent;
    const bool parent_is_dir =
        cut != std::string::npos &&
        stat(host.value.substr(0, cut == 0 ? 1 : cut).c_str(), &parent) == 0 &&
        S_ISDIR(parent.st_mode);
    return Result<FileStamp>::Fail(ErrorFromErrno(error, error == ENOENT && !parent_is_dir));
  }
  if (!S_ISREG(st.st_mode)) return Result<FileStamp>::Fail(DosError::kPathFileAccess);
  FileStamp stamp;
  stamp.size = int64_t(st.st_size);
  stamp.modified_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
  stamp.device = uint64_t(st.st_dev);
  stamp.inode = uint64_t(st.st_ino);
  return Result<FileStamp>{stamp};
}
