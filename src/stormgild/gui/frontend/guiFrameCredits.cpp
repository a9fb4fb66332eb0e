#include "stormgild/gui/frontend/guiFrameCredits.h"

#include "console/sim.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"
#include "stormgild/ambience/soundManager.h"
#include "stormgild/gui/frontend/guiTermsOfUse.h"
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

class DeleteObjectEvent : public SimEvent
{
public:
   void run(SimObject* target) override { target->deleteObject(); }
};

void switchMusic(const char* profile)
{
   if (auto sounds = SoundManager::getInstance())
   {
      sounds->fadeOutAll(2000);
      sounds->fadeIn(profile, 2000, false);
   }
}

std::string creditsPath(const std::string& language)
{
   return CreditsPrefix + language + ".xml";
}
} // namespace

// --- the content ---------------------------------------------------------------------------

bool GuiCreditsContent::onAdd()
{
   // An onAdd script may delete the control.
   SimObjectPtr<GuiControl> alive = this;
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   mStrip = adopt(this, new GuiControl);
   mTimer = std::make_unique<TickTimer>([this] { scrollTick(); });
   switchMusic("city_music");
   return true;
}

void GuiCreditsContent::onRemove()
{
   mTimer.reset();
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

void GuiCreditsContent::addItem(GuiControl* item)
{
   GuiControl* strip = mStrip;
   if (!strip)
   {
      delete item;
      return;
   }
   if (GuiControl* added = adopt(strip, item))
      mItems.emplace_back(added);
}

void GuiCreditsContent::addSpace(S32 height)
{
   auto* space = new GuiControl;
   useProfile(space, "gui_profile_default");
   space->setDataField(StringTable::insert("minExtent"), nullptr, "0 0");
   space->setExtent(Point2I(getExtent().x, std::max(height, 0)));
   addItem(space);
}

void GuiCreditsContent::addImage(const std::string& path)
{
   GFXTexHandle texture;
   texture.setFromFile(path.c_str(), &GFXDefaultGUIProfile);
   auto* image = new PictureButton(path, nullptr);
   useProfile(image, "gui_profile_default");
   image->setActive(false);
   if (texture)
   {
      const S32 width = S32(texture->getBitmapWidth());
      place(image, Point2I(getExtent().x / 2 - width / 2, 0),
            Point2I(width, S32(texture->getBitmapHeight())));
   }
   addItem(image);
}

TextLabel* GuiCreditsContent::addLabel(const char* profile, S32 height, const std::string& text)
{
   TextLabel* label = newTextLabel(profile);
   label->setExtent(Point2I(getExtent().x, height));
   label->setText(text);
   SimObjectPtr<TextLabel> held = label;
   addItem(label);
   return held;
}

void GuiCreditsContent::addText(const std::string& text)
{
   addLabel("gui_profile_small_ml_text", 16, "<just:center>" + text);
}

void GuiCreditsContent::addHeadline(const std::string& text)
{
   addSpace(32);
   addLabel("gui_profile_medium_ml_text", 24, "<just:center>" + text);
}

void GuiCreditsContent::addSection(const std::string& text)
{
   addLabel("gui_profile_large_ml_text", 32, "<just:center><color:efd783>" + text);
}

void GuiCreditsContent::layoutItems()
{
   S32 y = 0;
   const S32 width = getExtent().x;
   for (SimObjectPtr<GuiControl>& held : mItems)
   {
      GuiControl* item = held;
      if (!item)
         continue;
      if (dynamic_cast<TextLabel*>(item))
      {
         item->setPosition(Point2I(0, y));
         item->setWidth(width);
      }
      else
         item->setPosition(Point2I(item->getPosition().x, y));
      y += item->getExtent().y;
   }
   if (GuiControl* strip = mStrip)
      place(strip, Point2I(0, y), Point2I(width, y));
}

void GuiCreditsContent::scrollTick()
{
   GuiControl* strip = mStrip;
   if (!strip)
      return;
   mElapsed += 0.032f;
   const S32 height = getExtent().y;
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
   useProfile(content, "gui_profile_default");
   content->setExtent(screenSize());
   if (!content->registerObject())
   {
      delete content;
      return nullptr;
   }
   for (TiXmlElement* element = root->FirstChildElement(); element;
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
   return content;
}

// --- the frame -------------------------------------------------------------------------------

bool GuiFrameCredits::onAdd()
{
   // An onAdd script may delete the control.
   SimObjectPtr<GuiControl> alive = this;
   if (!Parent::onAdd())
      return false;
   if (!alive)
      return true;
   mBackground.setFromFile("vexa/client/gui/main_menu/title_screen/credits_background",
                           &GFXDefaultGUIProfile);
   GuiCreditsContent* content =
       loadCredits(creditsPath(LanguageParser::getInstance()->getLanguage()));
   if (!content)
      content = loadCredits(creditsPath(FallbackLanguage));
   if (content)
   {
      content->setPosition(Point2I(0, 0));
      content->layoutItems();
      addObject(content);
      mContent = content;
   }
   SimObjectPtr<GuiFrameCredits> self = this;
   PictureButton* ok = newBitmapButton("vexa/client/gui/images/big_button_ok",
                                       [self]
                                       {
                                          if (GuiFrameCredits* frame = self)
                                             frame->onOk();
                                       });
   mOkButton = adopt(this, ok);
   return true;
}

void GuiFrameCredits::onRender(Point2I offset, const RectI& updateRect)
{
   drawFullHeightPicture(mBackground, offset, getExtent());
   if (PictureButton* ok = mOkButton)
      ok->setPosition(getExtent() - ok->getExtent() - Point2I(32, 32));
   drawChildren(offset, updateRect);
}

void GuiFrameCredits::onOk()
{
   if (GuiCreditsContent* content = mContent)
      content->stopScrolling();
   Sim::postEvent(this, new DeleteObjectEvent, Sim::getCurrentTime() + 200);
}

void GuiFrameCredits::onRemove()
{
   if (GuiCreditsContent* content = mContent)
      content->deleteObject();
   if (PictureButton* ok = mOkButton)
      ok->deleteObject();
   mBackground = nullptr;
   Parent::onRemove();
}
} // namespace Thaumarchs
