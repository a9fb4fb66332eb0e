// MessageVector: lines, spectators, the dump file and the script interface.
#include "gui/utility/messageVector.h"

#include "console/console.h"
#include "core/fileObject.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_CONOBJECT(MessageVector);

void MessageVector::onRemove()
{
   // The lines stay in place while they are reported, so getNumLines() keeps its full value here.
   // With three lines the spectators hear LineRemoved 2, 1, 0 and then VectorGone.
   for (U32 i = getNumLines(); i-- > 0;)
      tellSpectators(LineRemoved, i);
   tellSpectators(VectorGone, 0);
   // Cleared only after VectorGone, because tellSpectators walks this list.
   mSpectators.clear();
   Parent::onRemove();
}

void MessageVector::tellSpectators(MessageCode code, U32 argument)
{
   // By index: a spectator may leave while it is told.
   for (size_t i = 0; i < mSpectators.size(); ++i)
      mSpectators[i].callback(mSpectators[i].key, code, argument);
}

void MessageVector::insertLine(U32 position, const char* text, S32 tag)
{
   // A position equal to the count appends; anything above it is dropped without a message.
   if (position > getNumLines())
      return;
   // The line is stored before the spectators hear of it, so they can read it with
   // getLine(position). A null text becomes an empty one.
   mMessageLines.insert(mMessageLines.begin() + position, MessageLine{text ? text : "", tag});
   tellSpectators(LineAdded, position);
}

void MessageVector::deleteLine(U32 position)
{
   if (position >= getNumLines())
      return;
   // Erased before the report: a spectator that looks up the position then finds the following
   // line, or null if the last one went. In onRemove and unregisterSpectator the reported line is
   // still there.
   mMessageLines.erase(mMessageLines.begin() + position);
   tellSpectators(LineRemoved, position);
}

const MessageVector::MessageLine* MessageVector::getLine(S32 index) const
{
   // The sign is tested before the cast to size_t. The pointer refers into the vector's storage,
   // so do not keep it across an insertion or deletion.
   return index >= 0 && index < S32(getNumLines()) ? &mMessageLines[size_t(index)] : nullptr;
}

void MessageVector::registerSpectator(SpectatorCallback callback, void* key)
{
   // The key alone identifies a spectator: a second registration under the same key is ignored,
   // even with another callback, and replays nothing.
   for (const SpectatorRef& spectator : mSpectators)
      if (spectator.key == key)
         return;
   mSpectators.push_back({callback, key});
   // Replayed in ascending order to the new spectator alone, so it can build its copy with the
   // code that handles ordinary insertions.
   for (U32 i = 0; i < getNumLines(); ++i)
      callback(key, LineAdded, i);
}

void MessageVector::unregisterSpectator(void* key)
{
   for (size_t i = 0; i < mSpectators.size(); ++i)
      if (mSpectators[i].key == key)
      {
         const SpectatorRef spectator = mSpectators[i];
         // The lines themselves stay; just this spectator is told. Counting down means each index
         // is the last one left in its own copy, so nothing there has to shift.
         for (U32 line = getNumLines(); line-- > 0;)
            spectator.callback(key, LineRemoved, line);
         mSpectators.erase(mSpectators.begin() + std::ptrdiff_t(i));
         return;
      }
   Con::errorf("MessageVector::unregisterSpectator: tried to unregister a spectator that isn't subscribed!");
}

void MessageVector::dump(const char* fileName, const char* header)
{
   const char* name = getName() ? getName() : "";
   Con::printf("Dumping message vector %s to %s...", name, fileName);
   FileObject file;
   if (!file.openForWrite(fileName))
      return;
   if (header)
      file.writeLine(reinterpret_cast<const U8*>(header));
   // The temporary string lives until the end of the full expression, so its characters are still
   // valid inside writeLine.
   file.writeLine(reinterpret_cast<const U8*>(std::to_string(getNumLines()).c_str()));
   for (const MessageLine& line : mMessageLines)
   {
      // A line "hello" with tag 3 is written as "3 hello".
      const std::string text = std::to_string(line.messageTag) + " " + line.message;
      file.writeLine(reinterpret_cast<const U8*>(text.c_str()));
   }
   file.close();
}

// --- script methods ------------------------------------------------------------------------------

namespace
{
const char* copyForScript(const std::string& text)
{
   // The extra byte holds the terminator. Copying keeps the script's result independent of the
   // line, which may be deleted later.
   char* out = Con::getReturnBuffer(U32(text.size() + 1));
   std::memcpy(out, text.c_str(), text.size() + 1);
   return out;
}
} // namespace

ConsoleMethod(MessageVector, clear, void, 2, 2, "()")
{
   // Going through deleteLine tells the spectators of each removal; taking the last line each time
   // avoids moving the others.
   while (object->getNumLines() > 0)
      object->deleteLine(object->getNumLines() - 1);
}

ConsoleMethod(MessageVector, pushBackLine, void, 4, 4, "(text, tag)")
{
   object->insertLine(object->getNumLines(), argv[2], strToInt(argv[3]));
}

ConsoleMethod(MessageVector, popBackLine, bool, 2, 2, "()")
{
   if (object->getNumLines() == 0)
   {
      Con::errorf("MessageVector::popBackLine(): underflow");
      return false;
   }
   object->deleteLine(object->getNumLines() - 1);
   return true;
}

ConsoleMethod(MessageVector, pushFrontLine, void, 3, 4, "(text[, tag = 0])")
{
   // argc also counts the method name and the object, so the first script argument is argv[2] and
   // a given tag makes argc 4.
   object->insertLine(0, argv[2], argc > 3 ? strToInt(argv[3]) : 0);
}

ConsoleMethod(MessageVector, popFrontLine, bool, 2, 2, "()")
{
   if (object->getNumLines() == 0)
   {
      Con::errorf("MessageVector::popFrontLine(): underflow");
      return false;
   }
   object->deleteLine(0);
   return true;
}

ConsoleMethod(MessageVector, insertLine, bool, 4, 5, "(position, text[, tag = 0])")
{
   const U32 position = U32(strToInt(argv[2])); // a negative position lies beyond any count
   // insertLine ignores a bad position silently, so the bound is tested here too, to give the
   // script a result.
   if (position > object->getNumLines())
      return false;
   object->insertLine(position, argv[3], argc > 4 ? strToInt(argv[4]) : 0);
   return true;
}

ConsoleMethod(MessageVector, deleteLine, bool, 3, 3, "(position)")
{
   // A negative position wraps to a huge one, -1 to 4294967295, and fails the bound below.
   const U32 position = U32(strToInt(argv[2]));
   if (position >= object->getNumLines())
      return false;
   object->deleteLine(position);
   return true;
}

ConsoleMethod(MessageVector, dump, void, 3, 4, "(fileName[, header])")
{
   object->dump(argv[2], argc > 3 ? argv[3] : nullptr);
}

ConsoleMethod(MessageVector, getNumLines, S32, 2, 2, "()")
{
   return S32(object->getNumLines());
}

// A negative index is out of bounds like one past the last line.
ConsoleMethod(MessageVector, getLineText, const char*, 3, 3, "(index)")
{
   const MessageVector::MessageLine* line = object->getLine(strToInt(argv[2]));
   if (!line)
   {
      Con::errorf("MessageVector::getLineText(con): out of bounds line");
      return "";
   }
   return copyForScript(line->message);
}

ConsoleMethod(MessageVector, getLineTag, S32, 3, 3, "(index)")
{
   const MessageVector::MessageLine* line = object->getLine(strToInt(argv[2]));
   if (!line)
   {
      Con::errorf("MessageVector::getLineTag(con): out of bounds line");
      // 0 can also be a real tag; the error message tells the two apart.
      return 0;
   }
   return line->messageTag;
}

ConsoleMethod(MessageVector, getLineTextByTag, const char*, 3, 3, "(tag)")
{
   const S32 tag = strToInt(argv[2]);
   for (U32 i = 0; i < object->getNumLines(); ++i)
      if (object->getLine(S32(i))->messageTag == tag)
         return copyForScript(object->getLine(S32(i))->message);
   // A matching line with empty text gives the same result; getLineIndexByTag distinguishes them,
   // as it returns -1 for no match.
   return "";
}

ConsoleMethod(MessageVector, getLineIndexByTag, S32, 3, 3, "(tag)")
{
   const S32 tag = strToInt(argv[2]);
   // The lowest index wins: with tags 5, 7, 7 a search for 7 returns 1.
   for (U32 i = 0; i < object->getNumLines(); ++i)
      if (object->getLine(S32(i))->messageTag == tag)
         return S32(i);
   return -1;
}
