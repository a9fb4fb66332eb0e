// ChatTabStore: the text of every chat tab, as markup lines, keyed by the
// tab key: 0 private messages, otherwise the id of the channel shown (1 help,
// 2 main, 3 and 4 the convergence or island channels). Owned by the chat
// connection from a connect to the next log-out. Texts only grow: each new
// line sends the whole tab text to the chat window again. Main thread only.
#pragma once

#include "platform/types.h"

#include <map>
#include <string>

namespace Thaumarchs::Chat
{
enum ChatTabKey : U16
{
   PrivateTab = 0,
   HelpTab = 1,
   MainTab = 2,
};

class ChatTabStore
{
public:
   struct Tab
   {
      std::string label;
      std::string text;
   };

   // Makes the tabs "PM", "Help", "Main" and, when the channel list text
   // holds "4.", "Convergence (CV)" (3) and "Island" (4), else "Island" (3).
   // A tab that exists keeps its label and text.
   void setupTabs(const std::string& channelListText);
   // Text for a key without a tab is dropped.
   void appendToTab(U16 key, const std::string& text);
   bool hasTab(U16 key) const { return mTabs.count(key) != 0; }
   // The tab's text, empty when there is no such tab. The text stays valid
   // until the store changes; nothing copies a long-lived tab's text.
   const std::string& getTabText(U16 key) const;
   const std::map<U16, Tab>& getTabs() const { return mTabs; }
   void clear() { mTabs.clear(); }

private:
   std::map<U16, Tab> mTabs;
};
} // namespace Thaumarchs::Chat
