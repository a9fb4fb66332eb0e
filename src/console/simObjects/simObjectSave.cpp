// Saving objects as script text. An object file holds the object block
// between two marker lines; saving replaces only that block:
//
//   ...lines kept...
//   //--- OBJECT WRITE BEGIN ---
//   new Class(name) {
//      field = "escaped value";
//         dynamicField = "value";
//   };
//   //--- OBJECT WRITE END ---
//   ...lines kept...
//
// Lines end in CR LF; one indentation level is three blanks.
#include "console/simObjects/simObject.h"

#include "core/resManager.h"

#include "console/consoleTypes.h"
#include "core/fileStream.h"
#include "core/stringTable.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
const char* const kBeginMarker = "//--- OBJECT WRITE BEGIN ---";
const char* const kEndMarker = "//--- OBJECT WRITE END ---";

void writeText(Stream& stream, const char* text)
{
   stream.writeBytes(U32(std::strlen(text)), text);
}

void writeTabs(Stream& stream, U32 tabStop)
{
   for (U32 i = 0; i < tabStop; ++i)
      writeText(stream, "   ");
}

// name = "escaped value";
void writeAssignment(Stream& stream, U32 tabStop, const std::string& name, const char* value)
{
   // Room for four characters per byte of the value plus the terminator: a value of 10 bytes gets
   // a buffer of 41.
   std::vector<char> escaped(std::strlen(value) * 4 + 1);
   Con::expandEscape(escaped.data(), value);
   writeTabs(stream, tabStop);
   writeText(stream, name.c_str());
   writeText(stream, " = \"");
   writeText(stream, escaped.data());
   writeText(stream, "\";\r\n");
}

// A file name under $DocRoot is written "./...", one under $ModRoot "~/...".
std::string relativeFilename(const char* value)
{
   // save sets both variables before it writes. For "game/data/a.mis" they are "game/data/" and
   // "game/", so "game/data/x.png" becomes "./x.png" and "game/art/y.png" becomes "~/art/y.png".
   // $DocRoot has to be tried first: $ModRoot is a prefix of it and would match the same values.
   const char* roots[] = {Con::getVariable("$DocRoot"), Con::getVariable("$ModRoot")};
   const char* marks[] = {".", "~"};
   for (int i = 0; i < 2; ++i)
   {
      size_t length = std::strlen(roots[i]);
      // An empty root would match every value, hence the test of its length. A root ends in '/',
      // and starting at length - 1 keeps that slash right after the mark.
      if (length && strncasecmp(value, roots[i], length) == 0)
         return std::string(marks[i]) + (value + length - 1);
   }
   return value;
}

// The lines of a file, without their line ends.
std::vector<std::string> readLines(const char* fileName)
{
   std::vector<std::string> lines;
   FileStream file;
   if (!file.open(fileName, Stream::Read))
      return lines;
   std::string text(file.getStreamSize(), '\0');
   if (!text.empty() && !file.readBytes(U32(text.size()), text.data()))
      return lines;
   // A last line without '\n' is still taken, and a final '\n' adds no empty line: "a\r\nb" and
   // "a\r\nb\r\n" both give "a" and "b".
   for (size_t start = 0; start < text.size();)
   {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end == std::string::npos ? end : end - start);
      if (!line.empty() && line.back() == '\r')
         line.pop_back();
      lines.push_back(line);
      start = end == std::string::npos ? text.size() : end + 1;
   }
   return lines;
}

// "path/to/" up to the last (or first) '/', empty when there is none.
std::string rootOf(const char* fileName, bool last)
{
   const char* slash = last ? std::strrchr(fileName, '/') : std::strchr(fileName, '/');
   return slash ? std::string(fileName, size_t(slash - fileName + 1)) : std::string();
}
} // namespace

// Names are written into script as they are: only identifiers are, so that
// no name read back runs as script. Any other name is left out.
bool SimObject::isScriptIdentifier(const char* name)
{
   // The cast keeps bytes above 127 from reaching isalpha as negative numbers, for which its
   // behaviour is undefined. "_a1" passes; "1a", "a b" and the empty name fail.
   if (!name || !(std::isalpha(static_cast<unsigned char>(*name)) || *name == '_'))
      return false;
   for (const char* c = name + 1; *c; ++c)
      if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_')
         return false;
   return true;
}

// An unusable name does not stop the object from being written: the empty string makes the header
// "new Class() {", here and in SimSet::writeObject.
const char* SimObject::getScriptWritableName()
{
   if (!objectName || !*objectName)
      return "";
   if (isScriptIdentifier(objectName))
      return objectName;
   Con::warnf("SimObject::writeObject: name '%s' of object %d is no identifier; written without it",
              objectName, S32(getId()));
   return "";
}

// Asked about class fields as well as dynamic ones. An empty value gets no line, so reading the
// file back leaves such a field as the new object had it.
bool SimObject::shouldWriteDynamicField(StringTableEntry, const char* value)
{
   return value && *value;
}

void SimObject::writeStaticField(Stream& stream, U32 tabStop, const FieldDescriptor& field,
                                 S32 index)
{
   char indexText[16];
   std::snprintf(indexText, sizeof(indexText), "%d", index);
   std::string value = getDataField(field.pFieldname, indexText);
   if (!shouldWriteDynamicField(field.pFieldname, value.c_str()))
      return;
   if (field.type == TypeFilename)
      value = relativeFilename(value.c_str());
   std::string name = field.pFieldname;
   // An element of an array is written with its index, as in name[2]; a field of one element is
   // written bare, although it too was read with index "0".
   if (field.elementCount > 1)
      name += "[" + std::string(indexText) + "]";
   writeAssignment(stream, tabStop, name, value.c_str());
}

void SimObject::writeDynamicFields(Stream& stream, U32 tabStop)
{
   AbstractClassRep* rep = getClassRep();
   for (SimFieldDictionaryIterator it(mFieldDictionary); *it; ++it)
   {
      SimFieldDictionary::Entry* entry = *it;
      // A slot that bears the name of a class field is passed over: those are written from the
      // class's own field list, and a second assignment here would override the first when the
      // script runs.
      if ((rep && rep->findField(entry->slotName)) || !shouldWriteDynamicField(entry->slotName, entry->value))
         continue;
      if (!isScriptIdentifier(entry->slotName))
      {
         Con::warnf("SimObject::writeObject: field '%s' of object %d is no identifier; left out",
                    entry->slotName, S32(getId()));
         continue;
      }
      writeAssignment(stream, tabStop, entry->slotName, entry->value);
   }
}

void SimObject::writeFields(Stream& stream, U32 tabStop)
{
   // Fields with a negative type are skipped; the others get one call per element. The dynamic
   // fields follow, one level deeper.
   if (AbstractClassRep* rep = getClassRep())
      for (const FieldDescriptor& field : rep->mFieldList)
         for (S32 i = 0; field.type >= 0 && i < field.elementCount; ++i)
            writeStaticField(stream, tabStop, field, i);
   if (mFieldDictionary && mCanSaveFieldDictionary)
      writeDynamicFields(stream, tabStop + 1);
}

void SimObject::writeObject(Stream& stream, U32 tabStop, U32 flags)
{
   // An unselected object writes nothing at all. SimSet's version differs: it leaves out its own
   // block but still passes the flags on to its members.
   if ((flags & SelectedOnly) && !isSelected())
      return;
   char header[512];
   std::snprintf(header, sizeof(header), "new %s(%s) {\r\n", getClassName(), getScriptWritableName());
   writeTabs(stream, tabStop);
   writeText(stream, header);
   writeFields(stream, tabStop + 1);
   writeTabs(stream, tabStop);
   writeText(stream, "};\r\n");
}

bool SimObject::save(const char* fileName, bool selectedOnly)
{
   // Saved objects are written only below the working directory.
   if (!ResManager::isWritablePath(fileName))
   {
      Con::errorf("SimObject::save - refusing to write '%s': not a path below the working directory",
                  fileName ? fileName : "");
      return false;
   }
   // Must come before the file is opened for writing, since the kept lines are written back into
   // the same file.
   std::vector<std::string> lines = readLines(fileName);
   FileStream file;
   if (!ResManager::openFileForWrite(file, fileName))
      return false;
   // Set only once the file is open, so a refused save leaves both alone, and before writeObject,
   // whose file name fields are shortened by them.
   Con::setVariable("$DocRoot", rootOf(fileName, true).c_str());
   Con::setVariable("$ModRoot", rootOf(fileName, false).c_str());

   size_t line = 0;
   // Stops at the begin marker without passing it. With no marker in the file every line is kept
   // and the block goes at the end.
   for (; line < lines.size() && lines[line] != kBeginMarker; ++line)
      writeText(file, (lines[line] + "\r\n").c_str());
   writeText(file, kBeginMarker);
   writeText(file, "\r\n");
   writeObject(file, 0, selectedOnly ? U32(SelectedOnly) : 0u);
   writeText(file, kEndMarker);
   writeText(file, "\r\n");
   // Drops the old block up to and including its end marker. With no begin marker, line is already
   // at the end and neither this loop nor the next does anything.
   while (line < lines.size() && lines[line++] != kEndMarker)
      ;
   for (; line < lines.size(); ++line)
      writeText(file, (lines[line] + "\r\n").c_str());

   // Empty roots match nothing in relativeFilename, so objects written outside a save keep their
   // file names whole.
   Con::setVariable("$DocRoot", "");
   Con::setVariable("$ModRoot", "");
   return true;
}
