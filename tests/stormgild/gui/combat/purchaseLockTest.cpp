// The purchase lock: its preference read and written back, its message box
// (which may outlive it) and its tooltip.
#include "heroPanelSupport.h"

#include "stormgild/utility/settingsManager.h"

namespace
{
using namespace heroPanelTest;

class PurchaseLockTest : public HeroPanelTest
{
protected:
   // Replaces the whole preferences file with one holding only this value and reloads it, so a
   // test calls this before showLock() to choose the state the new lock starts in. The assertion
   // on loading ends only this helper; the calling test runs on.
   void store(const std::string& value)
   {
      data->put("vexa/prefs.xml", "<settings><player><tributepurchaselock>" + value +
                                 "</tributepurchaselock></player></settings>");
      // Settings are read through the resource manager.
      ResourceManager->addWrittenFile("vexa/prefs.xml");
      ASSERT_TRUE(SettingsManager::getInstance()->loadSettings("vexa/prefs.xml"));
   }
   GuiPurchaseLock* showLock() { return show(new GuiPurchaseLock, Point2I(26, 26)); }
   static std::string stored() { return SettingsManager::getInstance()->get(GuiPurchaseLock::SettingName); }
};

TEST_F(PurchaseLockTest, PreferenceReadsAsTextAndIsWrittenBackOnRemoval)
{
   const struct
   {
      const char* stored;
      bool locked;
   } table[] = {{"", false}, {"false", false}, {"0", false}, {"1", true},
                {"true", true}, {"yes", true},  {"00", true}, {"FALSE", true}};
   // Only the empty text, "false" and "0" read as open. The match is exact: "00" and "FALSE" both
   // count as locked.
   for (const auto& row : table)
   {
      store(row.stored);
      GuiPurchaseLock* lock = showLock();
      EXPECT_EQ(row.locked, lock->isLocked()) << "\"" << row.stored << "\"";
      lock->deleteObject();
      // Removal writes the state as a digit, not the text that was read, so "yes" comes back as
      // "1" and an empty preference as "0".
      EXPECT_EQ(row.locked ? "1" : "0", stored()) << "\"" << row.stored << "\"";
   }
   // Starting from "0", the final "1" can only come from the callback's change.
   store("0");
   GuiPurchaseLock* lock = showLock();
   lock->lockCallback();
   lock->deleteObject();
   EXPECT_EQ("1", stored());
}

TEST_F(PurchaseLockTest, MessageBoxButtonsSetTheLockEvenAfterItWent)
{
   store("1");
   GuiPurchaseLock* lock = showLock();
   lock->onMouseDown(GuiEventInfo());
   GuiMessageBox* box = shownBox();
   ASSERT_NE(nullptr, box);
   EXPECT_EQ(phrase("thpanel_unlock_header"), titleOf(box));
   EXPECT_EQ(phrase("thpanel_unlock_unlock"), std::string(box->getOkButton()->getText()));
   EXPECT_EQ(phrase("thpanel_unlock_lock"), std::string(box->getNoButton()->getText()));
   box->answerNo();
   EXPECT_TRUE(lock->isLocked()) << "the second button keeps it locked";
   EXPECT_EQ(nullptr, shownBox()) << "the box closes itself";

   lock->onMouseDown(GuiEventInfo());
   // The box is looked up afresh, since the earlier one closed itself when answered and its
   // pointer must not be used again.
   shownBox()->answerYes();
   EXPECT_FALSE(lock->isLocked());

   // The box outlives the lock: its answer reaches nothing.
   lock->onMouseDown(GuiEventInfo());
   // A SimObjectPtr turns null when its object is deleted, which lets the test check below that
   // the answered box is gone.
   SimObjectPtr<GuiMessageBox> late = shownBox();
   ASSERT_TRUE(late);
   lock->deleteObject();
   late->answerNo();
   EXPECT_FALSE(late);
   // The lock was open when removed, so it wrote "0"; the late answerNo() means lock and would
   // have left "1" had it taken effect.
   EXPECT_EQ("0", stored()) << "written when the lock went, untouched by the late answer";
}

TEST_F(PurchaseLockTest, TooltipIsRedWhileLockedAndGreenWhileOpen)
{
   store("1");
   GuiPurchaseLock* lock = showLock();
   lock->onMouseEnterArea(GuiEventInfo());
   ASSERT_NE(nullptr, lock->getTooltip());
   EXPECT_EQ("<color:ea3f3f>" + phrase("thpanel_lock_locked") + "\n<color:ffffff>" +
                 phrase("thpanel_lock_enable"),
             lock->getTooltip()->getText());
   lock->unlockCallback();
   // The pointer enters again after the unlock so that the text compared belongs to the new state.
   lock->onMouseEnterArea(GuiEventInfo());
   EXPECT_EQ("<color:4bbd2d>" + phrase("thpanel_lock_unlocked") + "\n<color:ffffff>" +
                 phrase("thpanel_lock_disable"),
             lock->getTooltip()->getText());
}
} // namespace
