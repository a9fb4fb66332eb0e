// EditManager: the mission editor's frame control. While it is awake the
// simulation is in editor mode: on waking every object of the root group is
// told it entered the editor and the editor-active flag is set; on sleeping
// every object is told it left and the flag is cleared. It also keeps ten
// camera bookmarks ("setBookmark", "gotoBookmark"), the camera being the
// control object of the local client's host-side connection. Its name
// becomes a script namespace below the class's (as for every control).
// Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "math/mMatrix.h"

class SceneObject;

class EditManager : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(EditManager);

   static constexpr S32 NumBookmarks = 10;

   bool onWake() override;
   void onSleep() override;

   // Both ignore an index outside 0..9 and do nothing without a camera.
   void setBookmark(S32 index);
   void gotoBookmark(S32 index);
   const MatrixF& getBookmark(S32 index) const { return mBookmarks[index]; }

private:
   // The local client's control object on the host side, or null.
   static SceneObject* findCamera();

   MatrixF mBookmarks[NumBookmarks]; // identity at construction
};
