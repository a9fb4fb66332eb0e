/*
 * Holds a list of keys with remembered values, which the manager has filled at registration and
 * written back after later loads.
 */
#include "stormgild/utility/settingsOverride.h"

#include "stormgild/utility/settingsManager.h"

namespace Thaumarchs
{
void SettingsOverride::addSetting(const std::string& key)
{
   // A repeated key must not reset a value already captured.
   for (const auto& entry : mValues)
      if (entry.first == key)
         return;
   mValues.emplace_back(key, std::string());
}

void SettingsOverride::capture(const SettingsManager& manager)
{
   for (auto& entry : mValues)
      entry.second = manager.get(entry.first);
}

void SettingsOverride::apply(SettingsManager& manager) const
{
   // The condition is read from the manager at each call, so the player's file, loaded just
   // before, can switch the override off.
   if (!mConditionKey.empty() && manager.getBool(mConditionKey))
      return;
   for (const auto& entry : mValues)
      manager.set(entry.first, entry.second);
}

NetworkSettingsOverride::NetworkSettingsOverride() : SettingsOverride("overridenetsettings")
{
   for (const char* key : {"chatserver::ip", "chatserver::port", "crashreport::ip",
                           "crashreport::port", "matchserver::ip", "matchserver::port",
                           "matchserver::sslport", "matchserver::hpport", "updateserver::ip",
                           "updateserver::port"})
      addSetting(key);
}
} // namespace Thaumarchs
