/*
 * Keeps a flat key-to-text table of settings in step with three other places: XML preference
 * files, script variables and registered overrides. Loading flattens nested elements into keys and
 * publishes the whole table as script variables; saving goes the other way, pulling the variables
 * back into the table and filling a freshly read copy of the defaults file with it. Startup order
 * matters: defaults go in first, then the overrides that capture them, then the player's file
 * through a call that applies overrides. The template path must be set before a save, and the user
 * path before a reload.
 */
#include "stormgild/utility/settingsManager.h"

#include "console/console.h"
#include "core/resManager.h"
#include "platform/platformString.h"
#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Thaumarchs
{
namespace
{
// Publishing, setting and reading back all build the name here, so they meet at one variable:
// "video::resolution" becomes "$pref::video::resolution".
std::string prefVariable(const std::string& key)
{
   return "$pref::" + key;
}

// A leaf's value: its first child's text when that is a text node, else "".
std::string leafValue(const TiXmlElement& leaf)
{
   const TiXmlNode* first = leaf.FirstChild();
   return first && first->ToText() ? first->ValueStr() : std::string();
}

// Text other than exactly "true" or "false" passes through unchanged, so numbers and resolutions
// survive.
std::string normaliseBool(const std::string& value)
{
   return value == "true" ? "1" : value == "false" ? "0" : value;
}

// The element belongs to the document, so the caller must hold the document for as long as it uses
// the result.
const TiXmlElement* settingsOf(const TiXmlDocument* document)
{
   return document ? document->FirstChildElement("settings") : nullptr;
}

// "profiles": default="name", then profile name="..." with setting children;
// unnamed profiles and settings without a name or text are skipped, the
// first of equal names kept.
void readProfiles(const TiXmlElement& settings, ProfileTable& table)
{
   const TiXmlElement* profiles = settings.FirstChildElement("profiles");
   if (!profiles)
      return;
   if (const char* name = profiles->Attribute("default"))
      table.defaultProfile = name;
   for (auto* profile = profiles->FirstChildElement("profile"); profile;
        profile = profile->NextSiblingElement("profile"))
   {
      const char* profileName = profile->Attribute("name");
      if (!profileName)
         continue;
      // A profile without usable settings is still stored, with an empty map.
      std::map<std::string, std::string> values;
      for (auto* setting = profile->FirstChildElement("setting"); setting;
           setting = setting->NextSiblingElement("setting"))
         if (const char* name = setting->Attribute("name"))
            if (setting->FirstChild() && setting->FirstChild()->ToText())
               values.emplace(name, leafValue(*setting));
      table.profiles.emplace(profileName, std::move(values));
   }
}

// Puts value into the template leaf the key names ("a::b" -> settings/a/b).
// A leaf without text gets a text node; a path that ends at a group, or
// names no element, is left alone.
void writeIntoTemplate(TiXmlElement& settings, const std::string& key, const std::string& value)
{
   TiXmlElement* node = &settings;
   for (size_t start = 0;;)
   {
      // For "video::resolution" the first pass finds end 5 and looks up "video"; start becomes 7,
      // the next search finds no separator, and substr cuts the oversized count down to the rest,
      // "resolution".
      size_t end = key.find("::", start);
      node = node->FirstChildElement(key.substr(start, end - start).c_str());
      if (!node)
         return;
      if (end == std::string::npos)
         break;
      start = end + 2;
   }
   TiXmlNode* first = node->FirstChild();
   // An element or comment as first child fails both tests, which is what protects groups from
   // being overwritten.
   if (first && first->ToText())
      first->SetValue(value.c_str());
   else if (!first && !value.empty())
      node->LinkEndChild(new TiXmlText(value.c_str()));
}

// Writes the document to a temporary file beside path, then moves it over
// path, so that a failed write never leaves a cut-off preferences file. The
// file on disk then takes over any copy in an archive for the next read.
bool writeDocument(const TiXmlDocument& document, const std::string& path)
{
   std::string temporary = path + ".tmp";
   FILE* file = std::fopen(temporary.c_str(), "w");
   if (!file)
      return false;
   bool written = document.SaveFile(file);
   // fclose comes first in the expression so that the file is closed even after a failed SaveFile;
   // its result counts too, because buffered data may reach the disk only here.
   written = std::fclose(file) == 0 && written;
   if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
   {
      if (ResourceManager)
         ResourceManager->addWrittenFile(path.c_str());
      return true;
   }
   std::remove(temporary.c_str());
   return false;
}
} // namespace

std::shared_ptr<SettingsManager> SettingsManager::getInstance()
{
   static std::shared_ptr<SettingsManager> instance = std::make_shared<SettingsManager>();
   return instance;
}

// --- reading -------------------------------------------------------------------

void SettingsManager::load(const std::string& path)
{
   mTable.clear();
   // A new table instead of a cleared one: whoever copied the pointer from getProfiles keeps the
   // old contents.
   mProfiles = std::make_shared<ProfileTable>();
   std::shared_ptr<TiXmlDocument> document = loadXmlDocument(path);
   // Without a readable document both tables stay empty and nothing is published, so the script
   // variables keep their former values.
   if (const TiXmlElement* settings = settingsOf(document.get()))
   {
      readProfiles(*settings, *mProfiles);
      readSettings(*settings);
   }
}

bool SettingsManager::loadSettings(const std::string& path)
{
   std::shared_ptr<TiXmlDocument> document = loadXmlDocument(path);
   const TiXmlElement* settings = settingsOf(document.get());
   if (!settings)
      return false;
   readSettings(*settings);
   return true;
}

bool SettingsManager::loadAndApply(const std::string& path)
{
   if (!loadSettings(path))
      return false;
   // Must follow the merge, which may just have overwritten the protected keys.
   applyOverrides();
   return true;
}

void SettingsManager::reload()
{
   // The table afterwards holds the keys of the user file and no others. The overrides keep what
   // they captured at registration, and put it back for those keys that are present.
   load(mUserPath);
   applyOverrides();
}

void SettingsManager::readSettings(const TiXmlElement& settings)
{
   for (auto* element = settings.FirstChildElement(); element;
        element = element->NextSiblingElement())
   {
      // The profile section would otherwise be flattened into keys like an ordinary group; load
      // reads it separately.
      if (element->ValueStr() == "profiles")
         continue;
      if (element->FirstChildElement())
         readGroup(*element, element->ValueStr());
      else
         mTable[element->ValueStr()] = leafValue(*element);
   }
   // Runs once, after the groups have been walked, and covers keys from earlier files as well.
   publishAll();
}

// Recursion carries the path down: prefix "video" and leaf "resolution" give "video::resolution",
// and a deeper group passes its own full key on as the next prefix.
void SettingsManager::readGroup(const TiXmlElement& group, const std::string& prefix)
{
   for (auto* leaf = group.FirstChildElement(); leaf; leaf = leaf->NextSiblingElement())
   {
      std::string key = prefix + "::" + leaf->ValueStr();
      if (leaf->FirstChildElement())
         readGroup(*leaf, key);
      else
         mTable[key] = normaliseBool(leafValue(*leaf));
   }
}

// --- saving ----------------------------------------------------------------------

bool SettingsManager::save(const std::string& path)
{
   // The template is read anew for each save, so values written by an earlier save cannot linger
   // in it.
   std::shared_ptr<TiXmlDocument> document = loadXmlDocument(mDefaultsPath);
   TiXmlElement* settings = document ? document->FirstChildElement("settings") : nullptr;
   if (!settings)
   {
      Con::errorf("SettingsManager: cannot save %s: the template %s is missing or has no "
                  "settings",
                  path.c_str(), mDefaultsPath.c_str());
      return false;
   }
   // Picks up what scripts changed since the last publish. It comes after the template check, so a
   // save that fails there leaves the table as it was.
   readBackAll();
   // Keys for which the template has no element are dropped from the saved file.
   for (const auto& [key, value] : mTable)
      writeIntoTemplate(*settings, key, value);
   if (writeDocument(*document, path))
      return true;
   Con::errorf("SettingsManager: cannot write %s: %s", path.c_str(), std::strerror(errno));
   return false;
}

// --- values and their script variables ---------------------------------------------

std::string SettingsManager::get(const std::string& key) const
{
   auto found = mTable.find(key);
   return found == mTable.end() ? std::string() : found->second;
}

bool SettingsManager::getBool(const std::string& key) const
{
   std::string value = get(key);
   // Both spellings of false are needed, since leaves directly under "settings" keep the word
   // while grouped ones hold "0". Other text counts as true, even "no".
   return !(value.empty() || value == "false" || value == "0");
}

S32 SettingsManager::getInt(const std::string& key) const
{
   return strToInt(get(key).c_str());
}

F32 SettingsManager::getFloat(const std::string& key) const
{
   return strToFloat(get(key).c_str());
}

void SettingsManager::set(const std::string& key, const std::string& value)
{
   auto found = mTable.find(key);
   // find is used because operator[] would add the missing key.
   if (found == mTable.end())
      return;
   found->second = value;
   // The variable has to change along with the table, or the next readBackAll would restore the
   // old value.
   Con::setVariable(prefVariable(key).c_str(), value.c_str());
}

void SettingsManager::publishAll() const
{
   for (const auto& [key, value] : mTable)
      Con::setVariable(prefVariable(key).c_str(), value.c_str());
}

// Walks the table and not the variables, so a "$pref::" variable that a script invents is not
// taken up as a setting.
void SettingsManager::readBackAll()
{
   for (auto& [key, value] : mTable)
      value = Con::getVariable(prefVariable(key).c_str());
}

void SettingsManager::addOverride(const std::shared_ptr<SettingsOverride>& settingsOverride)
{
   if (!settingsOverride)
      return;
   mOverrides.push_back(settingsOverride);
   // The values are fixed at this moment, so registration belongs after the defaults are loaded
   // and before the player's file.
   settingsOverride->capture(*this);
}

void SettingsManager::applyOverrides()
{
   // Registration order decides: when two overrides share a key, the later one wins.
   for (const auto& settingsOverride : mOverrides)
      settingsOverride->apply(*this);
}

// --- script functions ------------------------------------------------------------------

namespace Setting
{
std::string get(const std::string& key)
{
   return SettingsManager::getInstance()->get(key);
}

void set(const std::string& key, const std::string& value)
{
   SettingsManager::getInstance()->set(key, value);
}

// Stricter than SettingsManager::getBool: the text "yes" is true there but false here.
bool getBoolVar(const std::string& key)
{
   return strToBool(SettingsManager::getInstance()->get(key).c_str());
}

void reload()
{
   SettingsManager::getInstance()->reload();
}
} // namespace Setting
} // namespace Thaumarchs
