/*
 * Draws one chat user as a list row and passes clicks on it to the rest of the lobby. setUser
 * takes a shared user record, picks the icons, builds the name's markup and keeps a copy of the
 * values it showed. showsCurrentState later compares that copy with the live record, which may
 * have changed in place. A click goes to the online window's buttons, the attack button, the
 * double-click count and last the owning list.
 */
#include "stormgild/gui/lobby/social/guiOnlineMember.h"

#include "gfx/gfxDevice.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiMLTextMarkup.h"
#include "stormgild/chat/chatConnection.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/gameserver/coupling/frontEndScreens.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gui/lobby/social/guiOnlineWindow.h"
#include "stormgild/gui/lobby/social/guiUserInformation.h"
#include "stormgild/gui/lobby/social/guiUserList.h"
#include "stormgild/gui/screenBuilding.h"

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(GuiOnlineMember);

namespace
{
// Indexed directly by the user's status, so the order is fixed: 1 is "status_online", 9 is
// "status_afk". A status of 10 or more leaves the icon as it was.
const char* const kStatusIcons[] = {"status_invalid", "status_online",    "status_offline",
                                    "status_playing", "status_requesting", "status_rmission",
                                    "status_mission", "status_chat",      "status_admin",
                                    "status_afk"};
// Races count from 1: race 1 takes entry 0 and race 3 entry 2. Race 0 and races above 3 leave the
// icon as it was.
const char* const kRaceIcons[] = {"vexa/client/gui/images/race_thul",
                                  "vexa/client/gui/images/race_nihilim",
                                  "vexa/client/gui/images/race_cov"};
const char* const kStatusFolder = "vexa/client/gui/lobby/images/";

// The row reads left to right without overlap: the status icon covers x 0 to 11, the race icon 14
// to 28, and the name starts at 30.
constexpr S32 kNameX = 30;
constexpr S32 kNameHeight = 20;
const Point2I kStatusIconSize(12, 12);
const Point2I kRaceIconSize(15, 12);
constexpr S32 kRaceIconX = 14;

std::string ownChatName()
{
   Chat::ChatConnection* connection = Chat::ChatConnection::findInstance();
   return connection ? connection->getPlayerName() : std::string();
}

// Loads the picture into icon unless it shows it already.
void showIcon(GFXTexHandle& icon, std::string& shownName, const std::string& path)
{
   // The handle is tested too, because onRemove drops the pictures but keeps their names; a name
   // match alone would then leave the icon empty.
   if (shownName == path && icon)
      return;
   icon.setFromFile(path.c_str(), &GFXDefaultGUIProfile);
   shownName = path;
}
} // namespace

GuiOnlineMember::GuiOnlineMember() : GuiOnlineMember(nullptr) {}

GuiOnlineMember::GuiOnlineMember(GuiExListCtrl* owner) : GuiExListObject(owner)
{
   // Ten ticks of 32 ms give a second click about 320 ms to count as a double click.
   mWindow = DoubleClickWindow;
}

GuiOnlineMember::~GuiOnlineMember() = default;

bool GuiOnlineMember::onAdd()
{
   SimObjectPtr<GuiOnlineMember> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* name = new GuiMLTextCtrl;
   name->setExtent(Point2I(getExtent().x, kNameHeight));
   name->setPosition(Point2I(kNameX, 0));
   mNameText = buildScreenChild<GuiMLTextCtrl>(this, name, nullptr,
                                               {{"profile", "gui_profile_small_ml_text"}});
   // Ticks drive the double-click count, so the row ticks from here until onRemove.
   if (self)
      setTicking(true);
   return true;
}

void GuiOnlineMember::onRemove()
{
   setTicking(false);
   deleteParts(mNameText);
   mStatusIcon = nullptr;
   mRaceIcon = nullptr;
   Parent::onRemove();
}

namespace
{
bool playerSeesMutes()
{
   Chat::ChatConnection* connection = Chat::ChatConnection::findInstance();
   return connection && connection->seesMutes();
}
} // namespace

// The first role colour wins when a user has both. A muted user "Bo" with that role gives
// "<color:72abd3>Bo [M]" for a player who sees mutes, and the same without " [M]" for one who
// doesn't.
std::string GuiOnlineMember::nameMarkup(const Chat::User& user) const
{
   std::string text;
   if (user.roles & Chat::User::FirstRoleColour)
      text = "<color:72abd3>";
   else if (user.roles & Chat::User::SecondRoleColour)
      text = "<color:6fbb3c>";
   text += neutraliseMLText(user.name);
   if (playerSeesMutes() && user.isMuted())
      text += " [M]";
   return text;
}

// Setting the name reflows it, which runs its onResize script: that may
// delete the text or the row.
void GuiOnlineMember::setUser(const std::shared_ptr<Chat::User>& user)
{
   if (!user)
      return;
   if (user->status < std::size(kStatusIcons))
      showIcon(mStatusIcon, mStatusIconName,
               std::string(kStatusFolder) + kStatusIcons[user->status]);
   if (user->race >= 1 && user->race <= std::size(kRaceIcons))
      showIcon(mRaceIcon, mRaceIconName, kRaceIcons[user->race - 1]);
   const U32 sortRoles = Chat::User::FirstRoleColour | Chat::User::SecondRoleColour;
   const std::string markup = nameMarkup(*user);
   // The list must re-sort when the row had no user, when one of the two colour roles changed, or
   // when the text differs within its first 63 bytes. The XOR keeps the changed role bits and the
   // mask drops the others, so a change in some other role doesn't count. Differences past byte 63
   // don't count either, as mShownText is cut there.
   const bool keyChanged = !mUser || ((mShownRoles ^ user->roles) & sortRoles) != 0 ||
                           mShownText.compare(0, std::string::npos, markup, 0,
                                              TextBufferSize - 1) != 0;
   // These are copies, not reads through mUser: the record is shared, and a change made in it
   // would otherwise be invisible to showsCurrentState.
   mShownName = user->name;
   mShownStatus = user->status;
   mShownRace = user->race;
   mShownFlags = user->flags;
   mShownRoles = user->roles;
   mShownMutes = playerSeesMutes();
   mUser = user;
   mShownText = markup.substr(0, TextBufferSize - 1);
   // A listed row that sorts differently now leaves its list's index stale.
   if (auto* sorted = dynamic_cast<GuiUserListSortable*>(getOwner());
       keyChanged && sorted && getParent() == sorted)
      sorted->rowKeyChanged();
   // Stays last, since no member may be touched once the row could be gone. The control gets the
   // whole markup, not the 63-byte cut.
   if (GuiMLTextCtrl* name = mNameText)
      name->setText(markup.c_str(), U32(markup.size()));
}

bool GuiOnlineMember::showsCurrentState() const
{
   // The mute setting belongs to the player, not to the record, so a row can go stale although its
   // user didn't change.
   return mUser && mUser->status == mShownStatus && mUser->race == mShownRace &&
          mUser->flags == mShownFlags && mUser->roles == mShownRoles &&
          mShownMutes == playerSeesMutes() && mUser->name == mShownName;
}

// The name control holds exactly the markup set last (sorting reads every
// row's text for each new row: no conversion back from the control).
const std::string& GuiOnlineMember::getText() const
{
   // A static string, so that the returned reference stays valid when there is no name control.
   static const std::string kNone;
   return mNameText ? mShownText : kNone;
}

void GuiOnlineMember::onRender(Point2I offset, const RectI& updateRect)
{
   if (GFXDevice* device = GFXDevice::getActive())
   {
      device->setupFixedFunction2D();
      // White modulation draws the icons in their own colours, whatever tint was set before.
      device->mBitmapModulation = ColorI(255, 255, 255, 255);
      if (mStatusIcon)
         device->drawBitmapInRect(mStatusIcon, RectI(offset, kStatusIconSize));
      if (mRaceIcon)
         device->drawBitmapInRect(mRaceIcon,
                                  RectI(offset + Point2I(kRaceIconX, 0), kRaceIconSize));
   }
   Parent::onRender(offset, updateRect);
}

// Each step may run scripts (the buttons' and the list's) that delete this
// row: it stops then.
void GuiOnlineMember::onMouseUp(const GuiEventInfo& event)
{
   SimObjectPtr<GuiOnlineMember> self = this;
   GuiControl::onMouseUp(event);
   if (!self)
      return;
   // Copied up front, because the calls below may change or delete the row. A row without a user
   // passes an empty name, which deactivates the window's buttons.
   const std::string name = mUser ? mUser->name : std::string();
   const bool other = name != ownChatName();
   if (auto* window = GameServer::findScreen<GuiOnlineWindow>("GUI_L_OnlineWindow"))
      window->updateButtons(name);
   if (!self)
      return;
   if (auto* attack = GameServer::findScreen<GuiRequestUnrankedButton>("GUI_L_UnrankedAttackButton"))
   {
      if (other)
         attack->mTargetName = name;
      else
         attack->setActive(false);
   }
   if (!self)
      return;
   click();
   if (!self)
      return;
   if (GuiExListCtrl* owner = getOwner())
      owner->selectRow(this);
}

void GuiOnlineMember::onDoubleClick()
{
   // Does nothing on a row that was never given a user.
   if (mUser)
      GameServer::ServerCoupling::getInstance()->requestPlayerInfo(mUser->name);
}
} // namespace Thaumarchs
