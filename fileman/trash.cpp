/*
 * Tells whether a directory is a trash's, words the question and, only when the answer is 1,
 * empties that trash and reports a failure the same way it asked.
 */
#include "fileman/trash.h"

#include "platform/dos.h"
#include "platform/trash.h"
#include "toolkit/msgbox.h"

bool IsTrashFilesDirectory(std::string_view dos_directory) {
  return !dos_directory.empty() && TrashOfFilesDirectory(dos_directory) != TrashKind::kNone;
}

std::string EmptyTrashQuestion(std::string_view dos_directory) {
  if (TrashOfFilesDirectory(dos_directory) == TrashKind::kHome)
    return std::string(kEmptyHomeTrashQuestion);
  std::string shown(dos_directory);
  // Stops at three characters, so a root such as "C:\" keeps its backslash.
  while (shown.size() > 3 && shown.back() == '\\')
    shown.pop_back();
  return "Empty the trash " + shown + "?||Its files will be deleted for good.";
}

bool EmptyTrashAfterQuestion(std::string_view dos_directory,
                             int (*ask)(std::string_view text, int kind)) {
  const std::string question = EmptyTrashQuestion(dos_directory);
  const int answer =
      ask != nullptr ? ask(question, kQuestionBox) : MessageBox(question, kQuestionBox);
  if (answer != 1) return false;
  // Any other result than kNone returns false, so FilePopup does not list again.
  if (EmptyTrashOfFilesDirectory(dos_directory) != DosError::kNone) {
    if (ask != nullptr) {
      ask(kEmptyTrashFailed, kMessageKind);
    } else {
      MessageBox(kEmptyTrashFailed, kMessageKind);
    }
    return false;
  }
  return true;
}
