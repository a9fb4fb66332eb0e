// The equipment field: its slot rows, an icon a full row refuses (the field
// frees it), clearing and resetting.
#include "heroPanelSupport.h"

#include "stormgild/gui/combat/guiEquipmentField.h"

namespace
{
using namespace heroPanelTest;

using EquipmentFieldTest = HeroPanelTest;

TEST_F(EquipmentFieldTest, RowsFillInSlotOrderAndAFullRowFreesTheIcon)
{
   auto* field = show(new GuiEquipmentField, Point2I(120, 80));
   // These pointers turn null when their object is deleted, which is how the checks below tell a
   // freed icon from one merely taken off the field.
   std::vector<SimObjectPtr<GuiBitmapWithTooltip>> icons;
   std::vector<bool> placed;
   for (int i = 0; i < 5; ++i)
   {
      auto* icon = new GuiBitmapWithTooltip;
      icons.push_back(icon);
      placed.push_back(field->addToTopRow(icon, "item " + std::to_string(i)));
   }
   EXPECT_EQ((std::vector<bool>{true, true, true, true, false}), placed);
   EXPECT_FALSE(icons[4]) << "the refused icon is deleted";
   const S32 xs[] = {0, 30, 60, 90};
   // Columns of the top row have the even slot numbers: columns 0, 1, 2, 3 are slots 0, 2, 4, 6.
   // They stand 30 pixels apart, so column 2 is slot 4 at x 60.
   for (U32 column = 0; column < 4; ++column)
   {
      ASSERT_TRUE(icons[column]);
      EXPECT_EQ(icons[column], field->getSlot(2 * column).control);
      EXPECT_EQ(Point2I(xs[column], 20), icons[column]->getPosition());
      EXPECT_EQ(field, icons[column]->getParent());
      EXPECT_EQ("item " + std::to_string(column), icons[column]->getTooltip()->getText());
   }
   EXPECT_EQ(0u, field->countFreeTopRowSlots());

   auto* bottom = new GuiBitmapWithTooltip;
   ASSERT_TRUE(field->addToBottomRow(bottom, "low"));
   EXPECT_EQ(Point2I(0, 48), bottom->getPosition());
   EXPECT_EQ(3u, field->countFreeBottomRowSlots());

   // Clearing empties both rows and deletes the icons in them, so the pointer to the first icon
   // must read null afterwards.
   field->clearSlots();
   EXPECT_EQ(4u, field->countFreeTopRowSlots());
   EXPECT_EQ(4u, field->countFreeBottomRowSlots());
   EXPECT_FALSE(icons[0]);
}

TEST_F(EquipmentFieldTest, ResetKeepsOldIconsOnScreenAndFreesTheSlots)
{
   auto* field = show(new GuiEquipmentField, Point2I(120, 80));
   field->setCaption("Pikemen");
   EXPECT_STREQ("Pikemen", field->getCaption()->getText());
   // Held through a pointer that would turn null, so the check after the reset proves that the
   // icon outlives its slot.
   SimObjectPtr<GuiBitmapWithTooltip> old = new GuiBitmapWithTooltip;
   ASSERT_TRUE(field->addToTopRow(old, ""));
   field->resetSlots();
   EXPECT_TRUE(old);
   EXPECT_EQ(field, old->getParent());
   EXPECT_EQ(4u, field->countFreeTopRowSlots());
   auto* fresh = new GuiBitmapWithTooltip;
   ASSERT_TRUE(field->addToTopRow(fresh, ""));
   // The new icon gets slot 0 again although the old one is still a child of the field: a slot
   // counts as free by its own record, not by the field's children.
   EXPECT_EQ(fresh, field->getSlot(0).control);
}
} // namespace
