// Setting overrides: a named set of keys whose values come from the override
// instead of the preference files.
#pragma once

#include <string>
#include <vector>

namespace Thaumarchs
{
class SettingsOverride
{
public:
   explicit SettingsOverride(const std::string& name = "") : mName(name) {}
   virtual ~SettingsOverride() = default;

   virtual void addKey(const std::string& key);
   bool covers(const std::string& key) const;

   const std::string& getName() const { return mName; }
   const std::vector<std::string>& getKeys() const { return mKeys; }

private:
   std::string mName;
   std::vector<std::string> mKeys;
};

// The override "overridenetsettings" of the server addresses and ports.
class NetworkSettingsOverride : public SettingsOverride
{
public:
   NetworkSettingsOverride();
};
} // namespace Thaumarchs
