// SettingsManager: the client's settings, merged from the XML preference
// files (the shipped defaults, the per-language defaults, the player's own),
// mirrored into "$pref::" + key script variables, and saved into the
// player's file with the defaults file as the template. One process-wide
// instance (getInstance); main thread only.
//
// Preference file layout (all three files):
//   <settings>
//     <messagetimestamps>true</messagetimestamps>     key "messagetimestamps"
//     <video>                                          a group:
//       <resolution>800 600</resolution>              key "video::resolution"
//       <fullscreen>true</fullscreen>                 key "video::fullscreen" = "1"
//     </video>
//     <profiles default="..."><profile name="..."><setting name="...">v</setting>
//       ...                                            the profile table
//   </settings>
// A leaf's value is its text, white space kept; an empty leaf has the empty
// value. Inside a group "true" and "false" become "1" and "0"; a leaf
// directly under "settings" keeps its text. Deeper groups join every name on
// the way with "::". Later files overwrite earlier keys.
#pragma once

#include "platform/types.h"
#include "stormgild/utility/settingsOverride.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace Thaumarchs
{
// Named sets of settings from the "profiles" section; kept, read by nobody.
struct ProfileTable
{
   std::map<std::string, std::map<std::string, std::string>> profiles;
   std::string defaultProfile;
};

class SettingsManager
{
public:
   static std::shared_ptr<SettingsManager> getInstance();

   // Empties the table and the profile table, then reads both from path.
   // Overrides are not applied.
   void load(const std::string& path);
   // Merges the settings of path into the table and publishes the whole
   // table; false, with nothing changed, without a readable "settings" file.
   bool loadSettings(const std::string& path);
   // loadSettings, then the overrides when it succeeded.
   bool loadAndApply(const std::string& path);
   // load of the user path, then the overrides.
   void reload();
   // Copies the script variables back into the table and writes the defaults
   // file with the table's values to path (through a temporary file, so a
   // failed save leaves the old file whole). False, reported on the console,
   // when the template cannot be read or the file cannot be written.
   bool save(const std::string& path);

   // The value, or "" for a key not in the table.
   std::string get(const std::string& key) const;
   // False for "false", "0" or "" (a missing key), true for anything else.
   bool getBool(const std::string& key) const;
   // atoi rules; F32 as the console reads numbers (0 for non-numeric text).
   S32 getInt(const std::string& key) const;
   F32 getFloat(const std::string& key) const;
   // Changes a key that is in the table and its script variable; a key not in
   // the table is left out (no key is ever added this way).
   void set(const std::string& key, const std::string& value);

   void publishAll() const;
   void readBackAll();

   // Registers an override, which captures its values at once.
   void addOverride(const std::shared_ptr<SettingsOverride>& settingsOverride);
   void applyOverrides();

   void setUserPath(const std::string& path) { mUserPath = path; }
   void setDefaultsPath(const std::string& path) { mDefaultsPath = path; }
   const std::string& getUserPath() const { return mUserPath; }
   const std::string& getDefaultsPath() const { return mDefaultsPath; }
   const std::map<std::string, std::string>& getTable() const { return mTable; }
   const std::shared_ptr<ProfileTable>& getProfiles() const { return mProfiles; }

private:
   void readSettings(const TiXmlElement& settings);
   void readGroup(const TiXmlElement& group, const std::string& prefix);

   std::shared_ptr<ProfileTable> mProfiles;
   std::map<std::string, std::string> mTable;
   std::string mUserPath;
   std::string mDefaultsPath;
   std::vector<std::shared_ptr<SettingsOverride>> mOverrides;
};

// The script functions of the namespace "Setting" (Setting::get, ...), on the
// process-wide manager, for the console registration to wrap.
namespace Setting
{
std::string get(const std::string& key);
void set(const std::string& key, const std::string& value);
// The console's rule: "true" in any case, or a non-zero number.
bool getBoolVar(const std::string& key);
void reload();
} // namespace Setting
} // namespace Thaumarchs
