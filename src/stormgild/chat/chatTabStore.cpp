#include "stormgild/chat/chatTabStore.h"

namespace Thaumarchs::Chat
{
void ChatTabStore::setupTabs(const std::string& channelListText)
{
   bool convergence = channelListText.find("4.") != std::string::npos;
   mTabs.try_emplace(PrivateTab, Tab{"PM", ""});
   mTabs.try_emplace(HelpTab, Tab{"Help", ""});
   mTabs.try_emplace(MainTab, Tab{"Main", ""});
   mTabs.try_emplace(3, Tab{convergence ? "Convergence (CV)" : "Island", ""});
   if (convergence)
      mTabs.try_emplace(4, Tab{"Island", ""});
}

void ChatTabStore::appendToTab(U16 key, const std::string& text)
{
   auto found = mTabs.find(key);
   if (found != mTabs.end())
      found->second.text += text;
}

const std::string& ChatTabStore::getTabText(U16 key) const
{
   static const std::string none;
   auto found = mTabs.find(key);
   return found == mTabs.end() ? none : found->second.text;
}
} // namespace Thaumarchs::Chat
