// GuiDirectoryFileListCtrl: the listed directory, its filter and the
// script interface.
#include "gui/controls/guiDirectoryFileListCtrl.h"

#include "console/console.h"
#include "core/patterns.h"
#include "core/stringTable.h"
#include "platform/platformFile.h"

#include <cstring>

IMPLEMENT_CONOBJECT(GuiDirectoryFileListCtrl);

namespace
{
// Script file names expand into a buffer of this size.
constexpr U32 ExpandedPathSize = 512;
} // namespace

bool GuiDirectoryFileListCtrl::onWake()
{
   SimObjectPtr<GuiDirectoryFileListCtrl> self = this;
   if (!Parent::onWake())
      return false;
   // Each wake starts over at the working directory, so a path or filter set before it is
   // replaced.
   if (self)
      setCurrentPath("/", "*.*");
   return true;
}

void GuiDirectoryFileListCtrl::onMouseDown(const GuiEventInfo& event)
{
   SimObjectPtr<GuiDirectoryFileListCtrl> self = this;
   Parent::onMouseDown(event);
   // The parent's handling runs selection scripts that may delete the list, so self is tested
   // before the callback.
   if (self && event.mouseClickCount == 2)
      callScript("onDoubleClick");
}

bool GuiDirectoryFileListCtrl::setCurrentPath(const char* path, const char* filter)
{
   if (!path)
      return false;
   char expanded[ExpandedPathSize];
   if (!Con::expandScriptFilename(expanded, sizeof(expanded), path))
      return false;
   // With a working directory of "/game", an expanded "data/maps/" becomes "/game/data/maps", and
   // "/" becomes "/game/" and then "/game".
   std::string full = Platform::getWorkingDirectory();
   if (expanded[0] != '/')
      full += '/';
   full += expanded;
   if (!full.empty() && full.back() == '/')
      full.pop_back();
   // Tested before either field is written, so a refused path leaves the old directory, filter and
   // rows in place.
   if (!Platform::directoryExists(full.c_str()) && !Platform::hasSubDirectory(full.c_str()))
      return false;
   mFilePath = StringTable::insert(full.c_str(), true);
   if (filter && *filter)
      mFilter = StringTable::insert(filter, true);
   update();
   return true;
}

void GuiDirectoryFileListCtrl::setFilter(const char* filter)
{
   if (!filter)
      return;
   // Unlike setCurrentPath, an empty filter is stored here too; just null is ignored.
   mFilter = StringTable::insert(filter, true);
   update();
}

void GuiDirectoryFileListCtrl::update()
{
   // No path has been accepted yet: a filter set this early is stored and takes effect with the
   // first listing.
   if (!mFilePath)
      return;
   Vector<Platform::FileInfo> files;
   Platform::listFiles(mFilePath, files, 0);
   // Clearing also drops the selection, without raising onUnSelect, so selected names do not
   // survive a new listing.
   clearItems();
   for (const Platform::FileInfo& file : files)
      if (matchesAnyPattern(mFilter, file.pFileName))
         addItem(file.pFileName);
}

std::string GuiDirectoryFileListCtrl::getSelectedFiles() const
{
   std::string names;
   // Rows come in ascending order whatever the order of selection: rows 4 and 1 give the name in
   // row 1 first.
   for (S32 row : getSelectedItems())
   {
      if (!names.empty())
         names += ' ';
      names += getItemText(row);
   }
   return names;
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiDirectoryFileListCtrl, setPath, bool, 3, 4, "(path[, filter])")
{
   // An omitted filter is passed as null, which keeps the current one.
   return object->setCurrentPath(argv[2], argc > 3 ? argv[3] : nullptr);
}

ConsoleMethod(GuiDirectoryFileListCtrl, setFilter, void, 3, 3, "(filter)")
{
   object->setFilter(argv[2]);
}

ConsoleMethod(GuiDirectoryFileListCtrl, getSelectedFile, const char*, 2, 2, "()")
{
   // With several files selected this is the topmost one; testing for -1 first avoids
   // getItemText's range warning.
   const S32 row = object->getSelectedItem();
   return row < 0 ? "" : object->getItemText(row);
}

// The result has room for every selected name, however long.
ConsoleMethod(GuiDirectoryFileListCtrl, getSelectedFiles, const char*, 2, 2, "()")
{
   const std::string names = object->getSelectedFiles();
   // The local string dies on return, so its text and terminating 0 are copied to the script's
   // return buffer.
   char* out = Con::getReturnBuffer(U32(names.size() + 1));
   std::memcpy(out, names.c_str(), names.size() + 1);
   return out;
}
