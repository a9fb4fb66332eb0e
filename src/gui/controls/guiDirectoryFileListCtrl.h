// GuiDirectoryFileListCtrl: a list box of the files of one directory below
// the working directory whose names match a filter (wildcard patterns
// separated by blanks or tabs, matched without regard to case). Waking
// lists the working directory itself with "*.*". The directory is not
// walked into. Main thread only.
#pragma once

#include "gui/controls/guiListBoxCtrl.h"

#include <string>

class GuiDirectoryFileListCtrl : public GuiListBoxCtrl
{
public:
   typedef GuiListBoxCtrl Parent;
   DECLARE_CONOBJECT(GuiDirectoryFileListCtrl);

   bool onWake() override;
   void onMouseDown(const GuiEventInfo& event) override;

   // path is taken as below the working directory ("/" is the working
   // directory itself). False, changing nothing, when that directory
   // neither exists nor has subdirectories. An empty filter keeps the old.
   bool setCurrentPath(const char* path, const char* filter);
   void setFilter(const char* filter);
   // Lists the directory again.
   void update();

   // The names of the selected files in display order, one blank apart.
   std::string getSelectedFiles() const;
   StringTableEntry getFilePath() const { return mFilePath; }

private:
   StringTableEntry mFilePath = nullptr; // absolute, '/' separators, no trailing '/'
   StringTableEntry mFilter = nullptr;
};
