// GuiOnlineMember: one row of the lobby's user lists (guiUserList.h): the
// user's status icon, race icon and name, coloured by the user's group
// ("<color:72abd3>" for group 8, else "<color:6fbb3c>" for group 16), with
// " [M]" after a muted user's name when the player may see mutes. The name
// is a peer's text: it goes into the markup neutralised.
//
// A click selects the row in its list, updates the online window's buttons
// and aims the unranked-attack button at the user (or deactivates it for
// the player's own row). A second click on the same row within
// DoubleClickWindow ticks (32 ms each) is a double click: it asks the game
// server for the player's information. Main thread only.
#pragma once

#include "gfx/texture/gfxTextureHandle.h"
#include "platform/iTickable.h"
#include "stormgild/gui/buttons/doubleClickable.h"
#include "stormgild/gui/kit/guiExListCtrl.h"

#include <memory>
#include <string>

class GuiMLTextCtrl;

namespace Thaumarchs
{
namespace Chat
{
struct User;
}

class GuiOnlineMember : public GuiExListObject, public DoubleClickable, public ITickable
{
public:
   typedef GuiExListObject Parent;
   static constexpr S32 DoubleClickWindow = 10;
   // getText reads the name through a buffer of this many bytes.
   static constexpr U32 TextBufferSize = 64;

   GuiOnlineMember();
   explicit GuiOnlineMember(GuiExListCtrl* owner);
   ~GuiOnlineMember() override;
   DECLARE_CONOBJECT(GuiOnlineMember);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   void onMouseUp(const GuiEventInfo& event) override;

   // Asks the game server for the shown player's information.
   void onDoubleClick() override;
   // Both bases' tick: the double-click window's count.
   void tick() override { DoubleClickable::tick(); }
   void interpolate(F32) override {}
   void advanceFrame(F32) override {}

   // Shows the user: icons by status and race (other values keep the icons
   // shown), the coloured name.
   void setUser(const std::shared_ptr<Chat::User>& user);
   const std::shared_ptr<Chat::User>& getUser() const { return mUser; }
   // The name as shown, markup included, at most TextBufferSize - 1 bytes.
   const std::string& getText() const;
   // Whether the row still shows what its user record holds.
   bool showsCurrentState() const;

   GuiMLTextCtrl* getNameText() const { return mNameText; }
   GFXTextureObject* getStatusIcon() const { return mStatusIcon; }
   GFXTextureObject* getRaceIcon() const { return mRaceIcon; }
   const std::string& getStatusIconName() const { return mStatusIconName; }
   const std::string& getRaceIconName() const { return mRaceIconName; }

private:
   std::string nameMarkup(const Chat::User& user) const;

   GFXTexHandle mStatusIcon;
   GFXTexHandle mRaceIcon;
   std::string mStatusIconName;
   std::string mRaceIconName;
   SimObjectPtr<GuiMLTextCtrl> mNameText;
   std::shared_ptr<Chat::User> mUser;
   friend class GuiUserList;
   // The list's last pass over its rows that found this row's user.
   U32 mFollowPass = 0;
   // The name's markup as set, cut to what getText reads.
   std::string mShownText;
   // What the last setUser showed it from.
   std::string mShownName;
   U16 mShownStatus = 0;
   U8 mShownRace = 0;
   U32 mShownFlags = 0;
   U32 mShownRoles = 0;
   bool mShownMutes = false;
};
} // namespace Thaumarchs
