// The slider dragged on a fixed tick clock (limits, the range colour, the
// owner's callback, a slider without travel) and collapsible sections in a
// stacking pane.
#include "widgetTestSupport.h"

#include "platform/iTickable.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"
#include "stormgild/gui/kit/guiSlider.h"

using namespace Thaumarchs;

namespace
{
class ValueOwner : public SimObject
{
public:
   void onValue(F32 value) { values.push_back(value); }
   std::vector<F32> values;
};

class SliderTest : public WidgetTest
{
protected:
   void SetUp() override
   {
      WidgetTest::SetUp();
      // The track and overlay let clicks through to the slider.
      eval("new GuiControlProfile(gui_profile_default) { modal = false; };");
      ASSERT_TRUE(mOwner.registerObject());
   }
   void TearDown() override
   {
      mOwner.unregisterObject();
      WidgetTest::TearDown();
   }
   GuiSlider* makeSlider(S32 width)
   {
      auto* slider = new GuiSlider(&mOwner, &ValueOwner::onValue);
      slider->setPosition(Point2I(100, 50));
      slider->setExtent(Point2I(width, 27));
      EXPECT_TRUE(slider->registerObject("Slider"));
      find("Page")->addObject(slider);
      return slider;
   }
   // Presses the slider at its start, moves to the local x, lets one drag
   // step run, releases.
   void dragTo(GuiSlider* slider, S32 localX)
   {
      const Point2I start = slider->localToGlobalCoord(Point2I(5, 13));
      moveTo(start.x, start.y);
      mouseButton(KEY_BUTTON0, true);
      const Point2I at = slider->localToGlobalCoord(Point2I(localX, 13));
      moveTo(at.x, at.y);
      ITickable::advanceTime(ITickable::TickMs);
      mouseButton(KEY_BUTTON0, false);
   }
   ValueOwner mOwner;
};
} // namespace

TEST_F(SliderTest, DraggingMovesTheKnobWithinTheLimitsAndReports)
{
   const struct
   {
      F32 minLimit;
      S32 localX;
      S32 knobX;
      F32 value;
   } cases[] = {
       {0.0f, 113, 100, 0.5f},    // 200 pixels of travel, centred under the cursor
       {0.0f, 500, 200, 1.0f},    // past the end: the end
       {0.25f, 0, 50, 0.25f},     // the lower limit stops it
       {0.3f, 0, 61, 0.305f},     // 200 x 0.3 as a float lies just above 60
   };
   for (const auto& c : cases)
   {
      GuiSlider* slider = makeSlider(227);
      slider->mMinLimit = c.minLimit;
      mOwner.values.clear();
      dragTo(slider, c.localX);
      EXPECT_EQ(c.knobX, slider->getKnob()->getPosition().x) << c.minLimit << " " << c.localX;
      EXPECT_FLOAT_EQ(c.value, slider->getValue());
      ASSERT_EQ(1u, mOwner.values.size());
      EXPECT_FLOAT_EQ(c.value, mOwner.values[0]);
      ITickable::advanceTime(ITickable::TickMs); // released: no more steps
      EXPECT_EQ(1u, mOwner.values.size());
      slider->deleteObject();
   }
}

TEST_F(SliderTest, SetValueClampsAndCallsNoOne)
{
   GuiSlider* slider = makeSlider(227);
   slider->setValue(1.5f);
   EXPECT_EQ(200, slider->getKnob()->getPosition().x);
   EXPECT_EQ(1.0f, slider->getValue());
   slider->setValue(-1.0f);
   EXPECT_EQ(0, slider->getKnob()->getPosition().x);
   EXPECT_TRUE(mOwner.values.empty());
}

TEST_F(SliderTest, ASliderWithoutTravelStaysAtTheStartWithValueZero)
{
   for (S32 width : {27, 20})
   {
      GuiSlider* slider = makeSlider(width);
      slider->setValue(0.7f);
      EXPECT_EQ(0, slider->getKnob()->getPosition().x) << width;
      EXPECT_EQ(0.0f, slider->getValue());
      dragTo(slider, 15);
      EXPECT_EQ(0, slider->getKnob()->getPosition().x);
      EXPECT_EQ(0.0f, slider->getValue());
      slider->deleteObject();
   }
}

TEST_F(SliderTest, TheTrackShowsFillRangeAndEmptyParts)
{
   GuiSlider* slider = makeSlider(227);
   slider->mMinLimit = 0.25f;
   slider->setValue(0.5f); // knob at 100, its centre at 113
   render("Slider");
   const RectI track = slider->getTrack()->getBounds(); // (12, 6) 203 x 15
   const std::string top = std::to_string(50 + track.point.y),
                     bottom = std::to_string(50 + track.point.y + track.extent.y);
   const std::vector<std::string> parts = shapes();
   ASSERT_GE(parts.size(), 3u);
   EXPECT_EQ("113 187 240 255: 112," + top + " 213," + bottom, parts[0]);
   EXPECT_EQ("109 0 0 255: 162.75," + top + " 213," + bottom, parts[1]); // from the quarter
   EXPECT_EQ("20 20 20 255: 213," + top + " 315," + bottom, parts[2]);

   slider->setActive(false);
   render("Slider");
   const std::vector<std::string> grey = shapes();
   ASSERT_GE(grey.size(), 3u);
   EXPECT_EQ("127 127 127 255", grey[0].substr(0, 15));
   EXPECT_EQ("109 0 0 255", grey[1].substr(0, 11)); // the range keeps its colour
   EXPECT_EQ("127 127 127 255", grey[2].substr(0, 15));
}

namespace
{
// A section whose content is one control of the given height below the
// header.
GuiCollapseCtrl* section(GuiControl* pane, S32 contentHeight)
{
   auto* made = new GuiCollapseCtrl;
   made->setExtent(Point2I(200, 10));
   made->mOwner = pane;
   EXPECT_TRUE(made->registerObject());
   pane->addObject(made);
   if (contentHeight > 0)
   {
      auto* content = new GuiControl;
      content->setExtent(Point2I(200, contentHeight));
      EXPECT_TRUE(content->registerObject());
      made->addObject(content);
      content->setPosition(Point2I(0, 0));
   }
   made->updateHeight();
   return made;
}
} // namespace

TEST_F(WidgetTest, SectionsCollapseAndThePaneRestacksThem)
{
   auto* pane = new GuiExScrollDummy;
   pane->setExtent(Point2I(200, 0));
   ASSERT_TRUE(pane->registerObject());
   find("Page")->addObject(pane);

   GuiCollapseCtrl* header = section(pane, 0);
   EXPECT_EQ(29, header->getExtent().y); // the toggle button (29) beats the title (8 + 16)
   EXPECT_STREQ("My text", header->getTitle()->getText());
   EXPECT_EQ(Point2I(39, 8), header->getTitle()->getPosition());
   header->deleteObject();
   EXPECT_EQ(0, pane->getExtent().y);

   GuiCollapseCtrl* first = section(pane, 100);
   GuiCollapseCtrl* second = section(pane, 0);
   GuiCollapseCtrl* third = section(pane, 60);
   auto ys = [&] {
      return std::vector<S32>{first->getPosition().y, second->getPosition().y,
                              third->getPosition().y};
   };
   EXPECT_EQ((std::vector<S32>{0, 100, 129}), ys());
   EXPECT_EQ(189, pane->getExtent().y);

   first->toggle(); // as a click on its button does
   EXPECT_EQ(GuiCollapseCtrl::Collapsed, first->getState());
   EXPECT_EQ(29, first->getExtent().y);
   EXPECT_EQ((std::vector<S32>{0, 29, 58}), ys());
   EXPECT_EQ(118, pane->getExtent().y);

   first->getToggleButton()->onAction(); // a click's action
   EXPECT_EQ(GuiCollapseCtrl::Expanded, first->getState());
   EXPECT_EQ(100, first->getExtent().y);
   EXPECT_EQ((std::vector<S32>{0, 100, 129}), ys());

   first->setExtent(Point2I(300, 100));
   EXPECT_EQ(Point2I(284, 16), first->getTitle()->getExtent());
}
