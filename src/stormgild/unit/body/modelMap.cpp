/*
 * Keeps a lookup table from lower-cased names to shared entries of shape, effects and emitters,
 * filled through the console methods at the end and read back by the getters. addModel is the one
 * place an entry is created, so it has to run before addEffect or setEmitter for the same name,
 * which otherwise do nothing. The text getters answer a fallback for an unknown name instead of
 * failing.
 */
#include "stormgild/unit/body/modelMap.h"

#include "console/sim.h"
#include "platform/platformString.h"
#include "stormgild/utility/scriptResult.h"

#include <cctype>

namespace Thaumarchs
{
IMPLEMENT_CONOBJECT(ModelMap);

std::string ModelMap::keyOf(const std::string& name)
{
   std::string key = name;
   // tolower is defined only for unsigned char values and EOF, hence the cast: a byte such as 0xE9
   // is negative where char is signed.
   for (char& c : key)
      c = char(std::tolower(U8(c)));
   return key;
}

std::string ModelMapEntry::*ModelMap::emitterOf(const std::string& kind)
{
   // The kind is compared with case, unlike names: "move" finds a member, "Move" gives null.
   // setEmitter and getEmitter both map through here, so they cannot disagree about a kind.
   if (kind == "static")
      return &ModelMapEntry::staticEmitter;
   if (kind == "damage")
      return &ModelMapEntry::damageEmitter;
   if (kind == "move")
      return &ModelMapEntry::moveEmitter;
   return nullptr;
}

void ModelMap::addModel(const std::string& name, const std::string& model)
{
   auto entry = std::make_shared<ModelMapEntry>();
   entry->modelName = model;
   // emplace does not overwrite: adding "ORC" after "orc" keeps the first model with its effects
   // and emitters, and the new entry is dropped.
   mEntries.emplace(keyOf(name), std::move(entry));
}

void ModelMap::addEffect(const std::string& name, const std::string& effect)
{
   if (std::shared_ptr<ModelMapEntry> entry = find(name))
      entry->effects.push_back(effect);
}

void ModelMap::clearEffects()
{
   for (auto& [key, entry] : mEntries)
      entry->effects.clear();
}

void ModelMap::setEmitter(const std::string& name, const std::string& kind,
                          const std::string& emitter)
{
   std::string ModelMapEntry::*member = emitterOf(kind);
   std::shared_ptr<ModelMapEntry> entry = find(name);
   if (member && entry)
      (*entry).*member = emitter;
}

std::shared_ptr<ModelMapEntry> ModelMap::find(const std::string& name) const
{
   auto found = mEntries.find(keyOf(name));
   return found == mEntries.end() ? nullptr : found->second;
}

std::string ModelMap::getModelName(const std::string& name) const
{
   std::shared_ptr<ModelMapEntry> entry = find(name);
   // The fallback is the caller's own spelling, not the lower-cased key.
   return entry ? entry->modelName : name;
}

std::string ModelMap::getEffect(const std::string& name, S32 index) const
{
   std::shared_ptr<ModelMapEntry> entry = find(name);
   // With two effects, index 1 gives the second and index 2 an empty string.
   if (!entry || index < 0 || size_t(index) >= entry->effects.size())
      return std::string();
   return entry->effects[size_t(index)];
}

std::string ModelMap::getEmitter(const std::string& name, const std::string& kind) const
{
   std::string ModelMapEntry::*member = emitterOf(kind);
   std::shared_ptr<ModelMapEntry> entry = find(name);
   return member && entry ? (*entry).*member : std::string();
}

std::vector<std::string> ModelMap::getNames() const
{
   std::vector<std::string> names;
   names.reserve(mEntries.size());
   for (const auto& [key, entry] : mEntries)
      names.push_back(key);
   return names;
}

ModelMap* findModelMap()
{
   ModelMap* map = nullptr;
   return Sim::findObject("ModelMap", map) ? map : nullptr;
}

// --- script methods ------------------------------------------------------------------------

ConsoleMethod(ModelMap, addModel, void, 4, 4, "")
{
   // argv[0] is the method name and argv[1] the object, so the script's arguments start at argv[2]
   // and the declared counts include those two.
   object->addModel(argv[2], argv[3]);
}
ConsoleMethod(ModelMap, getModel, const char*, 3, 3, "")
{
   return returnText(object->getModelName(argv[2]));
}
ConsoleMethod(ModelMap, addEffect, void, 4, 4, "")
{
   object->addEffect(argv[2], argv[3]);
}
ConsoleMethod(ModelMap, getEffect, const char*, 4, 4, "")
{
   return returnText(object->getEffect(argv[2], strToInt(argv[3])));
}
ConsoleMethod(ModelMap, clearEffects, void, 2, 2, "")
{
   object->clearEffects();
}
ConsoleMethod(ModelMap, setEmitter, void, 5, 5, "")
{
   object->setEmitter(argv[2], argv[3], argv[4]);
}
ConsoleMethod(ModelMap, getEmitter, const char*, 4, 4, "")
{
   return returnText(object->getEmitter(argv[2], argv[3]));
}
ConsoleMethod(ModelMap, clear, void, 2, 2, "")
{
   object->clear();
}
} // namespace Thaumarchs
