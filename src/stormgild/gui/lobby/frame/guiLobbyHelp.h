// GuiLobbyHelp: the help window the lobby frame and the battle display keep
// (400 x 400, hidden) and open or close with toggle. Six topic tabs (home
// island, world map, army, private messages, single-player and
// player-versus-player battles), each a bitmap tab book of up to three
// sub-pages (overview, screen sections, miscellaneous buttons); every page
// is a scrolling, centred text of the current language in which pictures of
// the game's own buttons and tutorial images stand inline. A close button
// stays centred at the bottom.
//
// toggle(topic) flips the window's visibility, shows the state on the help
// button of the screen ("GUI_L_HelpButton" in the lobby, "GUI_C_HelpButton"
// in battle) and selects the topic's tab: 0 home island, 1 world map,
// 2 army, 3 single player, 4 player versus player; the private-message
// topic is reached only by its tab. The close button asks the screen that
// owns the window (HelpWindowHost, "GUI_Lobby" first, then "GUI_Combat") to
// toggle it, so that the screen's help button follows.
//
// GuiLobbyHelpContent: one scrolling page with its markup text.
#pragma once

#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiBitmapTabbook.h"
#include "stormgild/gui/kit/guiExScrollCtrl.h"
#include "stormgild/gui/kit/guiResizableTabbook.h"

#include <string>

namespace Thaumarchs
{
// A screen that owns a help window: its help button's action.
class HelpWindowHost
{
public:
   virtual ~HelpWindowHost() = default;
   virtual void toggleHelp() = 0;
};

class GuiLobbyHelpContent : public GuiExScrollCtrl
{
public:
   typedef GuiExScrollCtrl Parent;
   DECLARE_CONOBJECT(GuiLobbyHelpContent);

   void setText(const std::string& text);
   GuiMLTextCtrl* getHelpText() const { return mHelpText; }

   bool onAdd() override;
   void onRemove() override;

private:
   SimObjectPtr<GuiMLTextCtrl> mHelpText;
};

class GuiLobbyHelp : public GuiControl
{
public:
   typedef GuiControl Parent;

   // The topics, in the order of their tabs.
   enum Topic
   {
      PatriaTopic,
      WorldTopic,
      ArmyTopic,
      MessagesTopic,
      PveTopic,
      PvpTopic,
      TopicCount,
   };

   DECLARE_CONOBJECT(GuiLobbyHelp);

   // topic: 0 to 4 as toggle counts them (see the header's opening).
   void toggle(S32 topic);

   GuiResizableTabbook* getTabBook() const { return mHelpTabBook; }
   GuiBitmapTabbook* getPage(Topic topic) const { return mPages[topic]; }
   GuiCallbackButton* getCloseButton() const { return mCloseButton; }
   // The title of the topic tab that is selected; empty when none is.
   std::string getSelectedTopicTitle() const;
   // The title of a topic's tab.
   static std::string topicTitle(Topic topic);

   bool onAdd() override;
   void onRemove() override;
   void onRender(Point2I offset, const RectI& updateRect) override;

private:
   void buildTabBook();
   void buildPages();
   void buildContents();
   void buildCloseButton();
   void onClose();
   void centreCloseButton();

   SimObjectPtr<GuiResizableTabbook> mHelpTabBook;
   SimObjectPtr<GuiBitmapTabbook> mPages[TopicCount];
   SimObjectPtr<GuiCallbackButton> mCloseButton;
};
} // namespace Thaumarchs
