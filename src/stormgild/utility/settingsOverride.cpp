#include "stormgild/utility/settingsOverride.h"

#include <algorithm>

namespace Thaumarchs
{
void SettingsOverride::addKey(const std::string& key)
{
   if (!covers(key))
      mKeys.push_back(key);
}

bool SettingsOverride::covers(const std::string& key) const
{
   return std::find(mKeys.begin(), mKeys.end(), key) != mKeys.end();
}

NetworkSettingsOverride::NetworkSettingsOverride() : SettingsOverride("overridenetsettings")
{
   for (const char* key : {"chatserver::ip", "chatserver::port", "crashreport::ip",
                           "crashreport::port", "matchserver::ip", "matchserver::port",
                           "matchserver::sslport", "matchserver::hpport", "updateserver::ip",
                           "updateserver::port"})
      addKey(key);
}
} // namespace Thaumarchs
