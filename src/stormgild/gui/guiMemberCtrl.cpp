/*
 * Keeps a list of member rows under two headings and places everything by vertical position. The
 * headings are made once, when the control is added; each row is a plain child control holding
 * icons and a name, paired with an entry in mMembers that stores the online flag. The script
 * methods change the entries, and layout then works out the positions afresh, so the flag and the
 * order of the vector decide where a row stands. Adding or deleting a child can run scripts that
 * delete the list, hence the safe pointers tested after those steps.
 */
#include "stormgild/gui/guiMemberCtrl.h"

#include "console/sim.h"
#include "gfx/font/gFont.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformString.h"

#include <algorithm>

#include "stormgild/gui/kit/kitChildren.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiMemberCtrl);

namespace
{
const char* const kTextProfile = "gui_profile_small_ml_text";


GuiMLTextCtrl* makeText(GuiControl* parent, const std::string& text, const Point2I& position,
                        const Point2I& extent)
{
   auto* control = new GuiMLTextCtrl;
   control->setStaticField("Profile", kTextProfile);
   control->setPosition(position);
   control->setExtent(extent);
   control->setText(text.c_str(), U32(text.size()));
   return adoptChild(parent, control);
}

// An icon at its picture's size; null for "0".
GuiBitmapCtrl* makeIcon(GuiControl* parent, const char* name)
{
   if (std::string(name) == "0")
      return nullptr;
   auto* icon = new GuiBitmapCtrl;
   icon->setBitmap(name, false);
   // The extent is read from the loaded texture, so the bitmap has to be set first.
   icon->setExtent(getBitmapExtent(icon->getTexture()));
   return adoptChild(parent, icon);
}

// The width of the text in the profile's font (0 without the profile or
// its font).
S32 textWidth(const std::string& text)
{
   GuiControlProfile* profile = nullptr;
   if (!Sim::findObject(kTextProfile, profile))
      return 0;
   // The font is read while this use is held, and each path from here reaches the matching
   // dropUse.
   profile->addUse();
   GFont* font = profile->mFont.getObject();
   const S32 width = font ? S32(font->getStrWidth(text.c_str())) : 0;
   profile->dropUse();
   return width;
}
} // namespace

bool GuiMemberCtrl::onAdd()
{
   // An object its onAdd script deleted still counts as added; nothing more
   // may touch it.
   SimObjectPtr<SimObject> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   mOnlineHeading = makeText(this, "<color:ea3f3f>Members online:", Point2I(0, 0), Point2I(200, 24));
   if (!self)
      return true;
   mOfflineHeading =
       makeText(this, "<color:ea3f3f>Members offline:", Point2I(0, 0), Point2I(200, 24));
   if (!self)
      return true;
   layout();
   return true;
}

// Slot 0 is the online heading, and each later slot lies mRowHeight lower. With a height of 24,
// two online members and one offline: rows at 24 and 48, the offline heading at 72, the last row
// at 96.
void GuiMemberCtrl::layout()
{
   S32 slot = 1;
   auto place = [&](GuiControl* control) {
      if (control)
         control->setPosition(Point2I(0, mRowHeight * slot));
      // The slot counts even when the control is gone, so later rows keep their places and a blank
      // line stays.
      ++slot;
   };
   if (mOnlineHeading)
      mOnlineHeading->setPosition(Point2I(0, 0));
   for (const MemberEntry& member : mMembers)
      if (member.online)
         place(member.row);
   place(mOfflineHeading);
   for (const MemberEntry& member : mMembers)
      if (!member.online)
         place(member.row);
}

void GuiMemberCtrl::addMember(const char* icon, const std::string& name, const char* secondIcon,
                              const char* rightIcon, const char* count, bool online)
{
   // The children's scripts may delete this list or the row.
   SimObjectPtr<GuiControl> self = this;
   auto* row = new GuiControl;
   // The width is taken from the list as it is now; layout moves rows but does not resize them.
   row->setExtent(Point2I(getExtent().x - 50, mRowHeight));
   SimObjectPtr<GuiControl> keptRow = adoptChild(this, row);
   if (!keptRow)
      return;

   auto alive = [&] { return self && keptRow; };
   GuiBitmapCtrl* picture = makeIcon(row, icon);
   if (!alive())
      return;
   const S32 iconWidth = picture ? picture->getExtent().x : 0;
   // The count is a child of the first icon and covers its area, so without that icon no count
   // appears.
   if (picture && strToInt(count) > 0)
      makeText(picture, count, Point2I(0, 0), picture->getExtent());
   if (!alive())
      return;

   // The width is measured on the same neutralised text that is shown, while the entry below keeps
   // the raw name, which removeMember and setMemberOnline compare.
   const std::string shown = neutraliseMLText(name);
   const S32 nameX = iconWidth + 2, nameWidth = textWidth(shown);
   makeText(row, shown, Point2I(nameX, 0), Point2I(nameWidth, 16));
   if (!alive())
      return;
   // With a 16-pixel first icon and a name 60 wide, the name starts at 18 and this icon at 18 + 60
   // + 2 = 80.
   if (GuiBitmapCtrl* second = makeIcon(row, secondIcon))
      second->setPosition(Point2I(nameX + nameWidth + 2, 0));
   if (!alive())
      return;
   GuiBitmapCtrl* right = makeIcon(row, rightIcon);
   if (!alive())
      return;
   if (right)
      right->setPosition(Point2I(row->getExtent().x - right->getExtent().x, 0));

   // The entry is made last, so a return above leaves no entry for a half-built row.
   mMembers.push_back({row, online, name});
   layout();
}

void GuiMemberCtrl::removeMember(const std::string& name)
{
   const auto found = std::find_if(mMembers.begin(), mMembers.end(),
                                   [&](const MemberEntry& m) { return m.name == name; });
   if (found != mMembers.end())
   {
      // The row is this control's alone: it goes with its entry.
      SimObjectPtr<GuiControl> row = found->row;
      // Erased before the row is deleted, so scripts run by the deletion already find the list
      // without this member.
      mMembers.erase(found);
      SimObjectPtr<GuiControl> self = this; // the row's scripts may delete the list
      deleteIfSet(row);
      if (!self)
         return;
   }
   layout();
}

void GuiMemberCtrl::setMemberOnline(const std::string& name, bool online)
{
   for (MemberEntry& member : mMembers)
      if (member.name == name)
         member.online = online;
   layout();
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiMemberCtrl, addMember, void, 8, 8,
              "(icon, name, second icon or 0, right icon or 0, count, online)")
{
   // argv[0] and argv[1] hold the method name and the object, so the script's own arguments start
   // at argv[2].
   object->addMember(argv[2], argv[3], argv[4], argv[5], argv[6], strToInt(argv[7]) != 0);
}

ConsoleMethod(GuiMemberCtrl, removeMember, void, 3, 3, "(name)")
{
   object->removeMember(argv[2]);
}

ConsoleMethod(GuiMemberCtrl, setMemberOnline, void, 3, 3, "(name)")
{
   object->setMemberOnline(argv[2], true);
}

ConsoleMethod(GuiMemberCtrl, setMemberOffline, void, 3, 3, "(name)")
{
   object->setMemberOnline(argv[2], false);
}
} // namespace Thaumarchs
