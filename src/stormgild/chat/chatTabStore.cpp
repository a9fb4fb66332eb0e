/*
 * Keeps the recent text of each chat tab. setupTabs must create a tab before appendToTab can fill
 * it.
 */
#include "stormgild/chat/chatTabStore.h"

namespace Thaumarchs::Chat
{
void ChatTabStore::setupTabs(const std::string& channelListText)
{
   // With "4." in the list text, key 3 is Convergence and key 4 Island; otherwise key 3 is Island.
   // Tabs that already exist keep their title and text, because try_emplace does not replace them.
   bool convergence = channelListText.find("4.") != std::string::npos;
   mTabs.try_emplace(PrivateTab, Tab{"PM", "", {}});
   mTabs.try_emplace(HelpTab, Tab{"Help", "", {}});
   mTabs.try_emplace(MainTab, Tab{"Main", "", {}});
   mTabs.try_emplace(3, Tab{convergence ? "Convergence (CV)" : "Island", "", {}});
   if (convergence)
      mTabs.try_emplace(4, Tab{"Island", "", {}});
}

void ChatTabStore::appendToTab(U16 key, const std::string& text)
{
   auto found = mTabs.find(key);
   if (found == mTabs.end())
      return;
   Tab& tab = found->second;
   tab.text += text;
   // One append counts as one line, and the sizes in lineBytes add up to the text's length.
   tab.lineBytes.push_back(text.size());
   size_t dropped = 0;
   // Oldest lines go first, and the newest stays even when it alone exceeds the byte limit.
   // Counting first allows a single erase.
   while (tab.lineBytes.size() > MaxLinesPerTab ||
          (tab.lineBytes.size() > 1 && tab.text.size() - dropped > MaxBytesPerTab))
   {
      dropped += tab.lineBytes.front();
      tab.lineBytes.pop_front();
   }
   tab.text.erase(0, dropped);
}

const std::string& ChatTabStore::getTabText(U16 key) const
{
   static const std::string none;
   auto found = mTabs.find(key);
   return found == mTabs.end() ? none : found->second.text;
}
} // namespace Thaumarchs::Chat
