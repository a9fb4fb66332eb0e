// The member list driven through its script methods: rows by section in
// the order of addition, counts, icons beside the name, names shown as
// plain text, and several members of one name.
#include "widgetTestSupport.h"

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/guiMemberCtrl.h"

using namespace Thaumarchs;

namespace
{
class MemberListTest : public WidgetTest
{
protected:
   void SetUp() override
   {
      WidgetTest::SetUp();
      installFixedFont(16); // 8 pixels a character
      add("new GuiControlProfile(gui_profile_small_ml_text) { fontType = \"Fixed\"; fontSize = 16; }");
      add("new GuiMemberCtrl(Members) { Extent = \"250 300\"; }");
      mList = find<GuiMemberCtrl>("Members");
   }
   // "name@y" of every member row and "-online-"/"-offline-" for the headings, by y.
   std::vector<std::string> layout() const
   {
      std::vector<std::pair<S32, std::string>> at;
      at.push_back({mList->getOnlineHeading()->getPosition().y, "-online-"});
      at.push_back({mList->getOfflineHeading()->getPosition().y, "-offline-"});
      for (const auto& m : mList->getMembers())
         at.push_back({m.row->getPosition().y, m.name});
      std::sort(at.begin(), at.end());
      std::vector<std::string> out;
      for (const auto& [y, what] : at)
         out.push_back(what + "@" + std::to_string(y));
      return out;
   }
   GuiMemberCtrl* mList = nullptr;
};
} // namespace

TEST_F(MemberListTest, MembersFollowTheirSectionInTheOrderTheyCame)
{
   EXPECT_EQ((std::vector<std::string>{"-online-@0", "-offline-@24"}), layout());
   eval("Members.addMember(\"art/btn_n\", \"A\", 0, 0, \"\", 1);"
        "Members.addMember(\"art/btn_n\", \"B\", 0, 0, \"\", 0);"
        "Members.addMember(\"art/btn_n\", \"C\", 0, 0, \"\", 1);");
   EXPECT_EQ((std::vector<std::string>{"-online-@0", "A@24", "C@48", "-offline-@72", "B@96"}),
             layout());
   eval("Members.setMemberOffline(A);"); // below the heading, ahead of B (order of addition)
   EXPECT_EQ((std::vector<std::string>{"-online-@0", "C@24", "-offline-@48", "A@72", "B@96"}),
             layout());
   eval("Members.removeMember(C); Members.removeMember(Nobody);");
   EXPECT_EQ((std::vector<std::string>{"-online-@0", "-offline-@24", "A@48", "B@72"}), layout());
   EXPECT_EQ(0, mList->getOnlineHeading()->getPosition().y);
}

TEST_F(MemberListTest, ARowHoldsIconCountNameAndTheOtherIcons)
{
   eval("Members.addMember(\"art/btn_n\", \"Ann\", \"art/btn_h\", \"art/btn_d\", \"3\", 1);");
   GuiControl* row = mList->getMembers().at(0).row;
   EXPECT_EQ(Point2I(200, 24), row->getExtent()); // list width - 50
   ASSERT_EQ(4u, row->size());
   auto* icon = dynamic_cast<GuiControl*>(row->getChild(0));
   auto* name = dynamic_cast<GuiMLTextCtrl*>(row->getChild(1));
   auto* second = dynamic_cast<GuiControl*>(row->getChild(2));
   auto* right = dynamic_cast<GuiControl*>(row->getChild(3));
   ASSERT_TRUE(icon && name && second && right);
   EXPECT_EQ(RectI(0, 0, 8, 4), icon->getBounds());                // btn_n is 8 x 4
   ASSERT_EQ(1u, icon->size());                                     // the count, over the icon
   EXPECT_STREQ("3", dynamic_cast<GuiMLTextCtrl*>(icon->getChild(0))->getText());
   EXPECT_EQ(RectI(10, 0, 24, 16), name->getBounds());             // icon + 2, 3 characters
   EXPECT_EQ(RectI(36, 0, 8, 4), second->getBounds());             // after the name + 2
   EXPECT_EQ(RectI(192, 0, 8, 4), right->getBounds());             // at the row's right end

   for (const char* count : {"0", "", "many", "-2"})
   {
      eval(std::string("Members.addMember(\"art/btn_n\", \"N\", 0, 0, \"") + count + "\", 0);");
      GuiControl* plain = mList->getMembers().back().row;
      EXPECT_EQ(2u, plain->size()) << count; // icon and name only
      EXPECT_EQ(0u, dynamic_cast<GuiControl*>(plain->getChild(0))->size()) << count;
   }
}

TEST_F(MemberListTest, NamesAreShownAsTextAndMatchedWhole)
{
   eval("Members.addMember(\"art/btn_n\", \"<color:ff0000>Evil\", 0, 0, \"\", 1);");
   auto* name = dynamic_cast<GuiMLTextCtrl*>(mList->getMembers().at(0).row->getChild(1));
   ASSERT_NE(nullptr, name);
   EXPECT_EQ(std::string::npos, std::string(name->getText()).find('<')); // no tag gets through
   EXPECT_NE(std::string::npos, std::string(name->getText()).find("Evil"));

   eval("Members.addMember(\"art/btn_n\", \"Twin\", 0, 0, \"\", 0);"
        "Members.addMember(\"art/btn_n\", \"Twin\", 0, 0, \"\", 0);"
        "Members.setMemberOnline(Twin); Members.setMemberOnline(twin);");
   const auto& members = mList->getMembers();
   EXPECT_TRUE(members[1].online && members[2].online);
   SimObjectPtr<GuiControl> firstTwin = members[1].row;
   eval("Members.removeMember(Twin);"); // the first only, and its row goes with it
   ASSERT_EQ(2u, mList->getMembers().size());
   EXPECT_FALSE(firstTwin);
   EXPECT_EQ("Twin", mList->getMembers()[1].name);
}
