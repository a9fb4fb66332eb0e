// SettingsManager: the client's settings, read from the XML preference files
// and mirrored into $pref:: script variables. A singleton, created on first use.
#pragma once

#include "stormgild/utility/settingsOverride.h"

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs
{
class SettingsManager
{
public:
   static std::shared_ptr<SettingsManager> getInstance();

   // Clears every setting and loads the defaults file.
   void resetToDefaults(const std::string& path);
   // Loads a settings file over the current settings.
   bool loadFile(const std::string& path);
   void addOverride(const std::shared_ptr<SettingsOverride>& settingsOverride);
   // Writes every setting as an XML document with root "settings".
   bool save(const std::string& path);

   void setSavePath(const std::string& path) { mSavePath = path; }
   void setDefaultsPath(const std::string& path) { mDefaultsPath = path; }
   const std::string& getSavePath() const { return mSavePath; }
   const std::string& getDefaultsPath() const { return mDefaultsPath; }
   const std::vector<std::shared_ptr<SettingsOverride>>& getOverrides() const
   {
      return mOverrides;
   }

private:
   std::string mSavePath;
   std::string mDefaultsPath;
   std::vector<std::shared_ptr<SettingsOverride>> mOverrides;
};
} // namespace Thaumarchs
