// The scrolled column of the information window's pages (the convergence
// page, the profile pages): a content control 200 wide that grows with its
// children, inside a scroll area at (8, 8), 215 wide, the page's height
// less 70. Main thread only.
#pragma once

#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
constexpr S32 kPageScrollWidth = 215;
constexpr S32 kPageScrollInset = 70;

// Builds both and adds the scroll area to page, shown or hidden. Either is
// null when it could not be made (or a script deleted it meanwhile).
inline void buildPageScroll(GuiControl* page, bool shown, SimObjectPtr<GuiExScrollCtrl>& scroll,
                            SimObjectPtr<GuiExScrollDummy>& content)
{
   auto* column = new GuiExScrollDummy;
   column->setExtent(Point2I(200, 0));
   content = buildScreenChild<GuiExScrollDummy>(nullptr, column, nullptr,
                                                {{"profile", "gui_profile_scroll_content"}});
   auto* area = new GuiExScrollCtrl;
   area->resize(Point2I(8, 8), Point2I(kPageScrollWidth, page->getExtent().y - kPageScrollInset));
   scroll = buildScreenChild<GuiExScrollCtrl>(page, area, nullptr,
                                              {{"Profile", "gui_profile_scroll"}});
   if (GuiExScrollCtrl* held = scroll; held && content)
   {
      held->setVisible(shown);
      held->addObject(content);
   }
}
} // namespace Thaumarchs
