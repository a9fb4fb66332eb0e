// MessageVector: a script-visible list of text lines, each with an integer
// tag, watched by any number of spectators. Every insertion and deletion is
// reported to each spectator in registration order; a new spectator is told
// of every existing line as inserted, and one that leaves is told of every
// line as deleted, last first. Removing the vector reports every line as
// deleted and then that the vector is gone, and forgets all spectators.
//
// The lines' texts are copies owned by the vector. Spectator callbacks must
// not run scripts. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"

#include <string>
#include <vector>

class MessageVector : public SimObject
{
public:
   typedef SimObject Parent;

   enum MessageCode
   {
      LineAdded = 0,   // argument: the line's index
      LineRemoved = 1, // argument: the index the line had
      VectorGone = 2,  // argument: 0
   };
   // key: the spectator's own identity (a view passes itself).
   typedef void (*SpectatorCallback)(void* key, MessageCode code, U32 argument);

   struct MessageLine
   {
      std::string message;
      S32 messageTag = 0;
   };

   DECLARE_CONOBJECT(MessageVector);

   void onRemove() override;
   // The position must be at most the line count / below it.
   virtual void insertLine(U32 position, const char* text, S32 tag);
   virtual void deleteLine(U32 position);

   void registerSpectator(SpectatorCallback callback, void* key);
   void unregisterSpectator(void* key);

   U32 getNumLines() const { return U32(mMessageLines.size()); }
   // Null for an index outside the lines.
   const MessageLine* getLine(S32 index) const;
   // Writes the header (when given), the line count and every line as
   // "tag text", each ended by CR LF.
   void dump(const char* fileName, const char* header);

private:
   struct SpectatorRef
   {
      SpectatorCallback callback;
      void* key;
   };
   void tellSpectators(MessageCode code, U32 argument);

   std::vector<MessageLine> mMessageLines;
   std::vector<SpectatorRef> mSpectators;
};
