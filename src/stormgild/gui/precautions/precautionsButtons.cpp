/*
 * Gives the precaution and target buttons their look, tooltips and mouse handling. setPrecaution
 * stores the precaution and picks the frame picture by its targeting; refresh compares the cost
 * with the player's points and sets the active state and the tooltip from that one result. When a
 * page button is released, the bitmap button handles it first, which may run scripts, and the
 * owning page is told afterwards if the button still exists. The frame texture is dropped when the
 * button goes to sleep.
 */
#include "stormgild/gui/precautions/precautionsButtons.h"

#include "gfx/gfxDevice.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/gui/buttons/kitButtonLook.h"
#include "stormgild/gui/precautions/precautionChances.h"
#include "stormgild/gui/precautions/guiPrecautionsTabFrame.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiPrecautionsButton);
IMPLEMENT_CONOBJECT(GuiYourPrecautionsButton);

using GameServer::AbilityPrecaution;
using GameServer::ArmyPrecaution;
using GameServer::EquipmentPrecaution;
using GameServer::Precaution;

namespace
{
// The frame picture of each targeting, 1 to 3.
constexpr const char* kTargetingFrames[] = {
    "vexa/client/gui/precautions/precaution_button_frame_brons",
    "vexa/client/gui/precautions/precaution_button_frame_gold",
    "vexa/client/gui/precautions/precaution_button_frame_silver",
};

// The phrase of the tooltip's target line, by type (1 to 3) and targeting
// (1 to 3).
constexpr const char* kTargetingPhrases[3][3] = {
    {"precautions_tooltip_army_targeted", "precautions_tooltip_army_untargeted",
     "precautions_tooltip_army_group"},
    {"precautions_tooltip_ability_targeted", "precautions_tooltip_ability_untargeted",
     "precautions_tooltip_ability_group"},
    {"precautions_tooltip_equipment_targeted", "precautions_tooltip_equipment_untargeted",
     "precautions_tooltip_equipment_group"},
};

// A null argument leaves the phrase without one, as targetingLine needs for a targeting outside 1
// to 3.
std::string formattedPhrase(const char* key, const std::string* argument)
{
   LocalizedText text(LanguageParser::getInstance(), key);
   if (argument)
      text.addArg(*argument);
   return text.format();
}

// The precaution's class matches its type word (ARMY an ArmyPrecaution, ...).
bool classMatchesType(const Precaution& precaution)
{
   // Pointer casts are used so that a mismatch gives null and false, where a reference cast would
   // throw.
   switch (precaution.mType)
   {
   case Precaution::Army:
      return dynamic_cast<const ArmyPrecaution*>(&precaution) != nullptr;
   case Precaution::AbilityType:
      return dynamic_cast<const AbilityPrecaution*>(&precaution) != nullptr;
   case Precaution::Equipment:
      return dynamic_cast<const EquipmentPrecaution*>(&precaution) != nullptr;
   default:
      return false;
   }
}

std::string effectLine(const std::string& text)
{
   return "  " + text + "\n";
}

std::string debuffLine(F32 probability, U32 debuffId)
{
   // The negated comparison also leaves out a probability that is not a number. A debuff that has
   // no name in the current records gets no line either.
   if (!(probability > 0.0f))
      return {};
   std::optional<std::string> name = findDebuffName(debuffId);
   return name ? effectLine(neutraliseMLText(*name) + screenPhrase("precautions_tooltip_debuff"))
               : std::string();
}

std::string effectLines(const Precaution& precaution)
{
   std::string lines;
   // An army precaution lists up to four effects, in the order in which the chances apply them.
   // The disabling classes have a single probability and so at most one line.
   if (const auto* army = dynamic_cast<const ArmyPrecaution*>(&precaution))
   {
      if (army->mKillProbability > 0.0f)
         lines += effectLine(screenPhrase("precautions_tooltip_death"));
      if (army->mDisableProbability > 0.0f)
         lines += effectLine(screenPhrase("precautions_tooltip_disable"));
      lines += debuffLine(army->mDebuff1Probability, army->mDebuff1);
      lines += debuffLine(army->mDebuff2Probability, army->mDebuff2);
   }
   else if (const auto* disabling = dynamic_cast<const GameServer::DisablingPrecaution*>(&precaution))
   {
      if (disabling->mDisableProbability > 0.0f)
         lines += effectLine(screenPhrase("precautions_tooltip_disable"));
   }
   return lines;
}

std::string targetingLine(const Precaution& precaution)
{
   const S32 targeting = precaution.mTargeting;
   if (targeting < Precaution::Targeted || targeting > Precaution::Group)
      return formattedPhrase("precautions_tooltip_target", nullptr) + "\n";
   // The type is used as an index without a check of its own, so the caller must have passed
   // classMatchesType first, which admits just the three known types. Type 2 with targeting 3
   // reads row 1, column 2, the phrase for an ability group.
   const std::string how = screenPhrase(kTargetingPhrases[precaution.mType - 1][targeting - 1]);
   return formattedPhrase("precautions_tooltip_target", &how) + "\n";
}

std::string costLine(const Precaution& precaution)
{
   LocalizedText text(LanguageParser::getInstance(), "precautions_tooltip_cost");
   text.addFloatArg(precaution.mCost);
   return text.format() + "\n";
}
} // namespace

std::string precautionButtonTooltip(const Precaution& precaution, bool affordable)
{
   // The name goes through neutraliseMLText before it is joined to the colour tags, so that text
   // from the record is kept apart from the tooltip's own markup.
   std::string text =
       "<spush><color:9ed5ff>" + neutraliseMLText(precaution.mName) + "<spop>\n\n";
   // A precaution the player cannot afford gets a shorter tooltip: name, cost and the red notice,
   // without target and effects.
   if (!affordable)
      return text + costLine(precaution) + "\n<spush><color:ea3f3f>" +
             screenPhrase("precautions_tooltip_cantafford");
   // If class and type disagree, the target and effect lines are left out and only name and cost
   // remain.
   if (classMatchesType(precaution))
      text += targetingLine(precaution) + screenPhrase("precautions_tooltip_effect") + "\n" +
              effectLines(precaution);
   return text + costLine(precaution);
}

void setPrecautionButtonLook(GuiPrecautionsButton* button, const std::string& icon)
{
   // The first entry spells out the pair type; the other braced entries take it from there, and
   // without it the list's type could not be deduced.
   for (const auto& [field, value] :
        {std::pair<const char*, std::string>{"bitmap", icon},
         {"bitmap_h", "vexa/client/gui/images/button_hilight"},
         {"bitmap_i", "vexa/client/gui/images/button_inactive"},
         {"bitmap_d", "vexa/client/gui/images/button_depressed"},
         {"bitmap_p", "vexa/client/gui/precautions/precaution_button_depressed"},
         {"pressable", "true"}})
      setScreenField(button, field, value);
}

// --- GuiPrecautionsButton ------------------------------------------------------------------------

GuiPrecautionsButton::GuiPrecautionsButton(GuiControl* owner) : mOwner(owner) {}

GuiPrecautionsButton::~GuiPrecautionsButton() = default;

void GuiPrecautionsButton::loadFrame(const char* picture)
{
   mFramePicture = picture;
   loadKitTexture(mFrameTexture, picture);
}

void GuiPrecautionsButton::setPrecaution(Precaution* precaution)
{
   mPrecaution = precaution;
   // The range check protects the table index: targeting 1 reads entry 0 and 3 reads entry 2. Any
   // other targeting, or a null precaution, keeps the frame already loaded. Waking loads
   // DefaultFrame, so a frame chosen here lasts only if the button wakes before this call.
   if (precaution && precaution->mTargeting >= Precaution::Targeted &&
       precaution->mTargeting <= Precaution::Group)
      loadFrame(kTargetingFrames[precaution->mTargeting - 1]);
}

bool GuiPrecautionsButton::costsLessThan(U32 points, U32 maxPoints) const
{
   return mPrecaution && precautionCost(*mPrecaution, maxPoints) < points;
}

void GuiPrecautionsButton::refresh(U32 points, U32 maxPoints)
{
   Precaution* precaution = mPrecaution;
   // Points equal to the cost are enough: a cost of 5 with 5 points leaves the button active.
   // Without a precaution the cost is not computed, and the button becomes inactive with an empty
   // tooltip.
   const bool affordable = precaution && points >= precautionCost(*precaution, maxPoints);
   setActive(affordable);
   setTooltip(precaution ? precautionButtonTooltip(*precaution, affordable) : std::string());
}

void GuiPrecautionsButton::onRender(Point2I offset, const RectI& updateRect)
{
   Parent::onRender(offset, updateRect);
   GFXDevice* device = GFXDevice::getActive();
   if (!mFrameTexture || !device)
      return;
   // The modulation colour stays on the device between draws, so it is set to opaque white to show
   // the frame in its own colours. Drawing after the parent puts the frame over the icon.
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   device->drawBitmapAt(mFrameTexture, offset);
}

bool GuiPrecautionsButton::onWake()
{
   if (!Parent::onWake())
      return false;
   loadFrame(DefaultFrame);
   return true;
}

void GuiPrecautionsButton::onSleep()
{
   mFrameTexture = nullptr;
   mFramePicture.clear();
   Parent::onSleep();
}

void GuiPrecautionsButton::onMouseDown(const GuiEventInfo& event)
{
   // An inactive button ignores the press here, so the parent neither changes its state nor reacts
   // to it.
   if (mActive)
      Parent::onMouseDown(event);
}

void GuiPrecautionsButton::onMouseUp(const GuiEventInfo& event)
{
   if (mActive)
      Parent::onMouseUp(event);
}

// --- the page's buttons --------------------------------------------------------------------------

void GuiYourPrecautionsButton::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiYourPrecautionsButton> self = this; // the release may run scripts
   if (mActive)
      GuiExBitmapButtonCtrl::onMouseUp(event);
   if (!self)
      return;
   // The owner is known only as a GuiControl. If it is gone or is not a page, the cast gives null
   // and the click ends here.
   if (auto* page = dynamic_cast<GuiPrecautionsTabFrame*>(mOwner.getObject()))
      page->onPrecautionClicked(this);
}

void GuiEnemyTargetsButton::setTarget(SimObject* target, S32 kind, S32 value)
{
   mTarget = target;
   mKind = kind;
   mValue = value;
}

bool GuiEnemyTargetsButton::onWake()
{
   // Calls the bitmap button directly, passing over GuiPrecautionsButton::onWake, which would load
   // DefaultFrame before the target frame.
   if (!GuiExBitmapButtonCtrl::onWake())
      return false;
   loadFrame(TargetFrame);
   return true;
}

void GuiEnemyTargetsButton::onMouseUp(const GuiEventInfo& event)
{
   if (!mActive)
      return;
   // The release may delete this button, for instance through a script; the page must then not be
   // handed a dead pointer.
   SimObjectPtr<GuiEnemyTargetsButton> self = this;
   GuiExBitmapButtonCtrl::onMouseUp(event);
   if (!self)
      return;
   if (auto* page = dynamic_cast<GuiPrecautionsTabFrame*>(mOwner.getObject()))
      page->onTargetClicked(this);
}
} // namespace Thaumarchs
