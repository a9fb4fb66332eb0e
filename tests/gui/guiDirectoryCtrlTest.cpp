// The directory tree and the directory file list over trees of files made
// for each test below the test's working directory.
#include "guiTreeTestSupport.h"

#include "core/resManager.h"
#include "gui/controls/guiDirectoryFileListCtrl.h"
#include "gui/controls/guiDirectoryTreeCtrl.h"
#include "platform/platformFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
// Made before a test changes folders: enter makes the test's folder the
// working directory the platform reports, and the end goes back to the
// folder the test started in.
class FreshWorkingDirectory
{
public:
   void enter(const std::string& path) { Platform::setCurrentDirectory(path.c_str()); }
   ~FreshWorkingDirectory() { Platform::setCurrentDirectory(mStart.c_str()); }

private:
   // Read when the object is made, so it holds the start folder as long as the object is made
   // before enter is called. The destructor relies on that.
   std::filesystem::path mStart = std::filesystem::current_path();
};

class DirectoryListTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      mFresh = std::make_unique<FreshWorkingDirectory>();
      GuiDataTest::SetUp();
      mFresh->enter(mRoot.path());
      installFixedFont(16);
      // fileItems puts "|" before each item but the first, so a.png and b.JPG give "a.png|b.JPG"
      // and an empty list gives "".
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Fixed\"; fontSize = 16; modal = true; };"
           "function fileItems() { %t = \"\"; for (%i = 0; %i < Files.getItemCount(); %i++)"
           "  %t = %t @ (%i ? \"|\" : \"\") @ Files.getItemText(%i); return %t; }");
   }
   void TearDown() override
   {
      // The base fixture is torn down while the test's folder is still current; the start folder
      // comes back after that.
      GuiDataTest::TearDown();
      mFresh.reset();
   }
   void makeFile(const std::string& path)
   {
      // An output stream does not create folders, so the parents are made first. Folders that
      // already exist are no error, which lets several files share "pics".
      std::filesystem::create_directories(std::filesystem::path(mRoot / path).parent_path());
      std::ofstream(std::filesystem::path(mRoot / path)) << "x";
   }
   // Files meant for the first listing must exist before this call, because putting Page on the
   // canvas wakes the list and it reads the folder then.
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
   std::unique_ptr<FreshWorkingDirectory> mFresh;
};

class DirectoryTreeTest : public GuiTreeTest
{
protected:
   void SetUp() override
   {
      mFresh = std::make_unique<FreshWorkingDirectory>();
      GuiTreeTest::SetUp();
      mFresh->enter(mRoot.path());
      // The output path is relative, so the script runs after the folder change. It also runs
      // before the control is added, since the control lists folders as it wakes. A nonzero exit
      // status stops the setup here.
      ASSERT_EQ(0, std::system((std::string("python3 '") + THAUM_FIXTURES + "/gui/makeDirectoryTree.py' art/tree").c_str()));
      eval("function Dirs::onSelectPath(%this, %path) { $Log = $Log @ %path @ \";\"; }"
           "Page.add(new GuiDirectoryTreeCtrl(Dirs) { profile = TreeProfile; });");
      mTree = find<GuiDirectoryTreeCtrl>("Dirs");
      ASSERT_NE(nullptr, mTree);
   }
   void TearDown() override
   {
      GuiTreeTest::TearDown();
      mFresh.reset();
   }
   // Every item's value, sorted.
   std::vector<std::string> values() const
   {
      std::vector<std::string> out;
      collect(mTree->getItem(mTree->getFirstRootId()), out);
      std::sort(out.begin(), out.end());
      return out;
   }
   // Walks depth first: an item, then its children, then its next sibling. Roots are siblings too,
   // so starting at the first root reaches the others. A null item ends the walk, so a leaf adds
   // no children.
   static void collect(const GuiTreeViewCtrl::Item* item, std::vector<std::string>& out)
   {
      for (; item; item = item->nextSibling)
      {
         out.push_back(item->value);
         collect(item->firstChild, out);
      }
   }
   // Opens every directory as a click on its expander does.
   void openAll(GuiTreeViewCtrl::Item* item)
   {
      for (; item; item = item->nextSibling)
      {
         item->setExpanded(true);
         EXPECT_TRUE(mTree->onVirtualItemExpand(item));
         // The children are read after the expand call, because a directory not opened before has
         // none until then.
         openAll(item->firstChild);
      }
   }
   GuiDirectoryTreeCtrl* mTree = nullptr;
   std::unique_ptr<FreshWorkingDirectory> mFresh;
};

// Runs a shell command and returns its output lines sorted, the order values() also uses, so the
// two vectors compare directly. If the pipe can't be opened the result is empty.
std::vector<std::string> linesOfCommand(const std::string& command)
{
   std::vector<std::string> lines;
   FILE* pipe = popen(command.c_str(), "r");
   char line[1024];
   while (pipe && std::fgets(line, sizeof(line), pipe))
   {
      std::string text(line);
      if (!text.empty() && text.back() == '\n')
         text.pop_back();
      lines.push_back(text);
   }
   if (pipe)
      pclose(pipe);
   std::sort(lines.begin(), lines.end());
   return lines;
}
} // namespace

TEST_F(DirectoryTreeTest, OpeningEveryDirectoryShowsWhatFindLists)
{
   // Waking lists the mod path's own subdirectories; the deeper ones wait.
   EXPECT_EQ((std::vector<std::string>{"art", "art/tree"}), values());
   GuiTreeViewCtrl::Item* tree = mTree->getItem(mTree->getFirstRootId())->firstChild;
   ASSERT_NE(nullptr, tree);
   EXPECT_EQ("tree", tree->text);
   EXPECT_NE(0u, tree->state & GuiTreeViewCtrl::VirtualParent);
   // expandItem before the first opening shows it open without children.
   eval("Dirs.expandItem(" + std::to_string(tree->id) + ");");
   EXPECT_EQ(nullptr, tree->firstChild);

   EXPECT_TRUE(mTree->onVirtualItemExpand(tree));
   EXPECT_EQ(0u, tree->state & GuiTreeViewCtrl::VirtualParent);
   // Builds one string that fixes names, order and flags together: "six" has no "+" since it holds
   // no subdirectory.
   std::string states;
   for (const GuiTreeViewCtrl::Item* child = tree->firstChild; child; child = child->nextSibling)
      states += child->text + ((child->state & GuiTreeViewCtrl::VirtualParent) ? "+ " : " ");
   EXPECT_EQ("one+ seven+ six ", states); // directories with subdirectories show as parents

   openAll(mTree->getItem(mTree->getFirstRootId()));
   // find prints "art" itself and paths starting with it, the same form as the items' values, so
   // no conversion is needed.
   EXPECT_EQ(linesOfCommand("find art -type d"), values());
}

TEST_F(DirectoryTreeTest, PathsShareTheirItemsAndSelectingOneTellsTheScript)
{
   mTree->destroyTree();
   mTree->addPathToTree("a/b");
   mTree->addPathToTree("a/c");
   mTree->addPathToTree("A/c"); // roots compare exactly
   // Sorting puts capitals first, though "a" was added first and is the first root. "a/c" reuses
   // the "a" item, so three paths give five items rather than six.
   EXPECT_EQ((std::vector<std::string>{"A", "A/c", "a", "a/b", "a/c"}), values());
   const GuiTreeViewCtrl::Item* a = mTree->getItem(mTree->getFirstRootId());
   ASSERT_NE(nullptr, a);
   EXPECT_EQ("a", a->text);
   ASSERT_NE(nullptr, a->firstChild);
   EXPECT_EQ("b", a->firstChild->text);
   EXPECT_EQ(2, a->firstChild->normalImage);
   EXPECT_EQ(1, a->firstChild->expandedImage);

   // No item for "art" is left after destroyTree, so the call has to make the items along the path
   // before it can select the last one.
   EXPECT_EQ("0", eval("return Dirs.setSelectedPath(\"art/tree/one/two\");"));
   EXPECT_EQ("art/tree/one/two;", takeTreeLog());
   EXPECT_EQ("art/tree/one/two", eval("return Dirs.getSelectedPath();"));
   const S32 id = mTree->getSelectedItems().empty() ? 0 : mTree->getSelectedItems()[0]->id;
   ASSERT_NE(0, id);
   EXPECT_EQ("art/tree/one/two", mTree->getItem(id)->value);
   EXPECT_TRUE(mTree->getItem(id)->parent->isExpanded());
   ConsoleCapture capture;
   mTree->addPathToTree(nullptr);
   EXPECT_EQ(std::vector<std::string>{"GuiDirectoryTreeCtrl::addPathToTree - Invalid Path!"}, capture.errors());
}

TEST_F(DirectoryListTest, TheListShowsTheFilesOfADirectoryThatMatchTheFilter)
{
   for (const char* file : {"top.txt", "pics/a.png", "pics/b.JPG", "pics/c.txt", "pics/d.jpeg", "pics/sub/e.png"})
      makeFile(file);
   showFileList();
   EXPECT_EQ("top.txt", items()); // waking lists the working directory with "*.*"
   // The steps run in order on one control, so each starts from the path and filter the earlier
   // ones left. Patterns are separated by spaces and ignore case: "*.jpg" takes b.JPG. In the
   // third step the kept "*.jp*g" matches nothing in a folder that holds just e.png, yet the
   // folder exists and the result is "1". A missing folder returns "0" and leaves the list alone.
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
   // Rows 2 and 0 are c.txt and a.png. setCurSel adds to the selection, and the names come back in
   // row order, not in the order of selecting. The first "a.png" is getSelectedFile's answer, the
   // other two names are from getSelectedFiles.
   EXPECT_EQ("a.png a.png c.txt", eval("Files.setCurSel(2); Files.setCurSel(0); return Files.getSelectedFile() SPC"
                                       " Files.getSelectedFiles();"));
}

TEST_F(DirectoryListTest, LongSelectedNamesComeBackWhole)
{
   // Each name is 196 + 4 = 200 characters long, so the joined answer has 200 + 1 + 200 = 401.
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
   // $Log is not reset between the checks: one call from the first press plus two from the second
   // make 3.
   EXPECT_EQ("1", eval("return $Log;"));
   list->onMouseDown(event); // the same item again: both fire
   EXPECT_EQ("3", eval("return $Log;"));
}
