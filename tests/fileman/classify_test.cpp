// Classifying files: programs, described programs, batch files, host
// programs and associated documents.
#include <fcntl.h>
#include <sys/stat.h>

#include "fileman/listing.h"
#include "fileman_fixture.h"

namespace {

// Fixture with two recognisable icons and an association index already loaded. A test that calls
// AddAssociation depends on that load, because the next record number is worked out from
// g_assoc.record_count.
class Classify : public FileManTest {
 protected:
  std::array<uint8_t, 198> program_icon_{};
  std::array<uint8_t, 198> text_icon_{};

  void SetUp() override {
    FileManTest::SetUp();
    // The bytes i and 255 - i can never be equal, as 255 is odd, so the two icons differ at every
    // position: byte 0 is 0 in one and 255 in the other. A mix-up between them cannot go
    // unnoticed.
    for (size_t i = 0; i < program_icon_.size(); ++i) {
      program_icon_[i] = static_cast<uint8_t>(i);
      text_icon_[i] = static_cast<uint8_t>(255 - i);
    }
    WriteHostFile(prog_ / "dosico.ico", std::string(program_icon_.begin(), program_icon_.end()));
    WriteHostFile(prog_ / "folderc.ico", std::string(198, '\x11'));
    ASSERT_EQ(LoadAssocIndex(3), DosError::kNone);
  }

  // An association "title" for the extension, with an icon.
  int AddAssociation(std::string_view title, std::string_view extension,
                     std::string_view program = "view.exe", std::string_view directory = "c:\\") {
    ItemRecord record;
    SetRecordText(record, assoc_field::kTitle, title);
    SetRecordText(record, assoc_field::kProgram, program);
    SetRecordText(record, assoc_field::kDirectory, directory);
    record.icon = text_icon_;
    record.key = NewAssocId();
    // Records are numbered from 1, so one past the current count appends. The number is returned
    // because it is also the kind that ClassifyFile reports for a document with this association.
    int n = g_assoc.record_count + 1;
    EXPECT_EQ(SaveAssocRecord(record, n), DosError::kNone);
    // With an empty extension the record is saved but no extension leads to it, so it can only be
    // found through its program and directory.
    if (!extension.empty()) {
      EXPECT_EQ(AddExtension(extension, record.key), DosError::kNone);
      EXPECT_EQ(WriteExtensionFile(), DosError::kNone);
    }
    return n;
  }

  void MakeExecutable(const std::string& name, const std::string& bytes) {
    WriteHostFile(work_ / name, bytes);
    ::chmod((work_ / name).c_str(), 0755);
  }
};

TEST_F(Classify, KindsByExtensionHeaderAndDescription) {
  int text_record = AddAssociation("Text Document", "txt");
  WriteHostFile(work_ / "readme", "no extension");
  WriteHostFile(work_ / "game.exe", "MZ");
  WriteHostFile(work_ / "tool.COM", "");
  WriteHostFile(work_ / "edit.exe", "MZ");
  // The first field has to name the program, here in a different case from edit.exe. The text
  // after the comma, up to the line end, is the description; the second line plays no part.
  WriteHostFile(work_ / "EDIT.ov", "EDIT,The Editor\r\nsecond line\r\n");
  WriteHostFile(work_ / "calc.exe", "MZ");
  // The first field names another program, so calc.exe keeps the plain "Program File" text.
  WriteHostFile(work_ / "calc.ov", "OTHER,Not This One\r\n");
  WriteHostFile(work_ / "run.bat", "@echo off\r\n");
  WriteHostFile(work_ / "notes.TXT", "hello");
  WriteHostFile(work_ / "image.xyz", "");
  MakeExecutable("script", "#!/bin/sh\necho hi\n");
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one. The six bytes are 7f, E, L, F, 02 and 01.
  MakeExecutable("binary", std::string("\x7f"
                                       "ELF\x02\x01",
                                       6));
  // An execute bit alone does not make a program: without a known header the file stays unknown.
  MakeExecutable("fat-file.doc", "just text with an execute bit");

  struct Case {
    const char* name;
    int16_t kind;
    std::string text;
    bool program_icon;
  };
  const std::vector<Case> cases = {
      {"readme", kUnknownKind, "", false},
      {"game.exe", kProgramKind, "Program File", true},
      {"tool.COM", kProgramKind, "Program File", true},
      {"edit.exe", kDescribedProgramKind, "The Editor", true},
      {"calc.exe", kProgramKind, "Program File", true},
      {"run.bat", kProgramKind, "Batch File", true},
      {"notes.TXT", static_cast<int16_t>(text_record), "Text Document", false},
      {"image.xyz", kUnknownKind, "", false},
      {"script", kProgramKind, "Program File", true},
      {"binary", kProgramKind, "Program File", true},
      {"fat-file.doc", kUnknownKind, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text and the icon start out filled with leftovers, so the checks below prove that
    // ClassifyFile overwrites both, even when it finds nothing.
    std::string text = "left over";
    g_item_buffer.record.icon.fill(0x55);
    EXPECT_EQ(ClassifyFile(c.name, text, "C:\\work\\", true), c.kind);
    EXPECT_EQ(text, c.text);
    if (c.program_icon) {
      EXPECT_EQ(g_item_buffer.record.icon, program_icon_);
    } else if (c.kind > 0) {
      EXPECT_EQ(g_item_buffer.record.icon, text_icon_);
    } else {
      EXPECT_EQ(g_item_buffer.record.icon, (std::array<uint8_t, 198>{}));
    }
  }

  // The listing gives every record the same kinds, texts and icons.
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  std::vector<ItemRecord> records = SourceStore();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ListedEntry* entry = Kept(c.name);
    ASSERT_NE(entry, nullptr);
    // The listing's entries and the store's records run in parallel, so an entry's offset from the
    // start of the entries is also the index of its record.
    const ItemRecord& record =
        records[static_cast<size_t>(entry - ListingOf(Pane::kSource).entries.data())];
    EXPECT_EQ(record.key, c.kind);
    EXPECT_EQ(entry->kind, c.kind);
    EXPECT_EQ(RecordText(record, 3), c.text);
    if (c.program_icon) {
      EXPECT_EQ(record.icon, program_icon_);
    }
  }
}

TEST_F(Classify, AProgramsOwnAssociationGivesItsTitleAndIcon) {
  // The program and directory differ from the file's name and path only in case, and the match is
  // still made. The file keeps the program kind; only its title and icon come from the
  // association.
  AddAssociation("My Viewer", "", "view.exe", "c:\\work\\");
  WriteHostFile(work_ / "VIEW.EXE", "MZ");
  std::string text;
  EXPECT_EQ(ClassifyFile("VIEW.EXE", text, "C:\\work\\", true), kProgramKind);
  EXPECT_EQ(text, "My Viewer");
  EXPECT_EQ(g_item_buffer.record.icon, text_icon_);
}

TEST_F(Classify, QuickListingLeavesExtensionLookupsForLater) {
  AddAssociation("Text Document", "txt");
  WriteHostFile(work_ / "notes.txt", "");
  WriteHostFile(work_ / "game.exe", "");
  MakeExecutable("script", "#!/bin/sh\n");
  // This listing, made before quick listing is switched on, sets the source path that the later
  // calls pass in.
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  g_filelist.quick_listing = true;
  std::string text;
  // The empty directory stands for a call made while listing: game.exe is settled by its extension
  // alone, but notes.txt would need the association lookup and stays unknown.
  EXPECT_EQ(ClassifyFile("notes.txt", text, "", false), kUnknownKind);
  EXPECT_EQ(ClassifyFile("game.exe", text, "", false), kProgramKind);
  // A click classifies with the source path given: the lookup is made.
  EXPECT_GT(ClassifyFile("notes.txt", text, ListingOf(Pane::kSource).path, false), 0);
  EXPECT_EQ(ClassifyFile("script", text, ListingOf(Pane::kSource).path, false), kProgramKind);

  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  EXPECT_EQ(Kept("notes.txt")->kind, kUnknownKind);
  EXPECT_EQ(Kept("game.exe")->kind, kProgramKind);
  // The kind found later is kept beside the record and in the store.
  long record = Kept("notes.txt") - ListingOf(Pane::kSource).entries.data() + 1;
  ASSERT_EQ(StoreEntryKind(Pane::kSource, record, 1, "Text Document"), DosError::kNone);
  EXPECT_EQ(ListedEntryAt(Pane::kSource, record)->kind, 1);
  EXPECT_EQ(SourceStore()[static_cast<size_t>(record - 1)].key, 1);
  EXPECT_EQ(RecordText(SourceStore()[static_cast<size_t>(record - 1)], 3), "Text Document");
}

TEST_F(Classify, DescriptionFilesAreReadOnlyWhenTheyAreRegularFiles) {
  WriteHostFile(work_ / "edit.exe", "MZ");
  // Opening a FIFO for reading blocks until a writer appears, and none does here, so the reader
  // has to check the file type first or this test would hang.
  ASSERT_EQ(::mkfifo((work_ / "edit.ov").c_str(), 0600), 0);
  std::string description;
  EXPECT_FALSE(ReadProgramDescription("C:\\work\\", "edit.exe", description));
  std::string text;
  EXPECT_EQ(ClassifyFile("edit.exe", text, "C:\\work\\", false), kProgramKind);
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  EXPECT_EQ(Kept("edit.exe")->kind, kProgramKind);
}

TEST_F(Classify, DateTexts) {
  EXPECT_EQ(DateTextOf(0), "");
  // A packed date holds the years since 1980 from bit 9 up, the month from bit 5 and the day
  // below: 19 is 1999, and 44 in the next check is 2024. Month 13 gives an empty text, as zero
  // does.
  EXPECT_EQ(DateTextOf(static_cast<uint16_t>((19 << 9) | (3 << 5) | 7)), "03-07-99");
  EXPECT_EQ(DateTextOf(static_cast<uint16_t>((44 << 9) | (12 << 5) | 31)), "12-31-24");
  EXPECT_EQ(DateTextOf(static_cast<uint16_t>((44 << 9) | (13 << 5) | 1)), "");
  WriteHostFile(work_ / "dated", "");
  struct tm when {};
  // tm_year counts from 1900 and tm_mon from 0, so this is 3 February 2001. Noon keeps the local
  // date well away from midnight.
  when.tm_year = 101;
  when.tm_mon = 1;
  when.tm_mday = 3;
  when.tm_hour = 12;
  time_t t = mktime(&when);
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (work_ / "dated").c_str(), times, 0), 0);
  EXPECT_EQ(FileDateText("C:\\work\\dated"), "02-03-01");
  EXPECT_EQ(FileDateText("C:\\work\\missing"), "");
  ASSERT_EQ(ListDirectory("C:\\work", Pane::kSource), 0);
  // The dated file is the second record, index 1, as another one comes before it; field 1 holds
  // the date text.
  EXPECT_EQ(RecordText(SourceStore()[1], 1), "02-03-01");
}

}  // namespace
