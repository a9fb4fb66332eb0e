// What the screens built in code share (the lobby and the army
// headquarters, gui/lobby/ and gui/armyHq/): texts from the current
// language, the lobby's two-part tooltips, and the one way a screen makes a
// child: fields set by name, named, registered, added to its parent. Every
// registration and addition may run scripts that delete the child or the
// parent, so each step answers the child only while it is still alive.
// Main thread only.
#pragma once

#include "gui/core/guiControl.h"
#include "stormgild/gui/kit/kitChildren.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace Thaumarchs
{
// The phrase of the current language; "!" + key when it has none.
std::string screenPhrase(const char* key);

// "<spush><color:9ed5ff>" + heading phrase + "<spop>\n" + text phrase.
std::string twoPartTooltip(const char* headingKey, const char* textKey);

// Sets one field by name through its console type (SimObject::setStaticField);
// a field the class lacks, or an empty value, changes nothing.
void setScreenField(SimObject* object, const char* field, const std::string& value);

using ScreenFields = std::initializer_list<std::pair<const char*, const char*>>;

// The game's tab-book look (profiles, scroll and close buttons, the tab
// pieces and the divider under the tabs), set by field name on a new tab
// book before it is registered.
void setKitTabBookFields(SimObject* book);

// Gives the new child its fields (in order) and its name (none for null),
// registers it and adds it to parent (a null parent: registered only, the
// child then lies in the GUI group). Null when the child could not be
// registered, or when scripts deleted it or the parent meanwhile.
template <class T>
T* buildScreenChild(GuiControl* parent, T* child, const char* name, ScreenFields fields = {})
{
   for (const auto& [field, value] : fields)
      setScreenField(child, field, value);
   if (name)
      child->assignName(name);
   if (!parent)
      return registerOrDelete(child);
   return adoptChild(parent, child);
}

// Empties the slot and deletes the object it held, if any. The slot is
// emptied first: the object's onRemove script may delete the slot's owner.
template <class T> void deleteScreenChild(SimObjectPtr<T>& slot)
{
   T* held = slot;
   slot = nullptr;
   if (held)
      held->deleteObject();
}
} // namespace Thaumarchs
