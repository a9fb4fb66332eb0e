// The input binding file: a map written as script statements that recreate
// it when the file is executed.
//
//   // Quorix Input Map File                      (not when appending)
//   moveMap.delete();
//   new ActionMap(moveMap);
//   moveMap.bind(keyboard, "shift w", moveForward);
//   moveMap.bind(joystick0, "xaxis", SDI, "-0.2 0.2", 2, turn);
//   moveMap.bindCmd(keyboard, "f2", "echo(\"a\");", "");
//
// Flag letters S scale, D dead zone, I inverted, N non-linear; the dead zone
// ("%g %g") and the scale ("%g") follow in that order. Commands are written
// as script string literals. Lines are written whole (a cut line would not
// read back as a statement).
#include "sim/actionMap.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"

#include <cstdio>
#include <cstring>

namespace
{
// A command as the body of a script string literal.
std::string escaped(const std::string& text)
{
   std::string out(text.size() * 4 + 1, '\0');
   Con::expandEscape(out.data(), text.c_str());
   out.resize(std::strlen(out.c_str()));
   return out;
}

void appendFormat(std::string& line, const char* format, double value)
{
   char number[64];
   std::snprintf(number, sizeof(number), format, value);
   line += number;
}

void appendFlags(std::string& line, const ActionMap::Node& node)
{
   U32 flags = node.flags;
   if (!(flags & (ActionMap::HasScale | ActionMap::HasDeadZone | ActionMap::Inverted |
                  ActionMap::NonLinear)))
      return;
   line += ", ";
   if (flags & ActionMap::HasScale)
      line += 'S';
   if (flags & ActionMap::HasDeadZone)
      line += 'D';
   if (flags & ActionMap::Inverted)
      line += 'I';
   if (flags & ActionMap::NonLinear)
      line += 'N';
   if (flags & ActionMap::HasDeadZone)
   {
      char zone[64];
      std::snprintf(zone, sizeof(zone), ", \"%g %g\"", double(node.deadZoneBegin),
                    double(node.deadZoneEnd));
      line += zone;
   }
   if (flags & ActionMap::HasScale)
      appendFormat(line, ", %g", double(node.scaleFactor));
}

const char* mapName(const SimObject& map)
{
   return map.getName() ? map.getName() : map.getIdString();
}

bool openBindingFile(FileStream& file, const char* fileName, bool append)
{
   char path[1024];
   if (!Con::expandScriptFilename(path, sizeof(path), fileName))
      std::snprintf(path, sizeof(path), "%s", fileName);
   // Binding files are written only below the working directory.
   bool opened = ResManager::openFileForWrite(file, path, append);
   if (!opened)
      Con::errorf("Unable to open file '%s' for writing.", path);
   return opened;
}

void writeText(FileStream& file, const std::string& text)
{
   file.writeBytes(U32(text.size()), text.data());
}
} // namespace

bool ActionMap::buildBindLine(const DeviceMap& device, const Node& node, bool escape,
                              std::string& line) const
{
   char deviceName[16], key[16];
   if (!getDeviceName(device.deviceType, device.deviceInst, deviceName) ||
       !getKeyString(node.action, key))
      return false;
   bool command = (node.flags & BindCmd) != 0;
   line = mapName(*this);
   line += command ? ".bindCmd(" : ".bind(";
   line += deviceName;
   line += ", \"";
   line += getModifierString(node.modifiers);
   line += key;
   line += '"';
   appendFlags(line, node);
   if (command)
   {
      line += ", \"" + (escape ? escaped(node.makeConsoleCommand) : node.makeConsoleCommand);
      line += "\", \"" + (escape ? escaped(node.breakConsoleCommand) : node.breakConsoleCommand);
      line += '"';
   }
   else
   {
      line += ", ";
      line += node.consoleFunction ? node.consoleFunction : "";
   }
   line += ");";
   return true;
}

void ActionMap::dumpActionMap(const char* fileName, bool append) const
{
   std::string line;
   if (!fileName || !fileName[0])
   {
      for (const DeviceMap& device : mDeviceMaps)
         for (const Node& node : device.nodeMap)
            if (buildBindLine(device, node, false, line))
               Con::printf("%s", line.c_str());
      return;
   }
   FileStream file;
   if (!openBindingFile(file, fileName, append))
      return;
   if (!append)
      writeText(file, "// Quorix Input Map File\n");
   const char* name = mapName(*this);
   writeText(file, std::string(name) + ".delete();\nnew ActionMap(" + name + ");\n");
   for (const DeviceMap& device : mDeviceMaps)
      for (const Node& node : device.nodeMap)
         if (buildBindLine(device, node, true, line))
            writeText(file, line + "\n");
   file.close();
}
