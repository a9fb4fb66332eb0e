// GuiMemberCtrl: the members of a group of players in two sections,
// "Members online:" and "Members offline:", one row per member: an icon
// (with a count over it when there is one), the name, and up to two more
// icons. Scripts drive it (addMember, removeMember, setMemberOnline,
// setMemberOffline); every change lays the rows out again, online members
// first, each section in the order the members were added. Names are
// compared exactly and shown as plain text (tags in a name are not read).
// As a list row it shows the faint highlight under the cursor; it has no
// owner list and is never selected.
#pragma once

#include "stormgild/gui/kit/guiExListCtrl.h"

#include <string>
#include <vector>

class GuiMLTextCtrl;

namespace Thaumarchs
{
class GuiMemberCtrl : public GuiExListObject
{
public:
   typedef GuiExListObject Parent;
   DECLARE_CONOBJECT(GuiMemberCtrl);

   struct MemberEntry
   {
      SimObjectPtr<GuiControl> row;
      bool online = false;
      std::string name;
   };

   bool onAdd() override;

   // "0" for an icon means none; a count that reads as no positive number
   // shows none.
   void addMember(const char* icon, const std::string& name, const char* secondIcon,
                  const char* rightIcon, const char* count, bool online);
   // The first member of that name leaves the list.
   void removeMember(const std::string& name);
   // Every member of that name moves to the section.
   void setMemberOnline(const std::string& name, bool online);
   void layout();

   const std::vector<MemberEntry>& getMembers() const { return mMembers; }
   GuiMLTextCtrl* getOnlineHeading() const { return mOnlineHeading; }
   GuiMLTextCtrl* getOfflineHeading() const { return mOfflineHeading; }

   S32 mRowHeight = 24;

private:
   std::vector<MemberEntry> mMembers;
   SimObjectPtr<GuiMLTextCtrl> mOnlineHeading;
   SimObjectPtr<GuiMLTextCtrl> mOfflineHeading;
};
} // namespace Thaumarchs
