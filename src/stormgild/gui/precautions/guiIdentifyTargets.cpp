/*
 * Runs a timed overlay from one clock, mElapsed. setVisible resets the clock and starts or stops
 * ticking, tick advances it and calls close once mDuration has passed, and onRender compares it
 * with each row's start time. The three count texts are created hidden in onAdd and are shown by
 * drawRow, so drawing also changes state here. setIdentified fills the texts whether or not the
 * overlay is showing, and centerTexts must run again after the markup of a centred line changes.
 */
#include "stormgild/gui/precautions/guiIdentifyTargets.h"

#include "console/sim.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiDefaultControlRender.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/precautions/precautionsText.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiIdentifyTargets);

namespace
{
using PrecautionsText::phrase;

constexpr S32 kRowX = 328;
constexpr S32 kFirstRowY = 132;
constexpr S32 kRowGap = 10;

GuiMLTextCtrl* makeText(GuiControl* parent, const Point2I& position, const Point2I& extent,
                        const char* profile, bool visible)
{
   auto* text = new GuiMLTextCtrl;
   text->setPosition(position);
   text->setExtent(extent);
   text->setStaticField("profile", profile);
   text->setVisible(visible);
   return adoptChild(parent, text);
}

// Looks the button up by name at each call, so a missing object, or one of another class, is
// passed over silently.
void activateButton(const char* name)
{
   auto* button = dynamic_cast<GuiCallbackButton*>(Sim::findObject(name));
   if (!button)
      return;
   // setActive may lead to the button's deletion; the SimObjectPtr then reads null and the text
   // step is skipped.
   SimObjectPtr<GuiCallbackButton> kept = button;
   button->setActive(true);
   // The text is copied into a string first, so setText is not handed a pointer into the button's
   // own text. A null text becomes an empty one.
   if (kept)
      kept->setText(std::string(kept->getText() ? kept->getText() : "").c_str());
}
} // namespace

bool GuiIdentifyTargets::onAdd()
{
   // Adding a child can end in this control's own deletion, so self is tested before each further
   // step touches a member.
   SimObjectPtr<GuiIdentifyTargets> self = this;
   if (!GuiControl::onAdd())
      return false;
   const char* small = "gui_profile_small_ml_text";
   const char* medium = "gui_profile_medium_ml_text";
   // The count texts have fixed places, while drawRow's rows are stacked by icon height. With
   // icons 40 high the rows start at 132, 182 and 232, each 12 above its text at 144, 194 and 244;
   // icons of another height need these numbers changed too.
   if (self)
      mUnitsText = makeText(this, Point2I(376, 144), Point2I(200, 200), small, false);
   if (self)
      mAbilitiesText = makeText(this, Point2I(376, 194), Point2I(200, 200), small, false);
   if (self)
      mEquipmentText = makeText(this, Point2I(376, 244), Point2I(200, 200), small, false);
   if (self)
      mDetectText = makeText(this, Point2I(20, 57), Point2I(600, 200), medium, true);
   if (self)
      mTitleText = makeText(this, Point2I(0, 0), Point2I(600, 50), medium, true);
   if (GuiMLTextCtrl* title = mTitleText)
   {
      title->setPosition(Point2I(0, 96));
      title->setExtent(Point2I(600, 50));
      PrecautionsText::setMarkup(title, phrase("precautions_identifiedtargets"));
   }
   // Has to follow the title's markup, whose width it measures. The detection line gets its markup
   // in setIdentified, which centres again.
   if (self)
      centerTexts();
   return true;
}

void GuiIdentifyTargets::onRemove()
{
   // Ticking ends before the parts go, so no tick reaches a control that is half taken down.
   setTicking(false);
   deleteParts(mUnitsText, mAbilitiesText, mEquipmentText, mDetectText, mTitleText);
   GuiControl::onRemove();
}

bool GuiIdentifyTargets::onWake()
{
   if (!Parent::onWake())
      return false;
   // The pictures are loaded on waking and released in onSleep, so they are held only while the
   // control is awake.
   mUnitsTexture.setFromFile("vexa/client/gui/precautions/identify_units", &GFXDefaultGUIProfile);
   mAbilitiesTexture.setFromFile("vexa/client/gui/precautions/identify_abilities",
                                 &GFXDefaultGUIProfile);
   mEquipmentTexture.setFromFile("vexa/client/gui/precautions/identify_equipments",
                                 &GFXDefaultGUIProfile);
   mSlotFrameTexture.setFromFile("vexa/client/gui/precautions/precaution_button_frame_default",
                                 &GFXDefaultGUIProfile);
   return true;
}

void GuiIdentifyTargets::onSleep()
{
   mUnitsTexture = nullptr;
   mAbilitiesTexture = nullptr;
   mEquipmentTexture = nullptr;
   mSlotFrameTexture = nullptr;
   Parent::onSleep();
}

void GuiIdentifyTargets::setVisible(bool visible)
{
   SimObjectPtr<GuiIdentifyTargets> self = this;
   GuiControl::setVisible(visible);
   if (!self)
      return;
   // The clock goes back to 0 on hiding as well as on showing, so calling this with true during a
   // showing starts the full time again.
   setTicking(visible);
   mElapsed = 0;
}

// Only a count of exactly 1 takes the singular phrase, so 0 reads as a plural. Equipment has a
// single phrase for every count.
void GuiIdentifyTargets::setIdentified(U32 units, U32 abilities, U32 equipment, S32 detectPercent)
{
   PrecautionsText::setMarkup(
       mUnitsText, std::to_string(units) + " " +
                       phrase(units == 1 ? "precautions_unittype" : "precautions_unittypes"));
   PrecautionsText::setMarkup(mAbilitiesText,
                              std::to_string(abilities) + " " +
                                  phrase(abilities == 1 ? "precautions_specialability"
                                                        : "precautions_specialabilities"));
   PrecautionsText::setMarkup(mEquipmentText,
                              std::to_string(equipment) + " " + phrase("precautions_equipment"));
   PrecautionsText::setMarkup(mDetectText, PrecautionsText::phraseWith(
                                               "precautions_detectchance",
                                               {std::to_string(detectPercent)}));
   centerTexts();
}

void GuiIdentifyTargets::centerTexts()
{
   // Without a picture the overlay's own width stands in for its picture's.
   GFXTextureObject* picture = getTexture();
   const S32 width = picture ? getBitmapExtent(picture).x : getExtent().x;
   for (GuiMLTextCtrl* text : {mTitleText.getObject(), mDetectText.getObject()})
      if (text)
      {
         // Only x changes. In a width of 600, a text 200 wide goes to 300 - 100 = 200.
         const S32 textWidth = PrecautionsText::widthIn(text, PrecautionsText::markupOf(text, 64));
         text->setPosition(Point2I(width / 2 - textWidth / 2, text->getPosition().y));
      }
}

void GuiIdentifyTargets::tick()
{
   // The test is strict: with 32 ms ticks, 156 of them give 4992 and the overlay stays, and the
   // 157th gives 5024 and closes it.
   mElapsed += S32(TickMs);
   if (mElapsed > mDuration && isVisible())
      close();
}

void GuiIdentifyTargets::close()
{
   SimObjectPtr<GuiIdentifyTargets> self = this;
   // Hiding comes first and stops the clock. The count texts are then hidden again so that the
   // next showing can bring them up one by one.
   setVisible(false);
   for (GuiMLTextCtrl* text :
        {mUnitsText.getObject(), mAbilitiesText.getObject(), mEquipmentText.getObject()})
      if (self && text)
         text->setVisible(false);
   activateButton("GUI_P_PerformButton");
   activateButton("GUI_P_SkipButton");
}

S32 GuiIdentifyTargets::drawRow(GFXTextureObject* icon, GuiMLTextCtrl* text, S32 fromMs,
                                const Point2I& at)
{
   // Also strict: at 32 ms a tick, the row due at 1500 first appears at 1504. The 0 returned for
   // an undrawn row tells onRender to leave no room for it.
   if (!icon || mElapsed <= fromMs)
      return 0;
   if (text && !text->isVisible())
      text->setVisible(true);
   GFXDevice* device = GFXDevice::getActive();
   // White modulation draws the icon and frame in their own colours, whatever tint earlier drawing
   // left on the device.
   device->mBitmapModulation = GFXVertexColor(ColorI(255, 255, 255, 255));
   device->drawBitmapAt(icon, at);
   if (GFXTextureObject* frame = mSlotFrameTexture)
      device->drawBitmapAt(frame, at);
   return getBitmapExtent(icon).y;
}

void GuiIdentifyTargets::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
   // Drawing the parent and its children can leave another clip rectangle set, so it is set again
   // before the rows are drawn.
   GFXDevice::getActive()->setClipRect(updateRect);
   const S32 x = offset.x + kRowX;
   S32 row = kFirstRowY;
   if (S32 height = drawRow(mUnitsTexture, mUnitsText, UnitsRowMs, Point2I(x, offset.y + row)))
      row += height + kRowGap;
   if (S32 height =
           drawRow(mAbilitiesTexture, mAbilitiesText, AbilitiesRowMs, Point2I(x, offset.y + row)))
      row += height + kRowGap;
   drawRow(mEquipmentTexture, mEquipmentText, EquipmentRowMs, Point2I(x, offset.y + row));
}
} // namespace Thaumarchs
