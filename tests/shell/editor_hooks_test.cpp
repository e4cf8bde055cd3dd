#include "shell/editor_hooks.h"

#include <gtest/gtest.h>

#include "assoc/editor.h"
#include "common/settings.h"
#include "shell_fixture.h"

namespace {

class MenuPrograms : public ShellTest {};

TEST_F(MenuPrograms, AReferenceReadsItsItemWithoutTheLoadedMenu) {
  g_settings.work_directory = "C:\\temp\\";
  WriteHostFile(temp_ / "0.ovm",
                CrLf({"Tools,,,,,,,,, 0 ,", "", "Prog,C:,CD TOOLS,prog /x,IDRAW,,,,, 1 ,"}));
  MenuProgram item;
  ASSERT_TRUE(ReadMenuProgram("0B", item));
  EXPECT_EQ(item.title, "Prog");
  EXPECT_EQ(item.commands, (std::array<std::string, 3>{"C:", "CD TOOLS", "prog /x"}));
  EXPECT_EQ(item.icon, "IDRAW");
  const AssocForm form = AssocFormOfMenuProgram(item);
  EXPECT_EQ(form.program + "|" + form.parameters + "|" + form.directory, "prog|/x|C:\\TOOLS");
  // A group, a position past the end, a missing menu and a name that is no
  // menu's give nothing.
  for (const char* reference : {"0A", "0C", "BA", "..A", "0", ""}) {
    SCOPED_TRACE(reference);
    EXPECT_FALSE(ReadMenuProgram(reference, item));
  }
}

}  // namespace
