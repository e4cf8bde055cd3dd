// Connecting the shared dialogs to their callers.

#include "editors/shared_dialogs.h"

#include <algorithm>

#include "assoc/editor.h"
#include "common/item_buffer.h"
#include "editors/addtomenu.h"
#include "editors/iconedit.h"
#include "fileman/listing.h"
#include "platform/screen.h"
#include "shell/editor_hooks.h"
#include "shell/quickbuttons.h"
#include "toolkit/filedialog.h"
#include "toolkit/icons.h"

namespace {

std::string ChooseAssociationProgram(const std::string& pattern, int x, int y) {
  return ChooseWithFileDialog(file_dialog_mode::kBrowseDisk, pattern, x, y);
}

std::string FileManagerDirectory() {
  return ListingOf(Pane::kSource).path;
}

void EditAssociationOfProgram(const std::string& reference) {
  EditAssoc(reference, 0);
}

// The association list's "from the Start menu": the chooser stays open and
// opens the association editor on every program chosen.
std::string ChooseProgramsForAssociations() {
  // The hook table is global, so it is copied whole and put back after the chooser closes;
  // otherwise a later use of the chooser would still open the association editor. The empty return
  // tells the association list that no single program was picked, since the hook has already
  // handled each one.
  AddToMenuHooks kept = g_add_to_menu_hooks;
  g_add_to_menu_hooks.edit_association = &EditAssociationOfProgram;
  std::string unused;
  ChooseMenuTarget(kChoosePrograms, unused);
  g_add_to_menu_hooks = kept;
  return {};
}

}  // namespace

bool EditAssociationIcon(std::string& icon_text) {
  using namespace assoc_editor;
  const ItemRecord kept = g_item_buffer.record;
  // The icon is read back from the screen, so the editor's icon box has to be drawn and uncovered
  // when this runs. The capture covers both end pixels, hence the - 1 on each far edge.
  const ImageBlock shown =
      CaptureBlock(kIconX, kIconY, kIconX + kBinaryIconWidth - 1, kIconY + kBinaryIconHeight - 1);
  g_item_buffer.record.icon.fill(0);
  // The copy stops at the smaller of the two sizes, and the fill before it leaves zeros behind a
  // shorter block.
  std::copy_n(shown.begin(), std::min(shown.size(), g_item_buffer.record.icon.size()),
              g_item_buffer.record.icon.begin());
  int width = 0, height = 0;
  const std::string edited = EditIcon("binary", kIconBinaryMode, width, height);
  g_item_buffer.record = kept;
  // The name passed in comes back when there is no new icon, and icon_text then keeps its old
  // value.
  if (edited == "binary") return false;
  icon_text = edited;
  return true;
}

bool TakeStartMenuProgram(QuickButtonForm& form) {
  const std::string reference = ChooseStartMenuProgram();
  MenuProgram item;
  // The form is written only after the entry was read, so a cancelled choice leaves its fields
  // alone.
  if (reference.empty() || !ReadMenuProgram(reference, item)) return false;
  form.caption = item.title;
  form.command1 = item.commands[0];
  form.command2 = item.commands[1];
  form.command3 = item.commands[2];
  form.icon = item.icon;
  return true;
}

std::string EditIconText(const std::string& icon) {
  int width = 0, height = 0;
  const std::string edited = EditIcon(icon, kIconTextMode, width, height);
  return edited == icon ? std::string() : edited;
}

void RegisterSharedDialogs() {
  g_assoc_editor_hooks.choose_program = &ChooseAssociationProgram;
  g_assoc_editor_hooks.edit_icon = &EditAssociationIcon;
  g_assoc_editor_hooks.choose_menu_program = &ChooseProgramsForAssociations;
  // A directory source that is already registered wins; the other hooks are overwritten
  // unconditionally.
  if (g_assoc_editor_hooks.current_directory == nullptr)
    g_assoc_editor_hooks.current_directory = &FileManagerDirectory;
  g_quick_hooks.edit_icon = &EditIconText;
  g_quick_hooks.take_menu_program = &TakeStartMenuProgram;
}
