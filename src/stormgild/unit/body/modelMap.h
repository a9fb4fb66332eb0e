// ModelMap: the script-filled table that tells the game, for a name the game
// data uses (the model name of a unit's datablock, a patria object's type),
// which shape to use, which effects to mount on it and which particle
// emitters to run while it stands, moves or is damaged. Scripts create the
// instance named "ModelMap" and fill it; game code finds it (findModelMap)
// and reads it. Names are matched without regard to case: keys are stored
// and looked up lower-cased. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Thaumarchs
{
struct ModelMapEntry
{
   std::string modelName; // case kept
   std::vector<std::string> effects;
   std::string damageEmitter;
   std::string moveEmitter;
   std::string staticEmitter;
};

class ModelMap : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(ModelMap);

   // A new entry holding the model; an existing name keeps its entry.
   void addModel(const std::string& name, const std::string& model);
   // Appends an effect to the name's entry; nothing without an entry.
   void addEffect(const std::string& name, const std::string& effect);
   // Empties every entry's effect list; the entries stay.
   void clearEffects();
   // Kind "static", "damage" or "move" (exactly) sets that emitter; any
   // other kind or a missing entry changes nothing.
   void setEmitter(const std::string& name, const std::string& kind, const std::string& emitter);
   void clear() { mEntries.clear(); }

   std::shared_ptr<ModelMapEntry> find(const std::string& name) const;
   // The entry's model name, or the name itself without an entry.
   std::string getModelName(const std::string& name) const;
   // The effect at index, or "" without an entry or outside the list.
   std::string getEffect(const std::string& name, S32 index) const;
   // The emitter of that kind, or "".
   std::string getEmitter(const std::string& name, const std::string& kind) const;
   // Every key (lower-cased), in the map's own order.
   std::vector<std::string> getNames() const;

private:
   static std::string keyOf(const std::string& name);
   // The emitter member of kind, or null.
   static std::string ModelMapEntry::*emitterOf(const std::string& kind);

   std::unordered_map<std::string, std::shared_ptr<ModelMapEntry>> mEntries;
};

// The object named "ModelMap" when it is a ModelMap, else null.
ModelMap* findModelMap();
} // namespace Thaumarchs
