/*
 * Turns a credits file into a tall strip of stacked controls and moves that strip upwards on a
 * timer. The content has to be registered before items are added, because its onAdd creates the
 * strip they go into. The frame lays the items out once after loading and then takes the content
 * as its child. Pressing OK stops the timer and posts a delayed delete; removing the frame removes
 * the content, whose own removal switches the music back.
 */
#include "stormgild/gui/frontend/guiFrameCredits.h"

#include "console/sim.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/core/guiControlProfile.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gui/frontend/frontEndInternal.h"
#include "stormgild/gui/frontend/guiTermsOfUse.h"
#include "stormgild/gui/kit/kitDraw.h"
#include "stormgild/gui/objectDeleteEvent.h"
#include "stormgild/utility/languageParser.h"
#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

#include <cstdlib>

namespace Thaumarchs
{
using namespace FrontEnd;

namespace
{
constexpr const char* CreditsPrefix = "vexa/client/ui/mainMenu/credits_";
constexpr const char* FallbackLanguage = "en";

// Without a sound manager this does nothing. The running sounds are faded out before the new track
// is started, so that fadeOutAll does not catch the new track too.
void switchMusic(const char* profile)
{
   if (auto sounds = SoundManager::getInstance())
   {
      sounds->fadeOutAll(2000);
      sounds->fadeIn(profile, 2000, false);
   }
}

// The language code goes in unchanged: "en" gives "vexa/client/ui/mainMenu/credits_en.xml".
std::string creditsPath(const std::string& language)
{
   return CreditsPrefix + language + ".xml";
}
} // namespace

// --- the content ---------------------------------------------------------------------------

bool GuiCreditsContent::onAdd()
{
   SimObjectPtr<GuiControl> alive = this; // its scripts may delete it
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   mStrip = adoptChild(this, new GuiControl);
   if (!alive)
      return true;
   CallbackTimer::attachToOwner(new CallbackTimer(this), mTimer);
   mTimer->setTickCallback(&GuiCreditsContent::scrollTick);
   mTimer->setTicking(true);
   switchMusic("city_music");
   return true;
}

void GuiCreditsContent::onRemove()
{
   mTimer.reset();
   // Items are deleted before the strip that holds them. An item that is already gone reads as
   // null here and is skipped.
   for (SimObjectPtr<GuiControl>& item : mItems)
      if (GuiControl* held = item)
         held->deleteObject();
   if (GuiControl* strip = mStrip)
      strip->deleteObject();
   switchMusic("theme_music");
   mItems.clear();
   Parent::onRemove();
}

void GuiCreditsContent::stopScrolling()
{
   if (mTimer)
      mTimer->setTicking(false);
}

// Takes ownership of an item that is not registered yet. Without a strip the item is deleted at
// once, so callers must not touch it after this call. It is listed for the layout only if
// adoptChild returns it.
void GuiCreditsContent::addItem(GuiControl* item)
{
   GuiControl* strip = mStrip;
   if (!strip)
   {
      delete item;
      return;
   }
   if (GuiControl* added = adoptChild(strip, item))
      mItems.emplace_back(added);
}

void GuiCreditsContent::addSpace(S32 height)
{
   auto* space = new GuiControl;
   space->setStaticField("profile", "gui_profile_default");
   // A zero minimum lets a space be lower than the control's default minimum extent. Negative
   // heights are raised to 0, and text that atoi cannot read also arrives as 0.
   space->setStaticField("minExtent", "0 0");
   space->setExtent(Point2I(getExtent().x, std::max(height, 0)));
   addItem(space);
}

void GuiCreditsContent::addImage(const std::string& path)
{
   auto* image = new GuiBitmapCtrl;
   image->setStaticField("profile", "gui_profile_default");
   image->setBitmap(path.c_str(), false);
   // Size and centring need a loaded texture: a picture 300 wide in a content 800 wide goes to x
   // 400 - 150 = 250. With no texture the control is still added, at its default size.
   if (GFXTextureObject* texture = image->getTexture())
   {
      const Point2I size = getBitmapExtent(texture);
      image->setExtent(size);
      image->setPosition(Point2I(getExtent().x / 2 - size.x / 2, 0));
   }
   addItem(image);
}

void GuiCreditsContent::addLabel(const char* profile, S32 height, const std::string& text)
{
   GuiMLTextCtrl* label = newMarkup(profile, text);
   label->setExtent(Point2I(getExtent().x, height));
   addItem(label);
}

void GuiCreditsContent::addText(const std::string& text)
{
   addLabel("gui_profile_small_ml_text", 16, "<just:center>" + text);
}

void GuiCreditsContent::addHeadline(const std::string& text)
{
   // The space is an item of its own, so one headline adds two entries to mItems.
   addSpace(32);
   addLabel("gui_profile_medium_ml_text", 24, "<just:center>" + text);
}

void GuiCreditsContent::addSection(const std::string& text)
{
   addLabel("gui_profile_large_ml_text", 32, "<just:center><color:efd783>" + text);
}

// Stacks the items from the top of the strip and gives the strip their total height, which
// scrollTick needs to know when everything has left the screen. With heights as first set, a
// section, a headline and a text start at y 0, 64 and 88, and the strip becomes 104 high. Items
// that were deleted take no room.
void GuiCreditsContent::layoutItems()
{
   S32 y = 0;
   const S32 width = getExtent().x;
   for (SimObjectPtr<GuiControl>& held : mItems)
   {
      GuiControl* item = held;
      if (!item)
         continue;
      if (dynamic_cast<GuiMLTextCtrl*>(item))
      {
         // Labels span the full width and centre their text by markup, while other items keep the
         // x that addImage gave them. The width is set before the height is read below, so a
         // height changed by the new width still counts.
         item->setPosition(Point2I(0, y));
         item->setWidth(width);
      }
      else
         item->setPosition(Point2I(item->getPosition().x, y));
      y += item->getExtent().y;
   }
   if (GuiControl* strip = mStrip)
   {
      strip->setExtent(Point2I(width, y));
      strip->setPosition(Point2I(0, y));
   }
}

void GuiCreditsContent::scrollTick()
{
   GuiControl* strip = mStrip;
   if (!strip)
      return;
   mElapsed += 0.032f;
   const S32 height = getExtent().y;
   // The position is worked out from the total time instead of being moved by a step, because a
   // tick is worth 1.28 pixels and the fraction would be lost each time: the first ticks give 1,
   // 2, 3 and 5 pixels. In a content 600 high, a strip of 104 starts again from the bottom once it
   // has moved 705 pixels, after about 17.6 seconds.
   strip->setPosition(Point2I(0, height - S32(mElapsed * F32(mScrollSpeed))));
   if (strip->getPosition().y + strip->getExtent().y < 0)
   {
      strip->setPosition(Point2I(0, height));
      mElapsed = 0.0f;
   }
}

GuiCreditsContent* loadCredits(const std::string& path)
{
   std::shared_ptr<TiXmlDocument> document = loadXmlDocument(path);
   TiXmlElement* root = document ? document->RootElement() : nullptr;
   if (!root || std::string(root->Value()) != "credits")
      return nullptr;
   auto* content = new GuiCreditsContent;
   content->setStaticField("profile", "gui_profile_default");
   content->setExtent(currentScreenSize());
   // Registering runs onAdd, which makes the strip; items added earlier would be deleted by
   // addItem. The loop below also tests held, as scripts run by a new item may delete the content.
   SimObjectPtr<GuiCreditsContent> held = registerOrDelete(content);
   if (!held)
      return nullptr;
   for (TiXmlElement* element = root->FirstChildElement(); element && held;
        element = element->NextSiblingElement())
   {
      TiXmlNode* first = element->FirstChild();
      if (!first || !first->ToText())
         continue;
      const std::string name = element->Value();
      const std::string value = first->Value();
      if (name == "section")
         content->addSection(value);
      else if (name == "headline")
         content->addHeadline(value);
      else if (name == "text")
         content->addText(value);
      else if (name == "img")
         content->addImage(value);
      else if (name == "space")
         content->addSpace(std::atoi(value.c_str()));
   }
   return held;
}

// --- the frame -------------------------------------------------------------------------------

bool GuiFrameCredits::onAdd()
{
   SimObjectPtr<GuiFrameCredits> alive = this; // its scripts may delete it
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   mBackground.setFromFile("vexa/client/gui/main_menu/title_screen/credits_background",
                           &GFXDefaultGUIProfile);
   GuiCreditsContent* content =
       loadCredits(creditsPath(LanguageParser::getInstance()->getLanguage()));
   if (!content && alive)
      content = loadCredits(creditsPath(FallbackLanguage));
   if (!alive)
      return true;
   if (content)
   {
      content->setPosition(Point2I(0, 0));
      content->layoutItems();
      addObject(content);
      mContent = content;
   }
   auto* ok = new GuiCallbackBitmapButton(this, &GuiFrameCredits::onOk);
   ok->setStaticField("bitmap", "vexa/client/gui/images/big_button_ok");
   mOkButton = addChild(this, ok, nullptr, Point2I(0, 0), Point2I(167, 50));
   return true;
}

void GuiFrameCredits::onRender(Point2I offset, const RectI& updateRect)
{
   drawFullHeightPicture(mBackground, offset, getExtent());
   // The button is placed on each draw, before the children are drawn, so it follows the frame's
   // size: in 800 by 600 a button of 167 by 50 goes to 601, 518.
   if (GuiCallbackBitmapButton* ok = mOkButton)
      ok->setPosition(getExtent() - ok->getExtent() - Point2I(32, 32));
   drawChildren(offset, updateRect);
}

void GuiFrameCredits::onOk()
{
   if (GuiCreditsContent* content = mContent)
      content->stopScrolling();
   // Deleting through an event lets the button's callback return before the frame and the button
   // itself are taken apart.
   Sim::postEvent(this, new ObjectDeleteEvent, Sim::getCurrentTime() + 200);
}

void GuiFrameCredits::onRemove()
{
   if (GuiCreditsContent* content = mContent)
      content->deleteObject();
   deleteIfSet(mOkButton);
   mBackground = nullptr;
   Parent::onRemove();
}
} // namespace Thaumarchs
