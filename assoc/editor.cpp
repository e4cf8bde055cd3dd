// The association list and the association item editor.

#include "assoc/editor.h"

#include <algorithm>
#include <cctype>

#include "assoc/store.h"
#include "common/item_buffer.h"
#include "common/settings.h"
#include "platform/dos.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "toolkit/events.h"
#include "toolkit/help.h"
#include "toolkit/icons.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/overlays.h"
#include "toolkit/regions.h"
#include "toolkit/textfield.h"

namespace {

// Strips blanks only; tabs stay. A text made of nothing but blanks comes back empty, so the checks
// below treat such a field as one that was not filled in.
std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The cast is needed because std::toupper is undefined for negative values, and a char above 127
// may be negative.
std::string Upper(std::string text) {
  for (char& c : text)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only the text is lowered, so the ending has to be given in lower case to match. The size test
// comes first because the subtraction would wrap around for a shorter text.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         Lower(std::string(text.substr(text.size() - end.size()))) == std::string(end);
}

void Tell(const std::string& text) {
  if (g_assoc_editor_hooks.message != nullptr) g_assoc_editor_hooks.message(text);
}

void DefaultMessage(const std::string& text) {
  MessageBox(text, kMessageKind);
}

bool DefaultConfirm(const std::string& question) {
  return MessageBox(question, kQuestionBox) == 1;
}

void DefaultHelp(const std::string& topic, int x, int y) {
  ShowHelpAt(topic, x, y);
}

std::string DefaultCurrentDirectory() {
  return CurrentDirectory();
}

// Sets just the four hooks that the toolkit and the platform can serve. The others stay null, and
// the dialogs test for null before they call a hook; a null confirm_removal counts as "ask".
AssocEditorHooks DefaultHooks() {
  AssocEditorHooks hooks;
  hooks.message = &DefaultMessage;
  hooks.confirm = &DefaultConfirm;
  hooks.help = &DefaultHelp;
  hooks.current_directory = &DefaultCurrentDirectory;
  return hooks;
}

// The name is joined on without a separator, so program_directory must already end in one.
std::string StorePath(std::string_view name) {
  return g_settings.program_directory + std::string(name);
}

// The numbers count in the overlay that is loaded at the moment, so the same number names another
// region once a different dialog is up. The range of n is not checked.
HitRegion& R(int n) {
  return g_overlay.regions[size_t(n)];
}

void SetField(int n, const std::string& text) {
  HitRegion& r = R(n);
  r.label = text;
  r.value = 1;
  r.redraw = 1;
}

// ---- The association list -----------------------------------------------------

void FillAssocList() {
  using namespace assoc_list;
  // The list store is built anew each time, because a removal shifts the record numbers and an
  // edit can change a title. The list channel is closed before its file is deleted.
  CloseListChannel();
  DeleteFile(StorePath(kAssocListStore));
  for (int n = 1; n <= g_assoc.record_count; ++n) {
    Result<ItemRecord> record = ReadAssocRecord(n);
    // A record that cannot be read ends the list here; the titles before it stay usable.
    if (!record.ok()) break;
    g_item_buffer.record = record.value;
    // In the list copy the key is overwritten with the record number, in place of the
    // association's identifier. SelectedRecord relies on this, so these copies must not be saved
    // as association records.
    g_item_buffer.record.key = int16_t(n);
    g_item_buffer.record.mark = 0;
    EditListStore(kListRegion, kAddItem);
  }
  // State 0 means "nothing selected" to SelectedRecord. An old position could point at another
  // title after the refill.
  R(kListRegion).state = 0;
  R(kListRegion).redraw = 1;
}

// The record number of the selected title, 0 for none.
int SelectedRecord() {
  using namespace assoc_list;
  if (R(kListRegion).state < 1) return 0;
  // This call brings the selected item into g_item_buffer, where its key is read next. The buffer
  // is shared, so callers must take what they need from it before another list call fills it.
  ListBox(7, kListRegion);
  return g_item_buffer.record.key;
}

bool ConfirmRemoval() {
  return g_assoc_editor_hooks.confirm_removal == nullptr || g_assoc_editor_hooks.confirm_removal();
}

void RemoveSelected() {
  const int record = SelectedRecord();
  if (record < 1) return;
  const std::string title = Trim(RecordText(g_item_buffer.record, assoc_field::kTitle));
  // With asking on but no confirm hook there is nobody to answer, and the removal is dropped. With
  // asking off the question is skipped.
  if (ConfirmRemoval() &&
      (g_assoc_editor_hooks.confirm == nullptr ||
       !g_assoc_editor_hooks.confirm("Remove association item " + title + "?"))) {
    return;
  }
  CloseListChannel();
  const DosError error = RemoveAssoc(record);
  if (error != DosError::kNone)
    Tell("The association could not be removed (error " + std::to_string(ErrorNumber(error)) +
         ").");
  // Removing a record moves the later ones down: once record 2 is gone, the former record 3 is
  // number 2. The keys in the old list would then name the wrong records. The list is also rebuilt
  // after an error.
  FillAssocList();
}

// ---- The item editor ------------------------------------------------------------

struct Editor {
  AssocForm form;
  // Links the record to its extension entries. It is settled before the dialog opens, for a new
  // association too, because extensions are added under it while the dialog runs.
  int16_t id = 0;
  int record = 0;  // 0: a new association
  std::string title;
};

// Works from the table in memory, so it shows changes that are not yet written. For a new
// association NewAssocId picks an identifier that no entry uses, and the list starts empty.
void FillExtensionList(int16_t id) {
  using namespace assoc_editor;
  CloseListChannel();
  DeleteFile(StorePath(kAssocExtensionStore));
  for (int n = 0; n < g_assoc.extension_count; ++n) {
    if (g_assoc.extensions[size_t(n)].id != id) continue;
    ClearItemBuffer();
    SetRecordText(g_item_buffer.record, 0, Upper(Trim(g_assoc.extensions[size_t(n)].extension)));
    EditListStore(kExtensionList, kAddItem);
  }
  R(kExtensionList).state = 0;
  R(kExtensionList).redraw = 1;
}

// Paints from the stored pixel block when it is usable, otherwise from the icon text. What is
// painted here is also what gets saved, because CaptureIconBox reads the pixels back.
void DrawIconBox(const std::array<uint8_t, kItemIconSize>* block, const std::string* text) {
  using namespace assoc_editor;
  // The frame lies one pixel outside the 18 x 16 area that CaptureIconBox reads, so it never
  // becomes part of the icon.
  DrawBox(kIconX - 1, kIconY - 1, kIconX + 18, kIconY + 16, 0);
  FillBox(kIconX, kIconY, kIconX + 17, kIconY + 15, 15);
  // Only a block of the icon's own size is put; a damaged one leaves the box empty.
  if (block != nullptr && (*block)[0] == 18 && (*block)[1] == 0 && (*block)[2] == 16 &&
      (*block)[3] == 0) {
    // The four bytes tested above are the width 18 and the height 16, each a 16-bit number with
    // its low byte first. The copy takes as many bytes as a block of that size needs, so
    // kItemIconSize may not be smaller.
    ImageBlock image(block->begin(), block->begin() + long(ImageBlockSize(18, 16)));
    PutBlock(kIconX, kIconY, image);
  } else if (text != nullptr && !text->empty()) {
    DrawIcon(*text, kIconX - 1, kIconY - 1, 0);
  }
}

// The screen is the source of the saved icon, so the icon box has to be visible and uncovered when
// this runs.
std::array<uint8_t, kItemIconSize> CaptureIconBox() {
  using namespace assoc_editor;
  std::array<uint8_t, kItemIconSize> icon{};
  const ImageBlock block = CaptureBlock(kIconX, kIconY, kIconX + 17, kIconY + 15);
  // The smaller of the two sizes bounds the copy; bytes that the captured block does not reach
  // stay 0.
  std::copy_n(block.begin(), std::min(block.size(), icon.size()), icon.begin());
  return icon;
}

// Until this runs the form may hold older texts than the fields, so it has to come before a step
// that checks the form or writes it back through ShowFields.
void ReadFields(AssocForm& form) {
  using namespace assoc_editor;
  form.title = R(kTitleField).label;
  form.program = R(kProgramField).label;
  form.directory = R(kDirectoryField).label;
  form.parameters = R(kParametersField).label;
}

void ShowFields(const AssocForm& form) {
  using namespace assoc_editor;
  SetField(kTitleField, form.title);
  SetField(kProgramField, form.program);
  SetField(kDirectoryField, form.directory);
  SetField(kParametersField, form.parameters);
}

void AddTypedExtension(const Editor& editor) {
  using namespace assoc_editor;
  std::string extension;
  const std::string problem = CheckExtensionText(R(kExtensionField).label, extension);
  if (!problem.empty()) {
    Tell(problem);
  } else {
    bool listed = false;
    for (int n = 0; n < g_assoc.extension_count; ++n) {
      const AssocExtension& e = g_assoc.extensions[size_t(n)];
      // An extension that is already listed is passed over in silence. AddExtension reports
      // success for a duplicate too, so without this test the list would get a second line for one
      // entry. The table keeps lower case padded to 3, hence the trim and the capitals.
      if (e.id == editor.id && Upper(Trim(e.extension)) == extension) listed = true;
    }
    if (!listed) {
      const DosError error = AddExtension(extension, editor.id);
      if (error == DosError::kTooManyFiles) Tell("No more extensions can be added.");
      if (error == DosError::kNone) {
        ClearItemBuffer();
        SetRecordText(g_item_buffer.record, 0, extension);
        EditListStore(kExtensionList, kAddItem);
      }
    }
  }
  // The field is emptied in every case, after a refused text as well.
  SetField(kExtensionField, "");
}

void RemoveSelectedExtension(const Editor& editor) {
  using namespace assoc_editor;
  // The position is taken before the list call and used again below, so that the line edited in
  // the list store is the one whose extension was read.
  const long item = R(kExtensionList).state;
  if (item < 1) return;
  ListBox(7, kExtensionList);
  const std::string extension = Trim(RecordText(g_item_buffer.record, 0)).substr(0, 3);
  RemoveExtension(extension, editor.id);
  EditListStore(kExtensionList, int(item));
  R(kExtensionList).state = 0;
}

void Browse(Editor& editor) {
  using namespace assoc_editor;
  if (g_assoc_editor_hooks.choose_program == nullptr) {
    Tell("The file dialog is not available yet:||type the program and its directory.");
    return;
  }
  std::string directory = g_assoc_editor_hooks.current_directory != nullptr
                              ? g_assoc_editor_hooks.current_directory()
                              : std::string();
  // "C:\TOOLS" and "C:\TOOLS\" both lead to the pattern "C:\TOOLS\*.exe"; an empty directory gives
  // plain "*.exe".
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  const std::string chosen =
      g_assoc_editor_hooks.choose_program(directory + "*.exe", kBrowseX, kBrowseY);
  if (chosen.empty()) return;
  // Reading the fields first keeps what was typed: ShowFields below writes all four texts back,
  // and TakeBrowsedProgram fills in a title only when it finds none.
  ReadFields(editor.form);
  if (!TakeBrowsedProgram(chosen, editor.form)) {
    Tell(
        "This program's name holds a blank or a character that a||command line would act on: "
        "rename it to associate it.");
    return;
  }
  ShowFields(editor.form);
}

void ChangeIcon(std::string& icon_text) {
  if (g_assoc_editor_hooks.edit_icon == nullptr) {
    Tell("The icon editor is not available yet.");
    return;
  }
  // The icon editor works on a copy, so leaving it without a result keeps both the text and the
  // painted box.
  std::string edited = icon_text;
  if (!g_assoc_editor_hooks.edit_icon(edited)) return;
  icon_text = edited;
  // The null block makes the new text win over an icon that came from a record.
  DrawIconBox(nullptr, &icon_text);
}

// Goes from checks on the text alone to those that touch the disk, and saves last. False keeps the
// dialog open; true is returned only after the save succeeded.
bool Accept(Editor& editor) {
  ReadFields(editor.form);
  const std::vector<std::string> problems = CheckAssocForm(editor.form);
  for (const std::string& problem : problems)
    Tell(problem);
  if (!problems.empty()) return false;
  const std::string refused = RefusedAssocText(editor.form);
  if (!refused.empty()) {
    Tell(refused);
    return false;
  }
  // A copy is normalised, so when the save is refused the editor's own form still holds the texts
  // as typed.
  AssocForm form = editor.form;
  std::string message;
  if (!NormaliseAssocForm(form, message)) {
    Tell(message);
    return false;
  }
  message = SaveAssocForm(form, editor.record, editor.id, CaptureIconBox());
  if (!message.empty()) {
    Tell(message);
    return false;
  }
  return true;
}

}  // namespace

AssocEditorHooks g_assoc_editor_hooks = DefaultHooks();

void ResetAssocEditorHooks() {
  g_assoc_editor_hooks = DefaultHooks();
}

// ---- The rules ------------------------------------------------------------------

std::vector<std::string> CheckAssocForm(const AssocForm& form) {
  std::vector<std::string> problems;
  if (Trim(form.title).empty()) problems.emplace_back("Title field must be filled in.");
  const std::string directory = Trim(form.directory);
  // The size test guards the index: an empty text or a lone "C" is refused before position 1 is
  // read. "C:" passes here; whether the place exists is found out in NormaliseAssocForm.
  if (directory.size() <= 1 || directory[1] != ':')
    problems.emplace_back("Directory must include drive and full path.");
  if (Trim(form.program).empty()) problems.emplace_back("Program filename must be specified.");
  return problems;
}

std::string RefusedAssocText(const AssocForm& form) {
  // The title is tested trimmed because it is stored trimmed: " [Tools" would otherwise pass and
  // be saved as "[Tools".
  const std::string title = Trim(form.title);
  if (title.find_first_of(",\r\n") != std::string::npos || (!title.empty() && title[0] == '['))
    return "A title may not hold a comma or a line break,||nor start with '['.";
  for (const std::string* text : {&form.program, &form.directory, &form.parameters}) {
    if (text->find_first_of("\r\n") != std::string::npos)
      return "The program, directory and parameters may not hold a line break.";
  }
  // The two are joined only to search them at once. Parameters are left out of this test and may
  // hold double quotes.
  if ((form.program + form.directory).find('"') != std::string::npos)
    return "The program and directory may not hold a double quote.";
  return {};
}

// Needs a form that passed CheckAssocForm, since the first character of the directory is used as
// the drive without a test. The result is built aside and copied to the form at the very end.
bool NormaliseAssocForm(AssocForm& form, std::string& message) {
  AssocForm result;
  result.title = Trim(form.title);
  result.program = Trim(form.program);
  result.directory = Trim(form.directory);
  result.parameters = form.parameters;
  // "C:\TOOLS\" loses its last backslash. The root "C:\" has just three characters and keeps it,
  // because "C:" alone would not mean the root.
  if (result.directory.size() > 3 && result.directory.back() == '\\') result.directory.pop_back();

  const std::string kept = CurrentDirectory();
  // Has to run before each return once the drive may have changed, as the current directory is
  // shared by the whole program. The drive goes first, then the directory on it.
  auto restore = [&] {
    if (kept.size() >= 2) ChangeDrive(kept[0]);
    if (!kept.empty()) ChangeDirectory(kept);
  };
  if (ChangeDrive(result.directory[0]) != DosError::kNone) {
    message = "Invalid drive specified.";
    restore();
    return false;
  }
  // A bare "C:" stands for the current directory of that drive, so a backslash is added to enter
  // its root.
  const std::string target =
      result.directory.size() == 2 ? result.directory + "\\" : result.directory;
  if (ChangeDirectory(target) != DosError::kNone) {
    message = "Invalid directory specified.";
    restore();
    return false;
  }
  // Asking for the directory just entered turns a relative text such as "C:tools" into a full
  // path, so this must happen before restore. The closing backslash lets directory and program be
  // joined directly.
  result.directory = Lower(CurrentDirectory());
  if (result.directory.empty() || result.directory.back() != '\\') result.directory += '\\';
  restore();

  std::string full = result.directory + result.program;
  const bool has_extension =
      full.size() >= 5 &&
      (EndsWithNoCase(full, "exe") || EndsWithNoCase(full, "com") || EndsWithNoCase(full, "bat"));
  if (!has_extension) {
    // The first file found wins: "edit" becomes "edit.exe" even if there is an edit.bat beside it.
    // When none is found the name goes on to the existence test as typed.
    for (const char* extension : {".exe", ".com", ".bat"}) {
      if (FileExists(full + extension)) {
        full += extension;
        result.program += extension;
        break;
      }
    }
  }
  if (!FileExists(full)) {
    message = "Invalid program filename.";
    return false;
  }
  form = result;
  return true;
}

// The extension is set even when a message is returned, so use it only after an empty message. The
// order of the tests chooses the message: "*.txt" is also too long, but is told about the '*' and
// the '.'.
std::string CheckExtensionText(std::string_view typed, std::string& extension) {
  extension = Upper(Trim(typed));
  if (extension.find_first_of(".*") != std::string::npos)
    return "Do not specify '*' or '.' in extension!";
  if (extension.size() > kExtensionLength) return "Extension can only be 3 characters or less.";
  if (extension.empty()) return "You must enter an extension to Add it to the list.";
  if (extension.find_first_of(" ,\"\r\n") != std::string::npos)
    return "An extension is made of letters and digits.";
  return {};
}

AssocForm AssocFormOfMenuProgram(const MenuProgram& item) {
  AssocForm form;
  form.title = item.title;
  // The program line is the last command that is filled in, sought from the third back to the
  // first. Its number is kept because only the third leaves two lines before it for the drive and
  // the directory.
  int from = 3;
  std::string line = item.commands[2];
  if (line.empty()) {
    from = 2;
    line = item.commands[1];
  }
  if (line.empty()) {
    from = 1;
    line = item.commands[0];
  }
  // The first blank splits the line, or else the first slash: "edit notes.txt" gives "edit" and
  // "notes.txt", while "list/s" gives "list" and "/s", as the slash belongs to the parameters. A
  // separator at the very end does not split.
  const size_t space = line.find(' ');
  const size_t slash = line.find('/');
  if (space != std::string::npos && space + 1 < line.size()) {
    form.parameters = line.substr(space + 1);
    form.program = line.substr(0, space);
  } else if (slash != std::string::npos && slash + 1 < line.size()) {
    form.parameters = line.substr(slash);
    form.program = line.substr(0, slash);
  } else {
    form.program = line;
  }
  // "%1 /w %2" turns into "% /w " here and, trimmed, into "% /w". A "%" before another character,
  // or at the end, is kept.
  std::string parameters;
  for (size_t n = 0; n < form.parameters.size(); ++n) {
    if (form.parameters[n] == '%' && n + 1 < form.parameters.size()) {
      const char next = form.parameters[n + 1];
      if (next == '1') {
        parameters += '%';
        ++n;
        continue;
      }
      if (next >= '2' && next <= '4') {
        ++n;
        continue;
      }
    }
    parameters += form.parameters[n];
  }
  form.parameters = Trim(parameters);
  form.program = Trim(form.program);
  if (from == 3) {
    const std::string& first = item.commands[0];
    const std::string& second = item.commands[1];
    // "C:" followed by "cd\tools" or "cd tools" gives "C:\tools"; the second form gets its missing
    // backslash below. Lines of another shape add nothing to the directory.
    if (first.size() == 2 && first[1] == ':') form.directory = first;
    if (second.size() > 3 && Upper(second.substr(0, 2)) == "CD") {
      const std::string path = Trim(second.substr(2));
      if (!path.empty() && path[0] != '\\') form.directory += '\\';
      form.directory += path;
    }
  }
  return form;
}

bool TakeBrowsedProgram(std::string_view chosen, AssocForm& form) {
  if (chosen.find_first_of("\"\r\n") != std::string_view::npos) return false;
  // The backslash stays with the directory: "C:\TOOLS\EDIT.EXE" ends up as "c:\tools\" and
  // "edit.exe", and a blank title becomes "Edit".
  const size_t cut = chosen.rfind('\\');
  const std::string directory =
      cut == std::string_view::npos ? std::string() : std::string(chosen.substr(0, cut + 1));
  const std::string program =
      std::string(cut == std::string_view::npos ? chosen : chosen.substr(cut + 1));
  // The program's name starts the command the File Manager runs: a name from
  // disk must stay one plain word there, so blanks, "%" and the characters a
  // host command line acts on are not taken.
  for (const char c : program) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                       std::string_view("._-+~@").find(c) != std::string_view::npos;
    if (!plain) return false;
  }
  // The form is written only from here on, after the last possible refusal.
  form.directory = Lower(directory);
  form.program = Lower(program);
  if (Trim(form.title).empty() && !program.empty()) {
    std::string name = Lower(program.substr(0, program.find('.')));
    if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    form.title = name;
  }
  return true;
}

std::string SaveAssocForm(const AssocForm& form, int record, int16_t id,
                          const std::array<uint8_t, kItemIconSize>& icon) {
  // The record being edited is left out of the search, so it may keep its title. For a new
  // association the number is 0, which excludes nothing because records count from 1.
  if (FindAssocByTitle(form.title, record) != 0) {
    return "Association item " + form.title +
           " already exists,||please use another Item (program) Title.";
  }
  ItemRecord r;
  r.icon = icon;
  SetRecordText(r, assoc_field::kTitle, form.title);
  SetRecordText(r, assoc_field::kProgram, form.program);
  SetRecordText(r, assoc_field::kDirectory, form.directory);
  SetRecordText(r, assoc_field::kParameters, form.parameters);
  r.key = id;
  r.mark = 0;
  CloseListChannel();
  // One past the record count asks SaveAssocRecord to append. The extension table follows only
  // when the record was saved.
  DosError error = SaveAssocRecord(r, record == 0 ? g_assoc.record_count + 1 : record);
  if (error == DosError::kTooManyFiles) return "No more associations can be added.";
  if (error == DosError::kNone) error = WriteExtensionFile();
  if (error != DosError::kNone)
    return "The association could not be saved (error " + std::to_string(ErrorNumber(error)) + ").";
  return {};
}

// ---- The dialogs --------------------------------------------------------------------

void ShowAssocList() {
  using namespace assoc_list;
  if (!g_assoc.records_loaded || !g_assoc.extensions_loaded) {
    const DosError error = LoadAssocIndex(3);
    if (error != DosError::kNone) {
      Tell("The association files cannot be read (error " + std::to_string(ErrorNumber(error)) +
           ").");
      return;
    }
  }
  KeptOverlay beneath = KeepOverlay(kAssocListLayout);
  KeptScreenArea screen = KeepScreenArea(kAssocListScreen, kX1, kY1, kX2, kY2);
  if (MouseOverlay(kAssocListLayout, 8) != DosError::kNone) {
    PutBackOverlay(beneath);
    PutBackScreenArea(screen);
    Tell("Cannot load the dialog " + std::string(kAssocListLayout) + ".ovl.");
    return;
  }
  FillAssocList();
  PollEvent(3);
  // No item and a time before midnight, so the first click cannot pass for a second one.
  long last_item = 0;
  double last_click = -10;
  for (;;) {
    const int code = PollEvent(0);
    if (code == kClose) break;
    if (code == kHelp && g_assoc_editor_hooks.help != nullptr)
      g_assoc_editor_hooks.help(std::string(kAssocListHelpTopic), 220, 220);
    int edit = code == kEdit ? 1 : 0;
    if (code == kListRegion) {
      const double now = SecondsSinceMidnight();
      const long item = R(kListRegion).state;
      // Clicks on the same title at 100.0 and 100.4 seconds open the editor; at 100.0 and 100.6
      // they do not.
      if (item > 0 && item == last_item && now - last_click <= kSecondClickSeconds) edit = 1;
      last_item = item;
      last_click = now;
    }
    if (code == kNew || code == kFromMenu || edit != 0) {
      std::string reference;
      int id = 0;
      if (code == kFromMenu) {
        if (g_assoc_editor_hooks.choose_menu_program == nullptr) {
          Tell("The Start-menu chooser is not available yet.");
          continue;
        }
        CloseListChannel();
        reference = g_assoc_editor_hooks.choose_menu_program();
        if (reference.empty()) {
          // The chooser may have opened the editor on its programs itself.
          CloseListChannel();
          FillAssocList();
          last_item = 0;
          continue;
        }
      } else if (edit != 0) {
        const int record = SelectedRecord();
        if (record < 1 || record > g_assoc.record_count) continue;
        // EditAssoc looks its record up by identifier, so the number from the list is translated
        // here.
        id = g_assoc.record_ids[size_t(record - 1)];
      }
      CloseListChannel();
      EditAssoc(reference, id);
      FillAssocList();
      // Forgets the last click, so that one made after the editor has closed starts a new pair.
      last_item = 0;
    }
    if (code == kRemove) RemoveSelected();
  }
  CloseListChannel();
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  DeleteFile(StorePath(kAssocListStore));
}

void EditAssoc(std::string_view menu_reference, int id) {
  using namespace assoc_editor;
  Editor editor;
  // Points into the local record declared next, which must therefore outlive the drawing of the
  // icon box. Null means that there is no stored icon.
  const std::array<uint8_t, kItemIconSize>* record_icon = nullptr;
  ItemRecord record;
  std::string icon_text;
  if (!menu_reference.empty()) {
    MenuProgram item;
    if (g_assoc_editor_hooks.read_menu_program == nullptr ||
        !g_assoc_editor_hooks.read_menu_program(std::string(menu_reference), item)) {
      Tell("Error: Could not load menu-file, aborted.");
      return;
    }
    editor.form = AssocFormOfMenuProgram(item);
    icon_text = item.icon;
    editor.title = std::string(kMenuAssocTitle);
  } else if (id > 0) {
    editor.title = std::string(kEditAssocTitle);
    for (int n = 1; n <= g_assoc.record_count; ++n) {
      if (g_assoc.record_ids[size_t(n - 1)] != id) continue;
      Result<ItemRecord> read = ReadAssocRecord(n);
      if (!read.ok()) break;
      record = read.value;
      editor.record = n;
      editor.id = int16_t(id);
      editor.form.title = Trim(RecordText(record, assoc_field::kTitle));
      editor.form.program = Trim(RecordText(record, assoc_field::kProgram));
      editor.form.directory = Trim(RecordText(record, assoc_field::kDirectory));
      editor.form.parameters = Trim(RecordText(record, assoc_field::kParameters));
      record_icon = &record.icon;
      break;
    }
  } else {
    editor.title = std::string(kAddAssocTitle);
  }
  // The number is not reserved anywhere: after Cancel the next new association can get the same
  // one.
  if (editor.id == 0) editor.id = NewAssocId();
  if (editor.id == kNoFreeAssocId) {
    Tell("No more associations can be added.");
    return;
  }

  KeptOverlay beneath = KeepOverlay(kAssocEditorLayout);
  KeptScreenArea screen =
      KeepScreenArea(kAssocEditorScreen, kX, kY, kX + kWidth + 4, kY + kHeight + 4);
  if (MouseOverlay(kAssocEditorLayout, 8) != DosError::kNone) {
    PutBackOverlay(beneath);
    PutBackScreenArea(screen);
    Tell("Cannot load the dialog " + std::string(kAssocEditorLayout) + ".ovl.");
    return;
  }
  R(kWindowTitle).label = editor.title;
  ShowFields(editor.form);
  SetField(kExtensionField, "");
  FillExtensionList(editor.id);
  g_overlay.focused_field = kTitleField;
  g_overlay.caret_offset = 0;
  PollEvent(3);
  DrawIconBox(record_icon, &icon_text);
  EditTextField(field_command::kFocus, 0);

  bool saved = false;
  for (;;) {
    const int code = PollEvent(0);
    // A refused form keeps the loop running, so the dialog ends only by an accepted OK or by
    // Cancel.
    if (code == kOk && Accept(editor)) {
      saved = true;
      break;
    }
    if (code == kCancel) break;
    if (code == kAdd) AddTypedExtension(editor);
    if (code == kRemove) RemoveSelectedExtension(editor);
    if (code == kBrowse) Browse(editor);
    if (code == kChangeIcon) ChangeIcon(icon_text);
    if (code == kHelp && g_assoc_editor_hooks.help != nullptr)
      g_assoc_editor_hooks.help(editor.title, kHelpX, kHelpY);
  }
  // Until OK nothing was written: the table is taken from "ext.dat" again.
  if (!saved) LoadAssocIndex(2);
  CloseListChannel();
  PutBackOverlay(beneath);
  PutBackScreenArea(screen);
  DeleteFile(StorePath(kAssocExtensionStore));
}
