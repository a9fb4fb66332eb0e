// ActionMap: binds input events to script. A key, button or axis of a named
// device, optionally with modifier keys, either calls a script function with
// the event's (transformed) value or evaluates one script text on press and
// another on release.
//
// Maps take part in dispatch while they are in "ActiveActionMapSet": the map
// at the bottom (GlobalActionMap, pushed at start-up) sees every event before
// the GUI, the others after it, topmost first. A handled press leaves an
// entry in the one process-wide break table, so the matching release reaches
// the same binding even when maps were pushed or popped in between.
// `save` writes a map as script statements that recreate it (the input
// binding file). Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "platform/event.h"

#include <string>
#include <vector>

class ActionMap : public SimObject
{
public:
   typedef SimObject Parent;

   enum NodeFlags : U32
   {
      HasScale = 2,
      HasDeadZone = 4,
      Inverted = 8,
      NonLinear = 16,
      BindCmd = 32,
   };

   // One binding. Commands are held only by command bindings. (Nodes hold
   // strings, so the standard vector keeps them: the engine's Vector moves
   // its storage with realloc, which strings do not survive.)
   struct Node
   {
      U32 modifiers = 0; // normalised mask
      U32 action = 0;    // key, button, axis, hat or pad code; KEY_ANYKEY
      U32 flags = 0;
      F32 deadZoneBegin = 0.0f;
      F32 deadZoneEnd = 0.0f;
      F32 scaleFactor = 1.0f;
      StringTableEntry consoleFunction = nullptr;
      std::string makeConsoleCommand;
      std::string breakConsoleCommand;
   };

   struct DeviceMap
   {
      U32 deviceType = 0;
      U32 deviceInst = 0;
      std::vector<Node> nodeMap; // in binding order
   };

   // The parsed form of a binding text ("shift-ctrl x").
   struct EventDescriptor
   {
      U8 flags = 0;      // normalised modifier mask
      U16 eventCode = 0; // object code
   };

   ActionMap();
   ~ActionMap() override;
   DECLARE_CONOBJECT(ActionMap);
   bool onAdd() override;

   // --- binding ("bind", "bindCmd", "unbind") ---------------------------------
   // args: device, action, [flags, [dead zone], [scale]], function.
   bool processBind(S32 argc, const char** args);
   bool processBindCmd(const char* device, const char* action, const char* makeCmd,
                       const char* breakCmd);
   bool processUnbind(const char* device, const char* action);

   // --- queries ----------------------------------------------------------------
   // "device\tmodifiers key" of the first function binding of function; "".
   const char* getBinding(const char* function);
   const char* getCommand(const char* device, const char* action);
   bool isInverted(const char* device, const char* action);
   F32 getScale(const char* device, const char* action);
   const char* getDeadZone(const char* device, const char* action);
   const std::vector<DeviceMap>& getDeviceMaps() const { return mDeviceMaps; }

   // --- the binding file -------------------------------------------------------
   // With a file name writes the map as script (appending when asked); without
   // one prints the binding lines to the console.
   void dumpActionMap(const char* fileName, bool append) const;
   // The script line of one node (no newline); false when the key has no name.
   bool buildBindLine(const DeviceMap& device, const Node& node, bool escape,
                      std::string& line) const;

   // --- dispatch ---------------------------------------------------------------
   bool processAction(const InputEvent& event);
   static bool handleEventGlobal(const InputEvent& event);
   static bool handleEvent(const InputEvent& event);
   void push();
   void pop();

   // Creates the map named "GlobalActionMap" and pushes it first.
   static void createGlobal();
   // Forgets the break table (the maps themselves belong to ActionMapGroup).
   static void destroyGlobal();

   // --- names (actionMapNames.cpp) ----------------------------------------------
   static bool createEventDescriptor(const char* text, EventDescriptor* out);
   // "keyboard", "mouse", "joystick", "xinput" + an optional number.
   static bool getDeviceTypeAndInstance(const char* text, U32& type, U32& inst);
   // Into a 16-byte buffer; false (with an error) for an unknown type.
   static bool getDeviceName(U32 type, U32 inst, char* buffer);
   // Into a 16-byte buffer; false (with an error) when the code has no name.
   static bool getKeyString(U32 code, char* buffer);
   // "shift ", "ctrl-alt ", ... for a normalised mask; "" for any other.
   static const char* getModifierString(U32 modifiers);
   static U32 normalizeModifiers(U32 modifiers);
   // The modifier prefix and the object name of an event; "" without a name.
   static std::string getEventText(const InputEvent& event);

private:
   DeviceMap* findDeviceMap(U32 type, U32 inst);
   DeviceMap& getDeviceMap(U32 type, U32 inst);
   const Node* findNode(U32 type, U32 inst, U32 modifiers, U32 code);
   // The exact node for a descriptor, appended when missing.
   Node& getNode(DeviceMap& device, const EventDescriptor& desc);
   const Node* lookupNode(const char* device, const char* action);
   const Node* findEventNode(const InputEvent& event, U32 code);
   // Parses a device and action text for the queries; null (with an error
   // naming both) when the map has no such binding.
   const Node* findQueriedNode(const char* device, const char* action);
   void removeFunctionBindings(StringTableEntry function);
   bool processPress(const InputEvent& event);
   bool processMove(const InputEvent& event);

   std::vector<DeviceMap> mDeviceMaps; // in the order first bound
};

// The body of the script function getCurrentActionMap: the id of the top
// map of ActiveActionMapSet as text, "" when the set is empty.
const char* getCurrentActionMapText();
