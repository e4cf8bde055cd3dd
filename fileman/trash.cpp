#include "fileman/trash.h"

#include "platform/dos.h"
#include "platform/trash.h"
#include "toolkit/msgbox.h"

namespace {

std::string Folded(std::string_view path) {
  std::string out(path);
  while (out.size() > 3 && out.back() == '\\')
    out.pop_back();
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

}  // namespace

bool IsTrashFilesDirectory(std::string_view dos_directory) {
  const std::string trash = HomeTrashFilesDosPath();
  if (trash.empty() || dos_directory.empty()) return false;
  Result<bool> same = IsSameFile(trash, dos_directory);
  if (same.ok()) return same.value;
  return Folded(trash) == Folded(dos_directory);
}

bool EmptyTrashAfterQuestion(int (*ask)(std::string_view text, int kind)) {
  const int answer = ask != nullptr ? ask(kEmptyTrashQuestion, kQuestionBox)
                                    : MessageBox(kEmptyTrashQuestion, kQuestionBox);
  if (answer != 1) return false;
  if (EmptyHomeTrash() != DosError::kNone) {
    if (ask != nullptr) {
      ask(kEmptyTrashFailed, kMessageKind);
    } else {
      MessageBox(kEmptyTrashFailed, kMessageKind);
    }
    return false;
  }
  return true;
}
