// The combat display's speech bubbles: the text rules of dialogue lines, a
// bubble's life in ticks the test drives (its delay, fade-in, time by words
// and fade-out), its place over the speaker projected through the battle
// view's saved matrices, the arrows towards speakers off screen or behind
// the camera, and what happens when the speaker or the battle view goes, when
// a newer line comes and when scripts send more bubbles or text than the
// frame keeps.
#include "../../screenTestSupport.h"
#include "../../unit/soldierWorld.h"
#include "../../../consoleTestSupport.h"

#include "gui/controls/guiBitmapCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/battleview/guiRTSTSCtrl.h"
#include "stormgild/gui/combat/guiSpeechBubble.h"
#include "stormgild/gui/kit/guiResizableBox.h"

#include <memory>
#include <string>

using namespace Thaumarchs;
using namespace screenTest;

namespace
{
// The battle view with saved matrices a test sets: identity model-view and
// projection over the whole 1024 x 768 screen, so that a world point
// (x, y, depth) lands at ((1 + x) 512, (1 - y) 384) with that depth.
class ViewProbe : public GuiRTSTSCtrl
{
public:
   ViewProbe()
   {
      mSaveModelview.setIdentity();
      mSaveProjection.setIdentity();
      mSaveViewport = RectI(0, 0, 1024, 768);
   }
};

// The world point that projects to the screen point at the depth.
Point3F worldAt(S32 sx, S32 sy, F32 depth = 0.5f)
{
   return Point3F(F32(sx) / 512.0f - 1.0f, 1.0f - F32(sy) / 384.0f, depth);
}

const char* const kProfiles[] = {"gui_profile_default", "gui_profile_default_modal",
                                 "gui_profile_dialogue_ml_text"};

// One window for the suite: the fonts its texts load keep their sheets on
// its device.
class SpeechBubbleTest : public SoldierWorld
{
protected:
   static void SetUpTestSuite()
   {
      SoldierWorld::SetUpTestSuite();
      window = std::make_unique<ScreenWindow>(Point2I(1024, 768));
      for (const char* profile : kProfiles)
         eval(std::string("new GuiControlProfile(") + profile +
              ") { fontType = \"Arial\"; fontSize = 14; modal = true; };");
   }
   static void TearDownTestSuite()
   {
      for (const char* profile : kProfiles)
         if (SimObject* object = Sim::findObject(profile))
            object->deleteObject();
      window.reset();
      SoldierWorld::TearDownTestSuite();
   }
   void SetUp() override
   {
      view = new ViewProbe;
      ASSERT_TRUE(view->registerObject("PlayGui"));
      frame = new GuiSpeechBubbleFrame;
      ASSERT_TRUE(frame->registerObject("GUI_C_SpeechBubbleFrame"));
      Canvas->addObject(frame);
   }
   void TearDown() override
   {
      for (SimObject* object : {static_cast<SimObject*>(frame.getObject()),
                                static_cast<SimObject*>(view.getObject())})
         if (object)
            object->deleteObject();
      SoldierWorld::TearDown();
   }
   // A scene squad with the game server's id and one unit, its leader, at
   // the world point.
   Squad* speaker(S32 id, const Point3F& at)
   {
      Squad* squad = makeSquad(true);
      squad->setSpawnTemplateId(id);
      makeSoldier(at, squad, true);
      return squad;
   }
   std::string say(const std::string& line)
   {
      return eval("return GUI_C_SpeechBubbleFrame.createBubble(\"" + line + "\");");
   }
   void render() { frame->onRender(Point2I(0, 0), RectI(0, 0, 1024, 768)); }
   // Runs the frames of ms milliseconds, 32 at a time, each drawn.
   void run(S32 ms)
   {
      for (S32 t = 0; t < ms; t += 32)
      {
         ITickable::advanceTime(32);
         render();
      }
   }
   GuiSpeechBubble* newest() const
   {
      return frame->getBubbles().empty() ? nullptr : frame->getBubbles().back()->bubble.getObject();
   }
   GuiBitmapCtrl* newestArrow() const
   {
      return frame->getBubbles().empty() ? nullptr : frame->getBubbles().back()->arrow.getObject();
   }
   // Whether the last frame drew a bubble's shade (black, half its alpha).
   bool shadeDrawn()
   {
      for (const std::string& colour : window->fillColours())
         if (colour.rfind("0 0 0 ", 0) == 0)
            return true;
      return false;
   }

   static inline std::unique_ptr<ScreenWindow> window;
   SimObjectPtr<ViewProbe> view;
   SimObjectPtr<GuiSpeechBubbleFrame> frame;
};

TEST(DialogueLine, SpeakerIdShownTextAndWordCount)
{
   const struct
   {
      const char* line;
      S32 id;
      const char* shown;
      S32 words;
   } cases[] = {
       {"[12] text (direction) more text", 12, " text more text", 4},
       {"plain words", 0, "plain words", 2},
       {"(sighs)  \n[3] hi", 3, " hi", 2},
       {"[1] a\n(turns)\nb", 1, " a\nb", 2},
       {"x [7] y", 7, "x [7] y", 3},
       {"[abc] x", 0, " x", 2},
       {"[-4]", -4, "", 1},
       {"[99999999999] big", 2147483647, " big", 2},
       {"[5 open", 5, "[5 open", 2},
       {"a (b (c) d) e", 0, "a d) e", 3},
       {"unclosed (x y", 0, "unclosed (x y", 3},
       {"", 0, "", 1},
   };
   for (const auto& c : cases)
   {
      EXPECT_EQ(c.id, Dialogue::speakerId(c.line)) << c.line;
      EXPECT_EQ(c.shown, Dialogue::displayedText(c.line)) << c.line;
      EXPECT_EQ(c.words, Dialogue::wordCount(Dialogue::displayedText(c.line))) << c.line;
   }
   EXPECT_EQ("ab", Dialogue::capBytes("ab\xC3\xA9", 3)) << "never inside a character";
   EXPECT_EQ("ab\xC3\xA9", Dialogue::capBytes("ab\xC3\xA9", 4));
}

TEST_F(SpeechBubbleTest, ALineForNoSquadMakesNoBubble)
{
   speaker(5, worldAt(512, 384));
   const U32 children = frame->size();
   EXPECT_EQ("0 0 0", say("[6] who speaks?"));
   EXPECT_EQ("0 0 0", say("no speaker at all"));
   EXPECT_TRUE(frame->getBubbles().empty());
   EXPECT_EQ(children, frame->size());
   // A squad without a leader neither.
   makeSquad(true)->setSpawnTemplateId(8);
   EXPECT_EQ("0 0 0", say("[8] silent"));
   EXPECT_TRUE(frame->getBubbles().empty());
}

// Nine words live 0.3 x 9 + 5 = 7.7 s: invisible for the first second,
// faded in over 0.3 s, faded out over the last 0.3 s and then deleted.
TEST_F(SpeechBubbleTest, NineWordsLiveSevenPointSevenSecondsWithDelayAndFades)
{
   speaker(12, worldAt(512, 600));
   EXPECT_EQ("0 -0.5625 0.5", say("[12]one two (whispers) three four five six seven eight nine"));
   SimObjectPtr<GuiSpeechBubble> bubble = newest();
   ASSERT_TRUE(bubble);
   EXPECT_NEAR(7.7f, bubble->getLifetime(), 1e-5f);
   EXPECT_EQ("<just:center>one two three four five six seven eight nine",
             textOf(bubble->getText()));
   EXPECT_EQ(StringTable::insert("vexa/client/gui/images/dialogue_point_b"),
             bubble->getTail()->getBitmapName());

   window->device->clearLog();
   run(992); // 31 frames: the delay has not passed
   EXPECT_FALSE(shadeDrawn());
   EXPECT_EQ(GuiSpeechBubble::FadingIn, bubble->getState());
   EXPECT_EQ("1 0", callMethod(bubble, {"getFadeState"}));
   run(96); // three more frames: fading in
   EXPECT_EQ(GuiSpeechBubble::FadingIn, bubble->getState());
   EXPECT_EQ("1 1", callMethod(bubble, {"getFadeState"}));
   EXPECT_NEAR(3 * 0.032f / 0.3f, bubble->getAlpha(), 1e-4f);
   EXPECT_EQ(U8(bubble->getAlpha() * 255.0f), bubble->getBox()->mBoxColor.alpha);
   EXPECT_EQ(bubble->getAlpha(), bubble->getText()->mAlpha);
   window->device->clearLog();
   render();
   EXPECT_TRUE(shadeDrawn());
   run(320);
   EXPECT_EQ(GuiSpeechBubble::Shown, bubble->getState());
   EXPECT_EQ(1.0f, bubble->getAlpha());
   EXPECT_EQ("2 1", callMethod(bubble, {"getFadeState"}));

   run(7392 - 1408); // 7.392 s: still shown
   EXPECT_EQ(GuiSpeechBubble::Shown, bubble->getState());
   run(160); // 7.552 s: fading out
   EXPECT_EQ(GuiSpeechBubble::FadingOut, bubble->getState());
   EXPECT_GT(bubble->getAlpha(), 0.0f);
   EXPECT_LT(bubble->getAlpha(), 1.0f);
   run(128); // 7.68 s
   EXPECT_TRUE(bubble);
   run(64); // 7.744 s: gone
   EXPECT_FALSE(bubble);
   EXPECT_TRUE(frame->getBubbles().empty());
   EXPECT_EQ(0u, frame->size()) << "its arrow went with it";
}

// On screen: the bubble's left edge 48 right of centred over the speaker,
// its bottom 48 above him; the tail slides towards him; no arrow.
TEST_F(SpeechBubbleTest, ABubbleOnScreenSitsAboveItsSpeaker)
{
   speaker(3, worldAt(512, 576));
   say("[3] hold the bridge");
   GuiSpeechBubble* bubble = newest();
   run(1408);
   const Point2I size = bubble->getExtent();
   ASSERT_GT(size.x, GuiSpeechBubble::TailSize * 2 + 8);
   EXPECT_EQ(Point2I(512 - size.x / 2 + 48, 576 - size.y - 48), bubble->getPosition());
   EXPECT_EQ(Point2I(512, 576), bubble->getSpeakerPoint());
   EXPECT_TRUE(bubble->isVisible());
   EXPECT_FALSE(newestArrow()->isVisible());
   // Text and box centred; the tail on the lower edge.
   const GuiControl* box = bubble->getBox();
   EXPECT_EQ(size.x - 2 * GuiSpeechBubble::TailSize + 8, box->getExtent().x);
   EXPECT_EQ((size.x - box->getExtent().x) / 2, box->getPosition().x);
   EXPECT_EQ(size.y - GuiSpeechBubble::TailSize, bubble->getTail()->getPosition().y);
   const S32 tailX = 512 - (bubble->getPosition().x + GuiSpeechBubble::TailSize / 2 + 20);
   EXPECT_EQ(std::max(0, std::min(tailX, size.x - GuiSpeechBubble::TailSize)),
             bubble->getTail()->getPosition().x);
}

// Off screen or behind the camera: the bubble hidden, the arrow at the edge
// with the picture of the side towards the speaker.
TEST_F(SpeechBubbleTest, SpeakersOffScreenOrBehindShowAnArrowAtTheEdge)
{
   const Point2I bubbleSize(300, 200); // before the first layout
   const struct
   {
      S32 sx, sy;
      F32 depth;
      const char* image;
      Point2I arrowAt;
   } cases[] = {
       {2048, 384, 0.5f, "dialogue_hr", {1024 - 39, 384 - 200 - 48}},
       {-600, 384, 0.5f, "dialogue_hl", {0, 384 - 200 - 48}},
       {512, 2000, 0.5f, "dialogue_l", {512 - 150 + 48, 768 - 39}},
       {512, -100, 0.5f, "dialogue_u", {512 - 150 + 48, 0}},
       {2048, -100, 0.5f, "dialogue_ur", {1024 - 39, 0}},
       {-600, 2000, 0.5f, "dialogue_ll", {0, 768 - 39}},
       // Behind the camera: mirrored across, at the bottom edge.
       {512, 384, -0.5f, "dialogue_l", {1024 - (512 - 150) + 48, 768 - 39}},
       {1600, 384, -0.5f, "dialogue_ll", {0, 768 - 39}},
       {1100, 384, -0.5f, "dialogue_l", {1024 - 950 + 48, 768 - 39}},
       {-500, 384, -0.5f, "dialogue_lr", {1024 - 39, 768 - 39}},
   };
   for (const auto& c : cases)
   {
      Squad* squad = speaker(40, worldAt(c.sx, c.sy, c.depth));
      say("[40] over here");
      render();
      GuiSpeechBubble* bubble = newest();
      GuiBitmapCtrl* arrow = newestArrow();
      ASSERT_TRUE(bubble && arrow);
      ASSERT_EQ(bubbleSize, bubble->getExtent()) << c.image;
      EXPECT_FALSE(bubble->isVisible()) << c.image;
      EXPECT_TRUE(arrow->isVisible()) << c.image;
      EXPECT_STREQ((std::string("vexa/client/gui/images/") + c.image).c_str(),
                   arrow->getBitmapName());
      EXPECT_EQ(c.arrowAt, arrow->getPosition()) << c.image;
      EXPECT_EQ(Point2I(39, 39), arrow->getExtent());
      // Back on screen: the bubble shows and the arrow goes.
      squad->getCommander()->setPosition(worldAt(512, 500));
      render();
      EXPECT_TRUE(bubble->isVisible()) << c.image;
      EXPECT_FALSE(arrow->isVisible()) << c.image;
      // Gone: its bubble fades out once its delay has passed, and goes.
      squad->deleteObject();
      run(1408);
      ASSERT_TRUE(frame->getBubbles().empty()) << c.image;
   }
   // A speaker that projects immeasurably far off still gets its arrow.
   speaker(41, Point3F(1.0e30f, -1.0e30f, 0.5f));
   say("[41] far away");
   render();
   EXPECT_FALSE(newest()->isVisible());
   EXPECT_STREQ("vexa/client/gui/images/dialogue_lr", newestArrow()->getBitmapName());
   EXPECT_EQ(Point2I(1024 - 39, 768 - 39), newestArrow()->getPosition());
}

// A speaker deleted under his bubble: nothing is drawn for it, it fades out
// and goes. Without the battle view bubbles hide until it is back.
TEST_F(SpeechBubbleTest, BubblesHideWithoutTheirSpeakerOrTheBattleView)
{
   Squad* squad = speaker(9, worldAt(512, 600));
   say("[9] we hold");
   SimObjectPtr<GuiSpeechBubble> bubble = newest();
   run(1408);
   ASSERT_TRUE(bubble->isVisible());

   view->deleteObject();
   render();
   EXPECT_FALSE(bubble->isVisible());
   EXPECT_FALSE(newestArrow()->isVisible());
   view = new ViewProbe;
   ASSERT_TRUE(view->registerObject("PlayGui"));
   render();
   EXPECT_TRUE(bubble->isVisible());

   squad->deleteObject();
   window->device->clearLog();
   render();
   EXPECT_FALSE(bubble->isVisible());
   EXPECT_FALSE(newestArrow()->isVisible());
   EXPECT_FALSE(shadeDrawn());
   EXPECT_EQ(GuiSpeechBubble::FadingOut, bubble->getState());
   run(352);
   EXPECT_FALSE(bubble);
   EXPECT_EQ(0u, frame->size());
}

// A newer line fades the older bubble out; one told to before its delay
// passed goes without being shown. A click fades a bubble out.
TEST_F(SpeechBubbleTest, NewerLinesAndClicksEndBubblesEarly)
{
   speaker(1, worldAt(400, 600));
   speaker(2, worldAt(700, 600));
   say("[1] first");
   SimObjectPtr<GuiSpeechBubble> first = newest();
   run(320);
   say("[2] second");
   SimObjectPtr<GuiSpeechBubble> second = newest();
   EXPECT_EQ(GuiSpeechBubble::FadingOut, first->getState());
   window->device->clearLog();
   run(1024);
   EXPECT_FALSE(first) << "gone once its delay passed";
   ASSERT_TRUE(second);
   run(640);
   ASSERT_EQ(GuiSpeechBubble::Shown, second->getState());
   // In the margin round the box, which takes the clicks over it.
   canvasClickAt(second, Point2I(5, 5));
   EXPECT_EQ(GuiSpeechBubble::FadingOut, second->getState());
   run(352);
   EXPECT_FALSE(second);
}

// At most MaxBubbles live (the oldest go first, with their arrows); a line
// is read from at most MaxLineBytes and shows at most MaxTextBytes.
TEST_F(SpeechBubbleTest, BubbleCountAndTextLengthAreBounded)
{
   speaker(4, worldAt(512, 600));
   std::vector<SimObjectPtr<GuiSpeechBubble>> made;
   for (size_t i = 0; i < GuiSpeechBubbleFrame::MaxBubbles + 3; ++i)
   {
      say("[4] line " + std::to_string(i));
      made.emplace_back(newest());
   }
   EXPECT_EQ(GuiSpeechBubbleFrame::MaxBubbles, frame->getBubbles().size());
   EXPECT_EQ(2 * GuiSpeechBubbleFrame::MaxBubbles, size_t(frame->size()));
   for (size_t i = 0; i < made.size(); ++i)
      EXPECT_EQ(i >= 3, bool(made[i])) << i;

   std::string words;
   for (S32 i = 0; i < 5000; ++i)
      words += "w ";
   const Point3F at = frame->createBubble("[4]" + words);
   EXPECT_NE(Point3F(0, 0, 0), at);
   GuiSpeechBubble* bubble = newest();
   const std::string shown = textOf(bubble->getText());
   EXPECT_EQ("<just:center>" + words.substr(0, GuiSpeechBubbleFrame::MaxTextBytes), shown);
   EXPECT_NEAR(F32(GuiSpeechBubbleFrame::MaxTextBytes / 2 + 1) * 0.3f + 5.0f,
               bubble->getLifetime(), 1e-3f);
   // The speaker id is read only from the line's first bytes.
   EXPECT_EQ(Point3F(0, 0, 0), frame->createBubble(std::string(GuiSpeechBubbleFrame::MaxLineBytes, ' ') + "[4] late"));
}

// The frame covers the screen of the current video mode; removing it
// deletes every bubble and arrow.
TEST_F(SpeechBubbleTest, TheFrameCoversTheScreenAndTakesItsBubblesAlong)
{
   EXPECT_EQ(Point2I(0, 0), frame->getPosition());
   EXPECT_EQ(Point2I(1024, 768), frame->getExtent());
   speaker(4, worldAt(512, 600));
   say("[4] one");
   SimObjectPtr<GuiSpeechBubble> bubble = newest();
   SimObjectPtr<GuiBitmapCtrl> arrow = newestArrow();
   frame->deleteObject();
   EXPECT_FALSE(bubble);
   EXPECT_FALSE(arrow);
}
} // namespace
