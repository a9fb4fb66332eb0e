/*
 * Builds the lobby's top bar from child controls, draws its background and right-aligns its two
 * figures. onAdd creates the buttons, then the figures with their starting values from
 * ServerCoupling; onWake loads the background pictures and runs layout, and onSleep lets the
 * pictures go. Later values arrive through setBonus and setRatingText, which write into the texts
 * made by onAdd. The children are held by SimObjectPtr, which turns null when its object is
 * deleted, so code that uses a child tests it first.
 */
#include "stormgild/gui/lobby/frame/guiTopPanel.h"

#include "gfx/font/gFont.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/lobby/frame/guiLobbyHelp.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiTopPanel);

namespace
{
const char* const kImages = "vexa/client/gui/lobby/images/";
const Point2I kSmallButton(40, 40);
const Point2I kBrowserButton(46, 46);
const Point2I kBrowserAt(175, 12);
constexpr S32 kButtonRow = 9;
constexpr S32 kRatingTop = 4;
constexpr S32 kBonusTop = 20;
// From the right edge: away, log-off, options, help.
constexpr S32 kAfkFromRight = 170;
constexpr S32 kLogoffFromRight = 43;
constexpr S32 kOptionsFromRight = 83;
constexpr S32 kHelpFromRight = 210;
// The figures' hover areas, and the characters of a figure measured.
const RectI kRatingArea(245, 4, 83, 12);
// The tops of the two areas, 4 and 20, equal kRatingTop and kBonusTop. layout does not move the
// areas, so shifting a figure's row means changing both places.
const RectI kBonusArea(245, 20, 83, 12);
constexpr size_t kMeasuredChars = 64;

std::string image(const char* name)
{
   return std::string(kImages) + name;
}

std::string bonusOf(const std::string& count)
{
   // Only joins text: "7" becomes "7/25", and a count above 25 is neither capped nor refused.
   return count + "/25";
}

std::string figureTooltip(const char* key, const std::string& figure)
{
   LocalizedText text(LanguageParser::getInstance(), key);
   text.addArg(figure);
   return text.format();
}

void setMarkupText(GuiMLTextCtrl* control, const std::string& text)
{
   // A null control is skipped, so the figures can be set before they are built or after they are
   // gone.
   if (control)
      control->setText(text.c_str(), U32(text.size()));
}

void placeAt(GuiControl* control, S32 x, S32 y)
{
   if (control)
      control->setPosition(Point2I(x, y));
}

// A picture button of the panel with its state pictures and tooltip.
template <class Button>
Button* newPanelButton(const char* picture, const std::string& tooltip, const Point2I& extent)
{
   // The button comes back unregistered and without a position: the caller hands it to
   // buildScreenChild, and layout places it. An empty tooltip leaves the button's tooltip unset,
   // as for the away button.
   auto* button = new Button;
   button->setBitmap(image(picture).c_str());
   button->setExtent(extent);
   if (!tooltip.empty())
      button->setTooltip(tooltip);
   return button;
}
} // namespace

GuiTopPanel::GuiTopPanel() = default;
GuiTopPanel::~GuiTopPanel() = default;

// --- building ------------------------------------------------------------------------------------

bool GuiTopPanel::onAdd()
{
   // Registering a child may run script code that deletes this panel. The self pointer turns null
   // then, and the later steps test it before they touch the panel's members.
   SimObjectPtr<GuiTopPanel> self = this;
   if (!Parent::onAdd())
      return false;
   if (self)
      buildButtons();
   if (self)
      buildFigures();
   return true;
}

void GuiTopPanel::buildButtons()
{
   SimObjectPtr<GuiTopPanel> self = this;
   mAfkButton = buildScreenChild(this, newPanelButton<GuiAFKButton>("afk_button", "", kSmallButton),
                                 nullptr, {{"Pressable", "true"}});
   if (self)
      mLogoffButton = buildScreenChild(
          this,
          newPanelButton<GuiLogoffButton>(
              "logoff_button", twoPartTooltip("lobby_tooltip_logoff_h", "lobby_tooltip_logoff"),
              kSmallButton),
          nullptr);
   if (self)
      mOptionsButton = buildScreenChild(
          this,
          newPanelButton<GuiOptionsButton>("options_button",
                                           screenPhrase("lobby_tooltip_options"), kSmallButton),
          nullptr);
   if (!self)
      return;
   auto* browser = newPanelButton<GuiLobbyOpenBrowserButton>(
       "browser_button", twoPartTooltip("lobby_tooltip_pm_h", "lobby_tooltip_pm"), kBrowserButton);
   // This button keeps a fixed place from the left edge, so it can be positioned before it is
   // added; the other buttons wait for layout, which knows the screen width.
   browser->setPosition(kBrowserAt);
   mBrowserButton = buildScreenChild(this, browser, "GUI_L_OpenBrowserButton");
   if (!self)
      return;
   auto* help = new GuiCallbackLightweightButton(this, &GuiTopPanel::onHelpButton);
   help->setExtent(kSmallButton);
   help->setTooltip(screenPhrase("lobby_tooltip_help"));
   mHelpButton = buildScreenChild(this, help, "GUI_L_HelpButton", {{"pressable", "true"}});
   // The images are set on the pointer read back from the member, which is null if the button did
   // not survive being added.
   if (GuiCallbackLightweightButton* added = mHelpButton)
      added->setImages(image("armyhq/help"), "", "", "", "", "");
}

void GuiTopPanel::buildFigures()
{
   SimObjectPtr<GuiTopPanel> self = this;
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::getInstance();
   // Each string feeds both the visible text and its tooltip, so the two agree when the panel is
   // built.
   const std::string bonus = bonusOf(std::to_string(coupling->getBonusCount()));
   const std::string rating = std::to_string(coupling->getRating());
   const ScreenFields textProfile = {{"profile", "gui_profile_small_ml_text"}};

   auto* bonusText = new GuiMLTextCtrl;
   setMarkupText(bonusText, bonus);
   mBonusText = buildScreenChild(this, bonusText, nullptr, textProfile);
   if (!self)
      return;
   auto* ratingText = new GuiMLTextCtrl;
   ratingText->setExtent(Point2I(146, 16));
   setMarkupText(ratingText, rating);
   mRatingText = buildScreenChild(this, ratingText, nullptr, textProfile);
   if (!self)
      return;
   // Both texts exist by now and have their profile, whose font is needed for measuring, so one
   // call places the pair.
   placeRatingText();

   auto* ratingArea = new GuiCtrlWithTooltip;
   ratingArea->resize(kRatingArea.point, kRatingArea.extent);
   ratingArea->setTooltip(figureTooltip("lobby_tooltip_pvprating", rating));
   mRatingTooltip = buildScreenChild(this, ratingArea, nullptr);
   if (!self)
      return;
   auto* bonusArea = new GuiCtrlWithTooltip;
   bonusArea->resize(kBonusArea.point, kBonusArea.extent);
   bonusArea->setTooltip(figureTooltip("lobby_tooltip_bonus", bonus));
   mBonusTooltip = buildScreenChild(this, bonusArea, nullptr);
}

// --- the figures and the layout ------------------------------------------------------------------

void GuiTopPanel::setBonus(const std::string& text)
{
   const std::string bonus = bonusOf(text);
   setMarkupText(mBonusText, bonus);
   if (GuiCtrlWithTooltip* area = mBonusTooltip)
      area->setTooltip(figureTooltip("lobby_tooltip_bonus", bonus));
}

void GuiTopPanel::setRatingText(const std::string& text)
{
   // A new rating can be wider or narrower than the old one, so its left edge is worked out again
   // after the text is set.
   setMarkupText(mRatingText, text);
   placeRatingText();
}

S32 GuiTopPanel::textWidth(GuiMLTextCtrl* text)
{
   GuiControlProfile* profile = text->getControlProfile();
   GFont* font = profile ? profile->mFont.getObject() : nullptr;
   const char* markup = text->getText();
   // Without a font or a text the width counts as 0, and the figure then starts at FiguresRight
   // instead of ending there, until a later placement finds a font.
   if (!font || !markup)
      return 0;
   // The string is measured as stored, so markup tags in it would count as if they were visible. A
   // text shorter than kMeasuredChars is measured whole.
   return S32(font->getStrWidth(std::string(markup).substr(0, kMeasuredChars).c_str()));
}

void GuiTopPanel::placeRatingText()
{
   // The x of a text is its left edge: a rating 30 pixels wide goes to 381 - 30 = 351.
   if (GuiMLTextCtrl* rating = mRatingText)
      placeAt(rating, FiguresRight - textWidth(rating), kRatingTop);
   if (GuiMLTextCtrl* bonus = mBonusText)
      placeAt(bonus, FiguresRight - textWidth(bonus), kBonusTop);
}

void GuiTopPanel::layout()
{
   const S32 width = currentScreenSize().x;
   // The offsets run from the screen's right edge to a button's left edge. At width 1024, help
   // stands at 814, away at 854, options at 941 and log-off at 981; with buttons 40 wide, help
   // touches away, options touches log-off, and 3 pixels stay free at the edge.
   placeAt(mAfkButton, width - kAfkFromRight, kButtonRow);
   placeAt(mLogoffButton, width - kLogoffFromRight, kButtonRow);
   placeAt(mOptionsButton, width - kOptionsFromRight, kButtonRow);
   placeAt(mHelpButton, width - kHelpFromRight, kButtonRow);
   placeAt(mBrowserButton, kBrowserAt.x, kBrowserAt.y);
   placeRatingText();
}

void GuiTopPanel::onHelpButton()
{
   // Without a registered lobby screen the click does nothing.
   if (auto* lobby = GameServer::findScreen<HelpWindowHost>("GUI_Lobby"))
      lobby->toggleHelp();
}

// --- waking and drawing --------------------------------------------------------------------------

bool GuiTopPanel::onWake()
{
   SimObjectPtr<GuiTopPanel> self = this;
   // The base class may run code that deletes the panel, so self is tested before the textures are
   // touched.
   if (!Parent::onWake() || !self)
      return false;
   setActive(true);
   const std::pair<GFXTexHandle*, const char*> images[] = {
       {&mMiddleImage, "top_background_middle"},
       {&mLeftImage, "top_background_left"},
       {&mRightImage, "top_background_right"}};
   // Only empty handles are loaded, so a picture still held is not read again.
   for (const auto& [texture, name] : images)
      if (!*texture)
         texture->setFromFile(image(name).c_str(), &GFXDefaultGUIProfile);
   invalidate();
   layout();
   return true;
}

void GuiTopPanel::onSleep()
{
   // Emptying the handles releases the pictures and also makes the next onWake load them again.
   mMiddleImage = nullptr;
   mLeftImage = nullptr;
   mRightImage = nullptr;
   Parent::onSleep();
}

// The middle picture repeats from the screen's left edge to its right one;
// the end pictures lie over it.
void GuiTopPanel::onRender(Point2I offset, const RectI& updateRect)
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   const S32 width = currentScreenSize().x;
   const ColorI white(255, 255, 255, 255);
   if (GFXTextureObject* middle = mMiddleImage)
   {
      // A picture of width 0 would keep x at 0 for good, hence the test of step. With a step of
      // 256 and a screen width of 1024 the picture is drawn at 0, 256, 512 and 768; the last copy
      // may run past the edge.
      const S32 step = getBitmapExtent(middle).x;
      for (S32 x = 0; step > 0 && x < width; x += step)
      {
         // The modulation colour is state of the device that tints drawn bitmaps, so it is set to
         // white before each picture to show the picture's own colours.
         device->mBitmapModulation = white;
         device->drawBitmapAt(middle, Point2I(x, 0));
      }
   }
   if (GFXTextureObject* left = mLeftImage)
   {
      device->mBitmapModulation = white;
      device->drawBitmapAt(left, offset);
   }
   if (GFXTextureObject* right = mRightImage)
   {
      device->mBitmapModulation = white;
      // The right picture ends at the screen's edge: with width 1024, offset 0 and a picture 200
      // wide it starts at 824.
      device->drawBitmapAt(right, Point2I(width + offset.x - getBitmapExtent(right).x, offset.y));
   }
   // The children come last so that buttons and figures lie over the background.
   drawChildren(offset, updateRect);
}

// --- taking apart --------------------------------------------------------------------------------

void GuiTopPanel::onRemove()
{
   // The tooltips are cleared while the buttons still exist; the deletions follow below.
   if (GuiAFKButton* afk = mAfkButton)
      afk->clearTooltip();
   if (GuiLogoffButton* logoff = mLogoffButton)
      logoff->clearTooltip();
   if (GuiOptionsButton* options = mOptionsButton)
      options->clearTooltip();
   deleteScreenChild(mAfkButton);
   deleteScreenChild(mLogoffButton);
   deleteScreenChild(mOptionsButton);
   deleteScreenChild(mRatingText);
   deleteScreenChild(mBonusText);
   deleteScreenChild(mRatingTooltip);
   deleteScreenChild(mBonusTooltip);
   mMiddleImage = nullptr;
   mLeftImage = nullptr;
   mRightImage = nullptr;
   Parent::onRemove();
}
} // namespace Thaumarchs
