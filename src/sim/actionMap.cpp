// ActionMap: binding, the binding queries, dispatch with the break table and
// the value transforms, push and pop. Names are in actionMapNames.cpp, the
// binding file in actionMapSave.cpp, the script methods in actionMapConsole.cpp.
#include "sim/actionMap.h"

#include "console/console.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/stringTable.h"
#include "platform/platformInput.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

// Turns input events into script calls. A map keeps, for each device type and instance, a list of
// nodes matched by modifiers and event code; a node holds either a function that receives the
// event's value or a pair of make and break commands. Events reach the maps of the active set,
// where index 0 is served by handleEventGlobal and the rest, from the top down, by handleEvent,
// until one takes the event. A press leaves an entry in a table shared by all maps, and the
// release is served from that entry, so rebinding or popping a map in between does not change what
// the release runs.
IMPLEMENT_CONOBJECT(ActionMap);

namespace
{
// A handled press waiting for its release: what the node held when it took it.
struct BreakEntry
{
   // Device type, device instance and objInst together identify the input; processPress keeps at
   // most one entry for each such combination.
   U32 deviceType;
   U32 deviceInst;
   U32 objInst;
   StringTableEntry consoleFunction;
   bool hasBreakCommand;
   // An owned copy, as the node may be rebound or erased before the release comes.
   std::string breakConsoleCommand;
   U32 flags;
   F32 deadZoneBegin;
   F32 deadZoneEnd;
   F32 scaleFactor;
};

std::vector<BreakEntry>& breakTable()
{
   static std::vector<BreakEntry> table;
   return table;
}

// The exponent of the non-linear transform: e in single precision.
constexpr F32 NonLinearExponent = 2.7182817f;

// The value transform of a node or break entry: inversion, scale, then (not
// for mouse moves) dead zone and the non-linear curve.
F32 transformValue(F32 v, U32 flags, F32 scale, F32 dzBegin, F32 dzEnd, bool move,
                   bool mouseMove)
{
   // A button value runs from 0 to 1, so inverting turns 1 into 0; an axis is centred on 0 and
   // changes sign instead.
   if (flags & ActionMap::Inverted)
      v = move ? -v : 1.0f - v;
   if (flags & ActionMap::HasScale)
      v *= scale;
   // Mouse moves are distances rather than positions in a fixed range, so only inversion and scale
   // apply to them.
   if (mouseMove)
      return v;
   // The dead zone is compared with the value after inversion and scaling, so its bounds are in
   // those units.
   if (flags & ActionMap::HasDeadZone)
   {
      if (v >= dzBegin && v <= dzEnd)
         v = 0.0f;
      else
      {
         F32 f = 1.0f / (1.0f - dzBegin);
         v = v > 0.0f ? (v - dzBegin) * f : (v + dzBegin) * f;
      }
   }
   // The sign is put aside because pow of a negative base with a fractional exponent is NaN. 0.5
   // becomes about 0.15 and -0.5 about -0.15.
   if (flags & ActionMap::NonLinear)
      v = (v < 0.0f ? -1.0f : 1.0f) * std::pow(std::fabs(v), NonLinearExponent);
   return v;
}

void callFunction(StringTableEntry function, F32 value)
{
   char text[32];
   // Script functions take text; %g keeps six significant digits, which fits the buffer for any
   // float.
   std::snprintf(text, sizeof(text), "%g", double(value));
   Con::executef(2, function, text);
}

bool sameFunction(const ActionMap::Node& node, const char* function)
{
   // Command nodes never match, and names are compared without regard to case.
   return !(node.flags & ActionMap::BindCmd) && node.consoleFunction &&
          !strcasecmp(node.consoleFunction, function);
}

SimSet* activeSet()
{
   return dynamic_cast<SimSet*>(Sim::getStandardObject("ActiveActionMapSet"));
}

ActionMap* mapAt(SimSet* set, U32 index)
{
   // The index must be below the set's size; callers check that. A member that is not an ActionMap
   // gives null, which callers skip.
   return dynamic_cast<ActionMap*>(set->at(index));
}
} // namespace

ActionMap::ActionMap() = default;
ActionMap::~ActionMap() = default;

bool ActionMap::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Joining the group is optional: without it the map is still added successfully.
   if (SimGroup* group = dynamic_cast<SimGroup*>(Sim::getStandardObject("ActionMapGroup")))
      group->addObject(this);
   return true;
}

// --- device maps and nodes -----------------------------------------------------

ActionMap::DeviceMap* ActionMap::findDeviceMap(U32 type, U32 inst)
{
   for (DeviceMap& device : mDeviceMaps)
      if (device.deviceType == type && device.deviceInst == inst)
         return &device;
   return nullptr;
}

ActionMap::DeviceMap& ActionMap::getDeviceMap(U32 type, U32 inst)
{
   // Creates the device map on demand, for binding. Lookups use findDeviceMap, so that asking
   // about an unbound device adds nothing.
   if (DeviceMap* device = findDeviceMap(type, inst))
      return *device;
   mDeviceMaps.push_back(DeviceMap{type, inst, {}});
   return mDeviceMaps.back();
}

ActionMap::Node& ActionMap::getNode(DeviceMap& device, const EventDescriptor& desc)
{
   // Modifiers and code together identify a node, so binding the same input again reuses its node
   // and the caller has to overwrite every field. A new node goes to the end of the list, behind
   // those that findNode tries first.
   for (Node& node : device.nodeMap)
      if (node.modifiers == desc.flags && node.action == desc.eventCode)
         return node;
   Node node;
   node.modifiers = desc.flags;
   node.action = desc.eventCode;
   device.nodeMap.push_back(node);
   return device.nodeMap.back();
}

// The first node answering (modifiers, code): an "anykey" node answers the
// codes 33..126 at its modifiers.
const ActionMap::Node* ActionMap::findNode(U32 type, U32 inst, U32 modifiers, U32 code)
{
   DeviceMap* device = findDeviceMap(type, inst);
   if (!device)
      return nullptr;
   // Modifiers must match exactly once normalized; trying again without modifiers is left to
   // findEventNode.
   U32 mask = normalizeModifiers(modifiers);
   for (const Node& node : device->nodeMap)
   {
      if (node.modifiers != mask)
         continue;
      // List order decides: an "anykey" node bound before a specific key in its range answers for
      // that key, and one bound after it does not.
      if (node.action == KEY_ANYKEY && code >= KEY_A && code <= 126)
         return &node;
      if (node.action == code)
         return &node;
   }
   return nullptr;
}

// The node a device and binding text name exactly or through "anykey"; null
// when either text does not parse or the map has no such binding.
const ActionMap::Node* ActionMap::lookupNode(const char* device, const char* action)
{
   U32 type = 0, inst = 0;
   EventDescriptor desc;
   if (!getDeviceTypeAndInstance(device, type, inst) || !createEventDescriptor(action, &desc))
      return nullptr;
   return findNode(type, inst, desc.flags, desc.eventCode);
}

void ActionMap::removeFunctionBindings(StringTableEntry function)
{
   // Searches all devices of this map, so a function has one binding per map: binding it to a
   // second input releases the first.
   for (DeviceMap& device : mDeviceMaps)
      std::erase_if(device.nodeMap, [&](const Node& node) { return sameFunction(node, function); });
}

// --- binding --------------------------------------------------------------------

namespace
{
struct BindOptions
{
   U32 flags = 0;
   F32 deadZoneBegin = 0.0f;
   F32 deadZoneEnd = 0.0f;
   F32 scale = 1.0f;
   const char* function = nullptr;
};

U32 parseFlagLetters(const char* word)
{
   U32 flags = 0;
   for (const char* c = word; *c; ++c)
      switch (*c)
      {
      // Letters may come in any order and case, R and S mean the same, and unknown letters are
      // ignored.
      case 'D': case 'd': flags |= ActionMap::HasDeadZone; break;
      case 'I': case 'i': flags |= ActionMap::Inverted; break;
      case 'N': case 'n': flags |= ActionMap::NonLinear; break;
      case 'R': case 'r': case 'S': case 's': flags |= ActionMap::HasScale; break;
      default: break;
      }
   return flags;
}

// Reads [flags, [dead zone], [scale]], function from args[2..]; false when
// the count does not fit the flags.
bool parseBindOptions(S32 argc, const char** args, BindOptions& out)
{
   // The first two arguments are device and action. With three arguments the third is the function
   // and there are no flags.
   S32 next = 2;
   if (argc > 3)
   {
      out.flags = parseFlagLetters(args[next++]);
      // The dead zone comes before the scale whatever the order of the letters. "SD", "0.1 0.2",
      // "2", "fn" makes argc 6: next goes from 2 to 5, where the function stands. A number that
      // does not parse leaves its bound at 0.
      if ((out.flags & ActionMap::HasDeadZone) && next < argc)
         std::sscanf(args[next++], "%g %g", &out.deadZoneBegin, &out.deadZoneEnd);
      if ((out.flags & ActionMap::HasScale) && next < argc)
         out.scale = F32(std::atof(args[next++]));
   }
   // Exactly one argument, the function, must be left; too few or too many are refused.
   if (next != argc - 1)
      return false;
   out.function = args[next];
   return true;
}
} // namespace

bool ActionMap::processBind(S32 argc, const char** args)
{
   U32 type = 0, inst = 0;
   EventDescriptor desc;
   if (argc < 3)
      return false;
   if (!getDeviceTypeAndInstance(args[0], type, inst))
      return Con::printf("processBind: unknown device: %s", args[0]), false;
   if (!createEventDescriptor(args[1], &desc))
      return Con::printf("Could not create a description for binding: %s", args[1]), false;
   BindOptions options;
   if (!parseBindOptions(argc, args, options))
      return Con::printf("Improperly specified bind for key: %s", args[2]), false;

   StringTableEntry function = StringTable::insert(options.function);
   // Done before getNode, since erasing afterwards would remove the very node just given this
   // function. An empty name is left out, so several inputs may be bound to nothing.
   if (options.function[0])
      removeFunctionBindings(function);
   Node& node = getNode(getDeviceMap(type, inst), desc);
   // The node may come from an earlier binding, so each field is set, and assigning the flags
   // without BindCmd turns a command node back into a function node.
   node.flags = options.flags;
   node.deadZoneBegin = options.deadZoneBegin;
   node.deadZoneEnd = options.deadZoneEnd;
   node.scaleFactor = options.scale;
   node.makeConsoleCommand.clear();
   node.breakConsoleCommand.clear();
   node.consoleFunction = function;
   return true;
}

// A command binding forgets any function the node had, so that its release
// runs its break command and never a function of an earlier binding.
bool ActionMap::processBindCmd(const char* device, const char* action, const char* makeCmd,
                               const char* breakCmd)
{
   U32 type = 0, inst = 0;
   EventDescriptor desc;
   if (!getDeviceTypeAndInstance(device, type, inst))
      return Con::printf("processBindCmd: unknown device: %s", device), false;
   if (!createEventDescriptor(action, &desc))
      return Con::printf("Could not create a description for binding: %s", action), false;
   Node& node = getNode(getDeviceMap(type, inst), desc);
   // BindCmd replaces all other flags: commands receive no value, so there is nothing to invert or
   // scale.
   node.flags = BindCmd;
   node.deadZoneBegin = node.deadZoneEnd = 0.0f;
   node.scaleFactor = 1.0f;
   node.consoleFunction = nullptr;
   node.makeConsoleCommand = makeCmd ? makeCmd : "";
   node.breakConsoleCommand = breakCmd ? breakCmd : "";
   return true;
}

bool ActionMap::processUnbind(const char* device, const char* action)
{
   U32 type = 0, inst = 0;
   EventDescriptor desc;
   if (!getDeviceTypeAndInstance(device, type, inst) || !createEventDescriptor(action, &desc))
      return false;
   // Uses the plain lookup, so unbinding on a device without bindings creates no device map.
   DeviceMap* map = findDeviceMap(type, inst);
   if (!map)
      return false;
   // Compares exactly, unlike findNode, so unbinding a single key leaves an "anykey" binding in
   // place. The result is true even when no node matched, as long as the device has a map.
   std::erase_if(map->nodeMap, [&](const Node& node) {
      return node.modifiers == desc.flags && node.action == desc.eventCode;
   });
   return true;
}

// --- queries ---------------------------------------------------------------------

const char* ActionMap::getBinding(const char* function)
{
   for (const DeviceMap& device : mDeviceMaps)
      for (const Node& node : device.nodeMap)
      {
         // The first match is enough, because processBind leaves a named function at one input
         // only.
         if (!sameFunction(node, function))
            continue;
         char deviceName[16], key[16];
         // An input without a printable device or key name is reported like an unbound one.
         if (!getDeviceName(device.deviceType, device.deviceInst, deviceName) ||
             !getKeyString(node.action, key))
            return "";
         char* out = Con::getReturnBuffer(64);
         std::snprintf(out, 64, "%s\t%s%s", deviceName, getModifierString(node.modifiers), key);
         return out;
      }
   return "";
}

const char* ActionMap::getCommand(const char* device, const char* action)
{
   const Node* node = lookupNode(device, action);
   if (!node)
      return "";
   // A function binding gives just the function's name; a command binding gives make and break
   // command separated by a tab, present even if both are empty.
   if (!(node->flags & BindCmd))
      return node->consoleFunction ? node->consoleFunction : "";
   // The 2 is for the tab and the terminating null: commands of 1 and 2 characters need 5 bytes.
   U32 size = U32(node->makeConsoleCommand.size() + node->breakConsoleCommand.size() + 2);
   char* out = Con::getReturnBuffer(size);
   std::snprintf(out, size, "%s\t%s", node->makeConsoleCommand.c_str(),
                 node->breakConsoleCommand.c_str());
   return out;
}

const ActionMap::Node* ActionMap::findQueriedNode(const char* device, const char* action)
{
   const Node* node = lookupNode(device, action);
   if (!node)
      Con::errorf("The input event specified by %s %s is not in this action map!", device, action);
   return node;
}

bool ActionMap::isInverted(const char* device, const char* action)
{
   const Node* node = findQueriedNode(device, action);
   return node && (node->flags & Inverted);
}

F32 ActionMap::getScale(const char* device, const char* action)
{
   const Node* node = findQueriedNode(device, action);
   // 1 is the neutral factor, returned both for a missing binding and for one without a scale.
   return node && (node->flags & HasScale) ? node->scaleFactor : 1.0f;
}

const char* ActionMap::getDeadZone(const char* device, const char* action)
{
   const Node* node = findQueriedNode(device, action);
   if (!node)
      return "";
   // Lets the caller tell a binding without a dead zone from a missing binding, which gives the
   // empty string.
   if (!(node->flags & HasDeadZone))
      return "0 0";
   char* out = Con::getReturnBuffer(64);
   std::snprintf(out, 64, "%g %g", double(node->deadZoneBegin), double(node->deadZoneEnd));
   return out;
}

// --- dispatch --------------------------------------------------------------------

// The node for an event's code at its modifiers, else without modifiers.
const ActionMap::Node* ActionMap::findEventNode(const InputEvent& event, U32 code)
{
   const Node* node = findNode(event.deviceType, event.deviceInst, event.modifier, code);
   // Lets a plain binding keep working while a modifier is held, unless this map binds that
   // combination itself.
   if (!node && event.modifier != 0)
      node = findNode(event.deviceType, event.deviceInst, 0, code);
   return node;
}

bool ActionMap::processPress(const InputEvent& event)
{
   // Presses are matched by objInst, whereas moves are matched by objType.
   const Node* found = findEventNode(event, event.objInst);
   if (!found)
      return false;
   // A copy: what the press runs may rebind, unbind or delete this map.
   const Node node = *found;
   if (node.flags & BindCmd)
      Con::evaluate(node.makeConsoleCommand.c_str(), false);
   else if (node.consoleFunction && node.consoleFunction[0])
      callFunction(node.consoleFunction,
                   transformValue(event.fValue, node.flags, node.scaleFactor,
                                  node.deadZoneBegin, node.deadZoneEnd, false, false));

   // Filled from the copy after the script has run, so it describes the binding that took the
   // press even if that script changed it.
   BreakEntry entry{event.deviceType, event.deviceInst, event.objInst,
                    node.consoleFunction,      (node.flags & BindCmd) != 0,
                    node.breakConsoleCommand,  node.flags,
                    node.deadZoneBegin,        node.deadZoneEnd,
                    node.scaleFactor};
   // A second press without a release between them replaces the entry, so that one release later
   // runs one break action.
   for (BreakEntry& existing : breakTable())
      if (existing.deviceType == entry.deviceType && existing.deviceInst == entry.deviceInst &&
          existing.objInst == entry.objInst)
         return existing = std::move(entry), true;
   breakTable().push_back(std::move(entry));
   return true;
}

bool ActionMap::processMove(const InputEvent& event)
{
   bool mouse = event.deviceType == MouseDeviceType;
   // Moves from other device types are never handled here.
   if (!mouse && event.deviceType != JoystickDeviceType && event.deviceType != GamepadDeviceType)
      return false;
   const Node* node = findEventNode(event, event.objType);
   if (!node)
      return false;
   // A command node has no function, so a move bound to commands is taken without running
   // anything.
   if (!node->consoleFunction || !node->consoleFunction[0])
      return true;
   // The arguments are worked out before the call and the node is not touched after it, so the
   // function may rebind or delete this map.
   callFunction(node->consoleFunction,
                transformValue(event.fValue, node->flags, node->scaleFactor, node->deadZoneBegin,
                               node->deadZoneEnd, true, mouse));
   return true;
}

// A release goes to the break entry its press left, whichever map took it.
static bool processRelease(const InputEvent& event)
{
   std::vector<BreakEntry>& table = breakTable();
   for (size_t i = 0; i < table.size(); ++i)
   {
      const BreakEntry& e = table[i];
      if (e.deviceType != event.deviceType || e.deviceInst != event.deviceInst ||
          e.objInst != event.objInst)
         continue;
      // Moved out because erase invalidates e, and the script run below may change the table
      // again.
      BreakEntry entry = std::move(table[i]);
      table.erase(table.begin() + std::ptrdiff_t(i)); // before running: the call may press again
      // Uses the settings kept from the press, so an inverted button whose release value is 0
      // passes 1 to its function.
      F32 value = transformValue(event.fValue, entry.flags, entry.scaleFactor,
                                 entry.deadZoneBegin, entry.deadZoneEnd, false, false);
      if (entry.hasBreakCommand)
         Con::evaluate(entry.breakConsoleCommand.c_str(), false);
      else if (entry.consoleFunction && entry.consoleFunction[0])
         callFunction(entry.consoleFunction, value);
      return true;
   }
   // Without an entry nobody took the press, so the release is left unhandled too.
   return false;
}

bool ActionMap::processAction(const InputEvent& event)
{
   switch (event.action)
   {
   case SI_MAKE: return processPress(event);
   case SI_BREAK: return processRelease(event);
   case SI_MOVE: return processMove(event);
   default: return false;
   }
}

bool ActionMap::handleEventGlobal(const InputEvent& event)
{
   SimSet* set = activeSet();
   // Index 0 exists only in a set that is not empty.
   if (!set || set->empty())
      return false;
   ActionMap* global = mapAt(set, 0);
   return global && global->processAction(event);
}

// Tries the maps from the top of the set down to the second from the bottom.
// The set is re-read at every step: a binding may push or pop maps.
bool ActionMap::handleEvent(const InputEvent& event)
{
   SimSet* set = activeSet();
   // i counts maps, so the index is i - 1: with 3 maps the indices are 2 and then 1. Index 0 is
   // left to handleEventGlobal.
   for (U32 i = set ? set->size() : 0; i > 1; --i)
   {
      // The set shrank during the previous step; i goes down until it names a member again.
      if (i > set->size())
         continue;
      ActionMap* map = mapAt(set, i - 1);
      if (map && map->processAction(event))
         return true;
   }
   return false;
}

void ActionMap::push()
{
   if (SimSet* set = activeSet())
   {
      // Removing first brings a map that is already active to the top instead of leaving it at its
      // old place.
      set->removeObject(this);
      set->addObject(this);
   }
}

void ActionMap::pop()
{
   // Takes the map out wherever it stands, not only from the top. Its entries in the break table
   // stay, so held keys still get their release.
   if (SimSet* set = activeSet())
      set->removeObject(this);
}

void ActionMap::createGlobal()
{
   ActionMap* global = new ActionMap;
   if (!global->registerObject("GlobalActionMap"))
   {
      // An unregistered map has no other owner, so it is deleted here.
      delete global;
      Con::errorf("ActionMap::createGlobal - could not register GlobalActionMap");
      return;
   }
   // handleEventGlobal finds this map by its position at index 0, so it has to be pushed before
   // any other map.
   global->push();
}

void ActionMap::destroyGlobal()
{
   // Drops the releases still awaited, so keys held at this point run no break action when they
   // come up.
   breakTable().clear();
}

const char* getCurrentActionMapText()
{
   SimSet* set = activeSet();
   if (!set || set->empty())
      return "";
   // 16 bytes hold any 32-bit id, which has at most 10 digits. The last member is the top map, the
   // first that handleEvent tries.
   char* out = Con::getReturnBuffer(16);
   std::snprintf(out, 16, "%u", set->last()->getId());
   return out;
}
