// A precautions page and its panes: the page's grid, the player's
// precautions in their order and grid, the one cost rule, the points bar,
// the precaution and target information panes, server icon names, and the
// selection driving the frame's perform and skip buttons.
#include "precautionsTestSupport.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace precautionsTest
{
namespace
{
// A null control reads as "(none)" instead of being dereferenced, so a missing text control shows
// up as a failed comparison and stays distinct from a control whose text is empty.
std::string textOfMarkup(GuiMLTextCtrl* text)
{
   return text ? text->getText() : "(none)";
}

// Both a null control and a null bitmap name give "", because building a std::string from a null
// pointer is undefined. A test that expects "" therefore can't tell a missing control from one
// without a picture.
std::string bitmapOf(GuiBitmapCtrl* bitmap)
{
   return bitmap && bitmap->getBitmapName() ? bitmap->getBitmapName() : "";
}

std::string lowerCase(std::string text)
{
   // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
   // plain char can hold for bytes above 127.
   std::transform(text.begin(), text.end(), text.begin(),
                  [](unsigned char c) { return char(std::tolower(c)); });
   return text;
}
} // namespace

// Adds nothing to the fixture it derives from; it gives these tests a suite name of their own, so
// they can be selected with a PrecautionsPanes.* filter.
class PrecautionsPanes : public PrecautionsTest
{
};

TEST_F(PrecautionsPanes, APageOf800By400HasItsFourPanesInAGrid)
{
   showFrame();
   GuiPrecautionsTabFrame* page = showPage(Point2I(800, 400));
   GuiControl* panes[] = {page->getYourPrecautions(), page->getPrecautionsInfo(),
                          page->getEnemyTargets(), page->getTargetInfo()};
   // The grid keeps a gap of 8 at the edges and between panes. Across: 8 + 388 + 8 = 404, and 404
   // + 388 + 8 = 800. Down: 8 + 188 + 8 = 204, and 204 + 188 + 8 = 400.
   const Point2I positions[] = {{8, 8}, {8, 204}, {404, 8}, {404, 204}};
   for (int i = 0; i < 4; ++i)
   {
      // Fatal on purpose: the lines below dereference the pane, so the test must stop here if one
      // is missing.
      ASSERT_NE(nullptr, panes[i]) << i;
      EXPECT_EQ(positions[i], panes[i]->getPosition()) << i;
      EXPECT_EQ(Point2I(388, 188), panes[i]->getExtent()) << i;
   }
   GuiYourPrecautions* yours = page->getYourPrecautions();
   EXPECT_EQ(Point2I(382, 200), yours->getScroll()->getExtent());
   EXPECT_EQ(phrase("precautions_yourprecautions"), textOfMarkup(yours->getTitle()));
   EXPECT_EQ(phrase("precautions_enemytargets"), textOfMarkup(page->getEnemyTargets()->getTitle()));
}

TEST_F(PrecautionsPanes, YourPrecautionsSortTargetedThenGroupThenUntargetedInRowsOfNine)
{
   showFrame();
   GuiPrecautionsTabFrame* page = showPage();
   // Two targeted entries are included so that the test also covers ties: they must keep the order
   // in which they were added.
   const U8 order[] = {Precaution::Untargeted, Precaution::Targeted, Precaution::Group,
                       Precaution::Targeted};
   std::vector<Precaution*> added;
   for (U8 targeting : order)
   {
      added.push_back(army(10.0f, 0.0f, 0.0f, 0.0f, targeting));
      page->addPrecaution(added.back());
   }
   GuiYourPrecautions* yours = page->getYourPrecautions();
   yours->sortButtons();
   std::vector<Precaution*> sorted;
   for (GuiYourPrecautionsButton* button : yours->getButtons())
      sorted.push_back(button->getPrecaution());
   // Targeted entries come first (added[1] before added[3], as added), then the group one, then
   // the untargeted one, although the untargeted one was added first.
   EXPECT_EQ((std::vector<Precaution*>{added[1], added[3], added[2], added[0]}), sorted);
   EXPECT_EQ("vexa/client/gui/precautions/precaution_button_frame_brons",
             yours->getButtons()[0]->getFramePicture());
   EXPECT_EQ("vexa/client/gui/precautions/precaution_button_frame_gold",
             yours->getButtons()[3]->getFramePicture());
   GuiYourPrecautionsButton* first = yours->getButtons()[0];
   GuiControl* scroll = first->getParent();
   // The button is looked up again through getButtons() afterwards. Its neighbour at index 1 is
   // targeted too and still has the brons frame, so finding the default frame at index 0 also
   // shows that re-adding the control did not move it in the pane's order.
   scroll->removeObject(first); // asleep, then awake again: the default frame
   scroll->addObject(first);
   EXPECT_EQ(GuiPrecautionsButton::DefaultFrame, yours->getButtons()[0]->getFramePicture());
   EXPECT_EQ("vexa/data/icons/items/Army_icon", fieldOf(yours->getButtons()[0], "bitmap"));

   // Six more make ten buttons, one more than a row of nine holds, so the last one has to wrap.
   for (int i = 0; i < 6; ++i)
      page->addPrecaution(army(10.0f, 0.0f));
   std::vector<GuiYourPrecautionsButton*> buttons = yours->getButtons();
   ASSERT_EQ(10u, buttons.size());
   // Cells are 43 apart, starting at (7, 19). Index 8 is the ninth column: 7 + 8 * 43 = 351. Index
   // 9 wraps to the first column of the second row: 19 + 43 = 62. The content ends one cell below
   // that, 62 + 43 = 105, so its height follows the number of rows.
   EXPECT_EQ(Point2I(351, 19), buttons[8]->getPosition());
   EXPECT_EQ(Point2I(7, 62), buttons[9]->getPosition());
   EXPECT_EQ(105, yours->getContent()->getExtent().y);

   // Setting the state directly leaves two buttons pressed at once. The removal must take only the
   // first of them, index 2, and leave index 5 as the pressed button. The local vector is a copy,
   // so buttons[5] still names the same button after the pane's list has shrunk.
   buttons[2]->setPressed(true);
   buttons[5]->setPressed(true);
   yours->removePressedButton();
   EXPECT_EQ(9u, yours->getButtons().size());
   EXPECT_EQ(buttons[5], yours->getPressedButton());
}

// A kind of targeting the screen does not know still shows, after the others.
TEST_F(PrecautionsPanes, YourPrecautionsKeepAnUnknownTargetingLast)
{
   showFrame();
   GuiPrecautionsTabFrame* page = showPage();
   // 7 stands for a targeting value outside the kinds the sort knows. It is added first, so it can
   // only end up last if the sort moves it there.
   const U8 order[] = {7, Precaution::Untargeted, Precaution::Targeted};
   std::vector<Precaution*> added;
   for (U8 targeting : order)
   {
      added.push_back(army(10.0f, 0.0f, 0.0f, 0.0f, targeting));
      page->addPrecaution(added.back());
   }
   GuiYourPrecautions* yours = page->getYourPrecautions();
   yours->sortButtons();
   std::vector<Precaution*> sorted;
   for (GuiYourPrecautionsButton* button : yours->getButtons())
      sorted.push_back(button->getPrecaution());
   ASSERT_EQ((std::vector<Precaution*>{added[2], added[1], added[0]}), sorted);
   // The unknown entry must get a grid cell of its own; sharing one with the untargeted button
   // would hide one of the two.
   EXPECT_NE(yours->getButtons()[1]->getPosition(), yours->getButtons()[2]->getPosition());
}

TEST_F(PrecautionsPanes, OneCostRuleDecidesAffordabilityAndCheaperThan)
{
   showFrame();
   GuiPrecautionsTabFrame* page = showPage();
   struct CostCase
   {
      F32 cost;
      // When set, the cost is a percentage of maxPoints rather than a number of points: 10 with a
      // maximum of 20 costs 2.
      bool percent;
      U32 maxPoints;
      U32 expected;
   };
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   // A flat cost drops its fraction (12.9 gives 12), while a percentage does not: 25 % of 30 is
   // 7.5 and gives 8. A negative cost becomes 0. NaN and values too large for a U32 become the
   // largest U32, so they count as unaffordable rather than free; converting such a float directly
   // would be undefined.
   const CostCase cases[] = {
       {12.9f, false, 20, 12},
       {10.0f, true, 20, 2},
       {25.0f, true, 30, 8},
       {-3.0f, false, 20, 0},
       {nan, false, 20, std::numeric_limits<U32>::max()},
       {1e20f, false, 20, std::numeric_limits<U32>::max()},
   };
   for (const CostCase& c : cases)
   {
      ArmyPrecaution* precaution = army(10.0f, 0.0f);
      precaution->mCost = c.cost;
      precaution->mPercentCost = c.percent;
      EXPECT_EQ(c.expected, precautionCost(*precaution, c.maxPoints)) << c.cost << " " << c.percent;
   }

   ArmyPrecaution* precaution = army(10.0f, 0.0f);
   precaution->mCost = 12.9f;
   page->addPrecaution(precaution);
   GuiYourPrecautionsButton* button = page->getYourPrecautions()->getButtons()[0];
   // The arguments are the points available and the maximum. The cost of 12.9 counts as 12, so
   // exactly 12 points are enough to keep the button active.
   button->refresh(12, 20);
   EXPECT_TRUE(button->isActive());
   // Cheaper is strict, unlike affordable: a cost of 12 is not less than 12 but is less than 13.
   // noneCheaperThan gives the opposite answers for the same limits, as this is the pane's only
   // button.
   EXPECT_FALSE(button->costsLessThan(12, 20));
   EXPECT_TRUE(button->costsLessThan(13, 20));
   EXPECT_FALSE(page->getYourPrecautions()->noneCheaperThan(13, 20));
   EXPECT_TRUE(page->getYourPrecautions()->noneCheaperThan(12, 20));
   button->refresh(11, 20);
   EXPECT_FALSE(button->isActive());
   const std::string tooltip = button->getTooltip()->getText();
   // Compares just the end of the tooltip. 21 is the length of the markup "<spush><color:ea3f3f>",
   // so the substring starts where the warning should start; change the number together with the
   // markup.
   EXPECT_EQ(std::string("<spush><color:ea3f3f>") + phrase("precautions_tooltip_cantafford"),
             tooltip.substr(tooltip.size() - 21 - phrase("precautions_tooltip_cantafford").size()));
   // The tooltip shows the cost as it was set, 12.9, not the 12 used for the comparison.
   EXPECT_NE(std::string::npos, tooltip.find("12.9")) << tooltip;
}

TEST_F(PrecautionsPanes, PointsBarShowsPointsPreviewAndSpending)
{
   // The maximum comes first, then the current points: 12 of 20 fills the bar to 0.6.
   GuiPrecautionsPointsProgress* bar = showPointsBar(20, 12);
   EXPECT_EQ("12/20", textOfMarkup(bar->getText()));
   EXPECT_FLOAT_EQ(0.6f, bar->getPointsBar()->mValue);
   EXPECT_FLOAT_EQ(0.6f, bar->getPreviewBar()->mValue);
   // A preview moves only the preview bar: (12 - 5) / 20 = 0.35. The points bar stays at 0.6 until
   // the points are really spent.
   bar->previewCost(5);
   EXPECT_FLOAT_EQ(0.35f, bar->getPreviewBar()->mValue);
   EXPECT_FLOAT_EQ(0.6f, bar->getPointsBar()->mValue);
   bar->spendPoints(5);
   EXPECT_EQ("7/20", textOfMarkup(bar->getText()));
   EXPECT_FLOAT_EQ(0.35f, bar->getPointsBar()->mValue);
   // This preview would show (7 - 3) / 20 = 0.2. Clearing it must return to the current 7 points,
   // 0.35, not to the 12 points the bar started with.
   bar->previewCost(3);
   bar->clearPreview();
   EXPECT_FLOAT_EQ(0.35f, bar->getPreviewBar()->mValue);
   EXPECT_EQ(Point2I(45, 8), bar->getPointsBar()->getPosition());
   EXPECT_EQ(Point2I(260, 15), bar->getPointsBar()->getExtent());

   bar->setPoints(0, 7); // no maximum: empty bars, no division by zero
   EXPECT_EQ("7/0", textOfMarkup(bar->getText()));
   bar->previewCost(2);
   bar->spendPoints(1);
   // Compared exactly, since the value must be a plain 0; a NaN from dividing by the maximum would
   // fail here because NaN equals nothing. The text still counts down from 7 to 6.
   EXPECT_EQ(0.0f, bar->getPointsBar()->mValue);
   EXPECT_EQ(0.0f, bar->getPreviewBar()->mValue);
   EXPECT_EQ("6/0", textOfMarkup(bar->getText()));
}

TEST_F(PrecautionsPanes, PrecautionInformationShowsTargetingCostAndKnownEffects)
{
   startMatch();
   records::TestLookup lookup;
   records::ModifierRecord debuff;
   debuff.id = 42;
   debuff.name = "Rot";
   lookup.add(debuff);
   // Declared after the lookup it points to, so it is destroyed first and never outlives it.
   records::CurrentMatch current(&lookup);
   showFrame();
   GuiPrecautionsInfo* info = showPage()->getPrecautionsInfo();
   // Kill and disable, debuff 1 unknown, debuff 2 known.
   ArmyPrecaution* precaution = army(30.0f, 20.0f, 10.0f, 10.0f);
   precaution->mCost = 7.9f;
   info->show(precaution);
   EXPECT_FALSE(info->getEmptyText()->isVisible());
   // The fraction of 7.9 is dropped, in line with precautionCost for flat costs.
   EXPECT_EQ("7", textOfMarkup(info->getCostText()));
   EXPECT_EQ("vexa/client/gui/precautions/info_targeted", bitmapOf(info->getTargetingIcon()));
   EXPECT_EQ(phrase("precautions_army_targeted"), textOfMarkup(info->getTargetingText()));
   // Four effects are set but only three rows are expected. The debuff without a known record is
   // skipped and leaves no gap, so the known one moves up to row 2 and row 3 stays hidden.
   const std::string labels[] = {phrase("precautions_death"), phrase("precautions_disable"), "Rot"};
   for (U32 row = 0; row < 3; ++row)
   {
      EXPECT_TRUE(info->getRow(row)->isVisible()) << row;
      EXPECT_EQ(labels[row], textOfMarkup(info->getRow(row)->getLabelText())) << row;
   }
   EXPECT_FALSE(info->getRow(3)->isVisible());
   EXPECT_EQ(std::to_string(3) + ".", textOfMarkup(info->getRow(2)->getValueText()));
   // The expected tooltip is built from the same phrase and argument the pane should use, so the
   // check does not depend on the wording of the language data.
   LocalizedText harms(LanguageParser::getInstance(), "precautions_tooltip_harmsunits");
   harms.addArg("Rot");
   EXPECT_EQ(harms.format(), info->getRow(2)->getTooltipText());

   AbilityPrecaution* group = abilityPrecaution(0.0f, Precaution::Group);
   // Shown without clearing first: the rows filled by the army precaution must disappear, because
   // this one has no effects to list.
   info->show(group);
   EXPECT_EQ("vexa/client/gui/precautions/info_group", bitmapOf(info->getTargetingIcon()));
   EXPECT_EQ(phrase("precautions_army_group"), textOfMarkup(info->getTargetingText()));
   EXPECT_FALSE(info->getRow(0)->isVisible());

   info->clear();
   EXPECT_TRUE(info->getEmptyText()->isVisible());
   EXPECT_FALSE(info->getNameText()->isVisible());
}

TEST_F(PrecautionsPanes, TargetInformationShowsEffectSharesAndTheOverallChance)
{
   showFrame(0.0f, 0.0f);
   GuiTargetInfo* info = showPage()->getTargetInfo();
   UnitType* target = unit("Pikemen");
   // Power equal to the value: kill 0.5 and disable 0.5.
   info->show(target, TargetUnitType, army(50.0f, 50.0f, 0.0f, 0.0f, Precaution::Targeted, 20.0f),
              20);
   // The disable share counts only what the kill leaves over: 0.5 * (1 - 0.5) = 0.25. The shares
   // therefore add up to the overall chance, 0.5 + 0.25 = 0.75, instead of reaching 1.
   EXPECT_EQ("50 %", textOfMarkup(info->getRow(0)->getValueText()));
   EXPECT_EQ("25 %", textOfMarkup(info->getRow(1)->getValueText()));
   EXPECT_FALSE(info->getRow(2)->isVisible());
   EXPECT_EQ("75 %", textOfMarkup(info->getChanceText()));
   EXPECT_EQ("Pikemen", textOfMarkup(info->getNameText()));
   EXPECT_EQ("vexa/client/gui/combat/images/portrait_buttons/Pikemen_portrait",
             bitmapOf(info->getImage()));

   // No kill: the disable row takes row 0; everything at 1 reads 100 %.
   info->show(target, TargetUnitType, army(0.0f, 50.0f, 0.0f, 0.0f, Precaution::Targeted, 20.0f),
              20);
   EXPECT_EQ("50 %", textOfMarkup(info->getRow(0)->getValueText()));
   EXPECT_FALSE(info->getRow(1)->isVisible());
   info->show(target, TargetUnitType,
              army(100.0f, 100.0f, 100.0f, 100.0f, Precaution::Targeted, 20.0f), 20);
   EXPECT_EQ("100 %", textOfMarkup(info->getChanceText()));
   // A certain kill leaves nothing for the disable, (1 - 1) * 1 = 0, so its row reads 0 % although
   // its own chance is 1.
   EXPECT_EQ("0 %", textOfMarkup(info->getRow(1)->getValueText()));

   // Not an army precaution: name and portrait, no rows, the chance kept.
   info->show(unit("Ghosts"), TargetUnitType, abilityPrecaution(80.0f), 20);
   EXPECT_EQ("Ghosts", textOfMarkup(info->getNameText()));
   EXPECT_FALSE(info->getRow(0)->isVisible());
   // The 100 % comes from the previous show call, so this check depends on the order of the steps
   // above.
   EXPECT_EQ("100 %", textOfMarkup(info->getChanceText()));

   // A target without value: every chance 0, no NaN anywhere.
   info->show(abilityRecord("Blink", 0), TargetAbility, abilityPrecaution(80.0f), 0);
   EXPECT_EQ("0 %", textOfMarkup(info->getRow(0)->getValueText()));
   EXPECT_EQ("0 %", textOfMarkup(info->getChanceText()));
}

TEST_F(PrecautionsPanes, ServerIconNamesOutsideTheirFolderShowNothing)
{
   showFrame();
   GuiPrecautionsTabFrame* page = showPage();
   // The refused names cover a forward slash, a backslash and a bare "..", which has no separator;
   // a check for slashes alone would let the last one through.
   const std::pair<const char*, bool> names[] = {{"Wolf", true},
                                                 {"../../system/prefs", false},
                                                 {"a/b", false},
                                                 {"c:\\x", false},
                                                 {"..", false}};
   for (const auto& [name, shown] : names)
   {
      UnitType* target = unit("U");
      target->setUnitIcon(name);
      page->addTarget(target, TargetUnitType, 1);
      ArmyPrecaution* precaution = army(10.0f, 0.0f);
      precaution->mIcon = name;
      page->addPrecaution(precaution);
      // Each pass adds one target and one precaution to the same page, so the last entry of each
      // list is the one made for this name.
      GuiEnemyTargetsButton* button = page->getEnemyTargets()->getTargets().back()->getButton();
      GuiYourPrecautionsButton* own = page->getYourPrecautions()->getButtons().back();
      // Compared in lower case: a name keeps the first spelling the string
      // table met, which may be another test's ("wolf").
      EXPECT_EQ(lowerCase(shown ? std::string("vexa/client/gui/combat/images/portrait_buttons/") + name : ""),
                lowerCase(fieldOf(button, "bitmap")))
          << name;
      EXPECT_EQ(lowerCase(shown ? std::string("vexa/data/icons/items/") + name : ""),
                lowerCase(fieldOf(own, "bitmap")))
          << name;
   }
}

TEST_F(PrecautionsPanes, SelectionDrivesThePreviewTargetsAndTheFramesButtons)
{
   showFrame(0.0f, 0.0f);
   GuiPrecautionsPointsProgress* bar = showPointsBar(20, 10);
   GuiPrecautionsTabFrame* page = showPage();
   page->addTarget(unit("Pikemen"), TargetUnitType, 20);
   page->addTarget(unit("Archers"), TargetUnitType, 20);
   ArmyPrecaution* precaution = army(50.0f, 0.0f, 0.0f, 0.0f, Precaution::Targeted, 20.0f);
   precaution->mCost = 6.0f;
   page->addPrecaution(precaution);
   // With 10 of 20 points the cost of 6 is affordable, so this makes the button active before it
   // is clicked.
   page->getYourPrecautions()->refreshButtons(10, 20);
   GuiYourPrecautionsButton* own = page->getYourPrecautions()->getButtons()[0];

   click(own);
   // The preview shows what would be left: (10 - 6) / 20 = 0.2. Perform stays off because a
   // targeted precaution still needs a target, while skip needs no selection.
   EXPECT_FLOAT_EQ(0.2f, bar->getPreviewBar()->mValue);
   EXPECT_FALSE(frame->perform->isActive());
   EXPECT_TRUE(frame->skip->isActive());
   // These pointers are used after several more clicks, so the test relies on a selection change
   // updating the target buttons in place and not rebuilding them.
   std::vector<GuiEnemyTargetsButtonContainer*> targets = page->getEnemyTargets()->getTargets();
   click(targets[1]->getButton());
   EXPECT_TRUE(frame->perform->isActive());
   click(targets[1]->getButton()); // released again
   EXPECT_FALSE(frame->perform->isActive());
   EXPECT_TRUE(page->getTargetInfo()->getEmptyText()->isVisible());

   click(own); // the precaution released
   EXPECT_EQ(nullptr, page->getPressedPrecautionButton());
   // Releasing the precaution also withdraws its preview: all 10 of 20 points, 0.5.
   EXPECT_FLOAT_EQ(0.5f, bar->getPreviewBar()->mValue);
   EXPECT_FALSE(targets[0]->getButton()->isActive());
   EXPECT_FALSE(frame->perform->isActive());

   // An untargeted precaution presses every target; off turn nothing activates.
   precaution->mTargeting = Precaution::Untargeted;
   // The targeting was changed while the button was released, so this press is the first to act on
   // it. No target is clicked; both become pressed through the precaution alone, which is enough
   // to enable perform.
   click(own);
   EXPECT_TRUE(targets[0]->getButton()->isPressed() && targets[1]->getButton()->isPressed());
   EXPECT_TRUE(frame->perform->isActive());
   click(own);
   // The turn ends while nothing is selected, so the next click repeats the press that enabled
   // perform above; only the turn differs. Skip goes off as well.
   frame->yourTurn = false;
   click(own);
   EXPECT_FALSE(frame->perform->isActive());
   EXPECT_FALSE(frame->skip->isActive());
}
} // namespace precautionsTest

namespace precautionsTest
{
namespace
{
// The pictures drawn by a control's render (textured draws only), by the
// file names they came from.
std::vector<std::string> drawnPictures(ScreenWindow& window, GuiControl* control)
{
   // The log is emptied first so that it holds only the draws of this one render, not those of
   // earlier frames or calls.
   window.device->clearLog();
   control->onRender(Point2I(0, 0), RectI(0, 0, 1024, 768));
   std::vector<std::string> pictures;
   for (const GFXRecord& draw : window.device->recordsOf(GFXRecord::Draw))
      if (draw.d == GFXVertexPCT::FormatCode && !draw.textureName.empty())
         pictures.push_back(draw.textureName);
   return pictures;
}

// Matches part of the name, so callers can leave out the folder and the extension.
bool drew(const std::vector<std::string>& pictures, const char* name)
{
   for (const std::string& picture : pictures)
      if (picture.find(name) != std::string::npos)
         return true;
   return false;
}
} // namespace

TEST_F(PrecautionsPanes, TextImageDrawsShadeAndFrameUntilItSleeps)
{
   // Copies one fixture image to both picture names, so that the control has files to load and the
   // two draws can still be told apart by name. The rescan has to follow the copies and come
   // before the control is shown, or the new files would not be found.
   for (const char* picture :
        {GuiPrecautionsTextImage::ShadePicture, GuiPrecautionsTextImage::FramePicture})
      ScreenDataRoot::copy(THAUM_FIXTURES "/gui/border.png", std::string(picture) + ".png");
   ScreenDataRoot::rescan();
   auto* image = show(new GuiPrecautionsTextImage, Point2I(40, 40));
   std::vector<std::string> pictures = drawnPictures(*window, image);
   EXPECT_TRUE(drew(pictures, "squad_portrait_shade"));
   EXPECT_TRUE(drew(pictures, "precaution_button_frame_default"));

   // Hiding the frame must leave the shade alone; the two are switched separately.
   image->setShowFrame(false);
   pictures = drawnPictures(*window, image);
   EXPECT_TRUE(drew(pictures, "squad_portrait_shade"));
   EXPECT_FALSE(drew(pictures, "precaution_button_frame_default"));

   // The frame is turned on again so that both pictures are present before the control sleeps;
   // otherwise its absence afterwards would prove nothing.
   image->setShowFrame(true);
   EXPECT_TRUE(image->hasShade() && image->hasFrame());
   Canvas->removeObject(image); // asleep and awake again: neither comes back
   Canvas->addObject(image);
   EXPECT_FALSE(image->hasShade());
   EXPECT_FALSE(image->hasFrame());
   EXPECT_FALSE(drew(drawnPictures(*window, image), "squad_portrait_shade"));
}

TEST_F(PrecautionsPanes, ResultRowTooltipFollowsTheEffectKind)
{
   auto* row = show(new GuiPrecautionsResultObject, Point2I(140, 22));
   // An empty label is still a valid argument: the tooltip becomes the harms phrase with nothing
   // filled in, and both the row and its icon carry it.
   row->setResult("", "vexa/client/gui/precautions/info_debuff", EffectDebuff);
   LocalizedText harms(LanguageParser::getInstance(), "precautions_tooltip_harmsunits");
   harms.addArg("");
   EXPECT_EQ(harms.format(), row->getTooltipText());
   EXPECT_EQ("vexa/client/gui/precautions/info_debuff", bitmapOf(row->getIcon()));
   ASSERT_NE(nullptr, row->getIcon()->getTooltip());
   EXPECT_EQ(harms.format(), row->getIcon()->getTooltip()->getText());

   // Effect kind 0 replaces the label and the picture but has no tooltip of its own, so the text
   // from the debuff call stays on the icon.
   row->setResult("Kill", "vexa/client/gui/precautions/info_kill", 0);
   EXPECT_EQ("Kill", textOfMarkup(row->getLabelText()));
   EXPECT_EQ("vexa/client/gui/precautions/info_kill", bitmapOf(row->getIcon()));
   EXPECT_EQ(harms.format(), row->getIcon()->getTooltip()->getText()); // kept

   row->setResult("Kill", "vexa/client/gui/precautions/info_kill", EffectKill);
   EXPECT_EQ(phrase("precautions_tooltip_killsunits"), row->getIcon()->getTooltip()->getText());
}

// Unlike the other information test, this one never calls startMatch. show then leaves the pane as
// it was: placeholder visible, name empty and cost hidden.
TEST_F(PrecautionsPanes, PrecautionInformationWithoutAMatchKeepsItsContent)
{
   showFrame();
   GuiPrecautionsInfo* info = showPage()->getPrecautionsInfo();
   info->show(army(10.0f, 0.0f));
   EXPECT_TRUE(info->getEmptyText()->isVisible());
   EXPECT_EQ("", textOfMarkup(info->getNameText()));
   EXPECT_FALSE(info->getCostText()->isVisible());
}
} // namespace precautionsTest

namespace precautionsTest
{
TEST_F(PrecautionsPanes, ScriptsMakeEveryPaneClassWithoutAnOwner)
{
   for (const char* name :
        {"GuiPrecautionsButton", "GuiYourPrecautionsButton", "GuiPrecautionsContainer",
         "GuiYourPrecautions", "GuiEnemyTargets", "GuiEnemyTargetsButtonContainer",
         "GuiPrecautionsTextImage", "GuiPrecautionsResultObject", "GuiPrecautionsInfo",
         "GuiTargetInfo", "GuiPrecautionsPointsProgress", "GuiPrecautionsTabFrame"})
   {
      // Adding the object to the canvas wakes it, so each class must cope with both construction
      // and waking without a page or frame around it. The global variable carries the object over
      // to the next script call.
      evalScript(std::string("$PaneMade = new ") + name +
                 "() { extent = \"388 188\"; }; Canvas.add($PaneMade);");
      // The class name is saved before the delete, since the object can't be asked afterwards.
      // Deleting it in each pass keeps the canvas from filling up with panes.
      const std::string made =
          evalScript("$PaneClass = $PaneMade.getClassName(); $PaneMade.delete();"
                     "return $PaneClass;");
      EXPECT_EQ(name, made);
   }
}
} // namespace precautionsTest
