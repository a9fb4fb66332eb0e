// The settings' file format and their script mirror land with the preference
// files; this first form keeps the paths and overrides the start-up sets.
#include "stormgild/utility/settingsManager.h"

#include <fstream>

namespace Thaumarchs
{
std::shared_ptr<SettingsManager> SettingsManager::getInstance()
{
   static std::shared_ptr<SettingsManager> instance(new SettingsManager);
   return instance;
}

void SettingsManager::resetToDefaults(const std::string& path)
{
   loadFile(path);
}

bool SettingsManager::loadFile(const std::string& path)
{
   return std::ifstream(path).good();
}

void SettingsManager::addOverride(const std::shared_ptr<SettingsOverride>& settingsOverride)
{
   if (settingsOverride)
      mOverrides.push_back(settingsOverride);
}

bool SettingsManager::save(const std::string&)
{
   return false; // nothing to write until settings are read from their files
}
} // namespace Thaumarchs
