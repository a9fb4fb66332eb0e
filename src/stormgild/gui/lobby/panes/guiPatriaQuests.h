// The quest list of the home island's information window: its rows
// (GuiPatriaInfoInstance: an item icon and a short text) and its play
// button (GuiPatriaPlayButton), which asks the game server for the selected
// entry's single-player battle. The button starts inactive with no entry
// (id and kind -1): pressing it before a row was selected sends nothing.
// The window fills the list and tells the button the selection. Main
// thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/buttons/guiDynamicButton.h"
#include "stormgild/gui/kit/guiExListCtrl.h"

namespace Thaumarchs
{
class GuiPatriaInfo;

class GuiPatriaInfoInstance : public GuiExListObject
{
public:
   typedef GuiExListObject Parent;
   GuiPatriaInfoInstance() = default;
   explicit GuiPatriaInfoInstance(GuiExListCtrl* list) : GuiExListObject(list) {}
   DECLARE_CONOBJECT(GuiPatriaInfoInstance);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

   // The icon from the item icons ("" or a name that is not a plain file
   // name: none); the lines, each ended by a line break.
   void setEntry(const std::string& iconName, const std::vector<std::string>& lines, S32 entryId);

   GuiMLTextCtrl* getText() const { return mText; }
   GFXTextureObject* getIcon() const { return mIcon; }
   S32 getEntryId() const { return mEntryId; }

   SimObjectPtr<GuiPatriaInfo> mOwner;

private:
   GFXTexHandle mIcon;
   SimObjectPtr<GuiMLTextCtrl> mText;
   S32 mEntryId = -1;
};

class GuiPatriaPlayButton : public GuiDynamicButton
{
public:
   typedef GuiDynamicButton Parent;
   DECLARE_CONOBJECT(GuiPatriaPlayButton);

   bool onWake() override;
   // With an entry: the single-player request (id, kind), and the chat
   // status becomes "mission".
   void onAction() override;

   S32 mEntryId = -1;
   S32 mEntryKind = -1;
};
} // namespace Thaumarchs
