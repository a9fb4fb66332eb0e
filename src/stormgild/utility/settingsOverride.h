// Setting overrides: settings whose values, captured when the override is
// registered with the SettingsManager (after the defaults files), are put
// back whenever the manager applies its overrides, so that the player's
// preferences file cannot change them. A condition setting that reads true
// (SettingsManager::getBool) switches an override off.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Thaumarchs
{
class SettingsManager;

class SettingsOverride
{
public:
   // An empty condition key: the override always applies.
   explicit SettingsOverride(const std::string& conditionKey = "") : mConditionKey(conditionKey) {}
   virtual ~SettingsOverride() = default;

   // Adds a key with an empty captured value; a key already there stays.
   virtual void addSetting(const std::string& key);
   // Captures the manager's current value of every key (empty when absent).
   virtual void capture(const SettingsManager& manager);
   // Unless the condition holds, sets every key to its captured value (which
   // changes only keys the manager has).
   virtual void apply(SettingsManager& manager) const;

   const std::string& getConditionKey() const { return mConditionKey; }
   // (key, captured value) in the order the keys were added.
   const std::vector<std::pair<std::string, std::string>>& getCaptured() const { return mValues; }

private:
   std::string mConditionKey;
   std::vector<std::pair<std::string, std::string>> mValues;
};

// Keeps the server endpoints of the defaults files unless the player's
// settings say "overridenetsettings".
class NetworkSettingsOverride : public SettingsOverride
{
public:
   NetworkSettingsOverride();
};
} // namespace Thaumarchs
