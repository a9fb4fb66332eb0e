// ChatTabStore: the text of every chat tab, as markup lines, keyed by the
// tab key: 0 private messages, otherwise the id of the channel shown (1 help,
// 2 main, 3 and 4 the convergence or island channels). Owned by the chat
// connection from a connect to the next log-out. Each new line sends the
// whole tab text to the chat window again, so a tab keeps only its newest
// lines: at most MaxLinesPerTab of them and, past MaxBytesPerTab bytes, the
// oldest go too (the newest line always stays). A line is what one append
// added, so its markup is kept or dropped whole. Main thread only.
#pragma once

#include "platform/types.h"

#include <deque>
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
   static constexpr size_t MaxLinesPerTab = 500;
   static constexpr size_t MaxBytesPerTab = 256 * 1024;

   struct Tab
   {
      std::string label;
      std::string text;
      // The byte count of each line in text, oldest first.
      std::deque<size_t> lineBytes;
   };

   // Makes the tabs "PM", "Help", "Main" and, when the channel list text
   // holds "4.", "Convergence (CV)" (3) and "Island" (4), else "Island" (3).
   // A tab that exists keeps its label and text.
   void setupTabs(const std::string& channelListText);
   // Adds text as the tab's newest line, dropping its oldest lines past the
   // limits. Text for a key without a tab is dropped.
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
