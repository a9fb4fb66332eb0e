// The directory file list over a tree of files made for each test below
// the test's working directory.
#include "guiTestSupport.h"

#include "gui/controls/guiDirectoryFileListCtrl.h"
#include "platform/platformFile.h"

#include <filesystem>
#include <fstream>

namespace
{
class DirectoryListTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      mStartDirectory = std::filesystem::current_path();
      GuiDataTest::SetUp();
      Platform::setCurrentDirectory(mRoot.path().c_str()); // the working directory is read anew
      installFixedFont(16);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16; modal = true; };"
           "function fileItems() { %t = \"\"; for (%i = 0; %i < Files.getItemCount(); %i++)"
           "  %t = %t @ (%i ? \"|\" : \"\") @ Files.getItemText(%i); return %t; }");
   }
   void TearDown() override
   {
      GuiDataTest::TearDown();
      Platform::setCurrentDirectory(mStartDirectory.c_str());
   }
   void makeFile(const std::string& path)
   {
      std::filesystem::create_directories(std::filesystem::path(mRoot / path).parent_path());
      std::ofstream(std::filesystem::path(mRoot / path)) << "x";
   }
   static void showFileList()
   {
      eval("new GuiControl(Page) { extent = \"800 600\";"
           "  new GuiDirectoryFileListCtrl(Files) { extent = \"200 100\"; }; };"
           "Canvas.setContent(Page);");
   }
   // The items' texts, joined by "|".
   static std::string items()
   {
      return eval("return fileItems();");
   }
   std::filesystem::path mStartDirectory;
};
} // namespace

TEST_F(DirectoryListTest, TheListShowsTheFilesOfADirectoryThatMatchTheFilter)
{
   for (const char* file : {"top.txt", "pics/a.png", "pics/b.JPG", "pics/c.txt", "pics/d.jpeg", "pics/sub/e.png"})
      makeFile(file);
   showFileList();
   EXPECT_EQ("top.txt", items()); // waking lists the working directory with "*.*"
   const struct
   {
      const char* script;
      const char* result;
      const char* items;
   } steps[] = {
      {"return Files.setPath(\"pics\", \"*.png *.jpg\");", "1", "a.png|b.JPG"},
      {"Files.setFilter(\"*.jp*g\"); return \"\";", "", "b.JPG|d.jpeg"},
      {"return Files.setPath(\"/pics/sub/\", \"\");", "1", ""}, // an empty filter keeps the old one
      {"return Files.setPath(\"/pics/sub\", \"*.png\");", "1", "e.png"},
      {"return Files.setPath(\"nowhere\", \"*.*\");", "0", "e.png"},
      {"return Files.setPath(\"pics\", \"*\");", "1", "a.png|b.JPG|c.txt|d.jpeg"},
   };
   for (const auto& s : steps)
   {
      EXPECT_EQ(s.result, eval(s.script)) << s.script;
      EXPECT_EQ(s.items, items()) << s.script;
   }
   EXPECT_EQ(std::string(Platform::getWorkingDirectory()) + "/pics",
             find<GuiDirectoryFileListCtrl>("Files")->getFilePath());
   EXPECT_EQ("", eval("return Files.getSelectedFile() @ Files.getSelectedFiles();"));
   EXPECT_EQ("a.png a.png c.txt", eval("Files.setCurSel(2); Files.setCurSel(0); return Files.getSelectedFile() SPC"
                                       " Files.getSelectedFiles();"));
}

TEST_F(DirectoryListTest, LongSelectedNamesComeBackWhole)
{
   const std::string first = std::string(196, 'a') + ".png", second = std::string(196, 'b') + ".png";
   makeFile("long/" + first);
   makeFile("long/" + second);
   showFileList();
   EXPECT_EQ("1", eval("return Files.setPath(\"long\", \"*.png\");"));
   EXPECT_EQ(first + " " + second, eval("Files.setCurSelRange(0, 1); return Files.getSelectedFiles();"));
}

TEST_F(DirectoryListTest, ADoubleClickRaisesTheCallbackAfterTheListBoxOwn)
{
   makeFile("one.txt");
   eval("$Log = 0; function Files::onDoubleClick(%this) { $Log++; }");
   showFileList();
   auto* list = find<GuiDirectoryFileListCtrl>("Files");
   GuiEventInfo event;
   event.mousePoint = Point2I(5, 5);
   event.mouseClickCount = 2;
   list->onMouseDown(event); // first click on the item with count 2: the list's own does not fire
   EXPECT_EQ("1", eval("return $Log;"));
   list->onMouseDown(event); // the same item again: both fire
   EXPECT_EQ("3", eval("return $Log;"));
}
