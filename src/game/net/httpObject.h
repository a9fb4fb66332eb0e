// HTTPObject: one HTTP/1.1 request per connection from script. `get` and
// `post` store the address, path and query and connect; once connected the
// request goes out (the target "path?query", URL-encoded, and a Host line).
// The response's status line and headers are read here and never reach the
// script; the body, plain or chunked ("Transfer-Encoding: chunked" in any
// case), reaches it line by line through "onLine", a line that crosses a
// chunk boundary as one line.
//
// Body lines are data from the network: they are handed to the script as
// text and never evaluated here.
#pragma once

#include "game/net/tcpObject.h"

#include <string>

class HTTPObject : public TCPObject
{
public:
   typedef TCPObject Parent;
   DECLARE_CONOBJECT(HTTPObject);

   enum ParseState : U32
   {
      StatusLine = 0,
      Headers = 1,
      ChunkSize = 2,
      Body = 3,
      Finished = 4,
   };
   // The longest request target, before and after encoding.
   static constexpr U32 MaxTargetLength = 8191;

   // Stores the texts (an empty query counts as none) and connects.
   void get(const char* address, const char* path, const char* query);
   void post(const char* address, const char* path, const char* query, const char* data);

   U32 onReceive(const U8* data, U32 size) override;
   bool onLine(const char* line) override;
   void onConnected() override;
   void onConnectFailed() override;
   void onDisconnect() override;

   U32 getParseState() const { return mParseState; }
   bool isChunked() const { return mChunked; }

   // Bytes 0-32, 34-39, '+', '-', '_', '~' and 128-255 become "%XX"; the
   // others are copied. Stops before a byte that would pass maxLength.
   static std::string urlEncode(const char* text, U32 maxLength = MaxTargetLength);
   // The request the stored texts make (the host is the address up to its
   // first ':').
   std::string buildRequest() const;

protected:
   // The line splitter of the connection.
   U32 splitLines(const U8* data, U32 size) { return Parent::onReceive(data, size); }

private:
   U32 receiveChunk(const U8* data, U32 size);
   // False when the last line's callback deleted the object.
   bool readChunkSize(const char* line);
   void clearRequest();

   U32 mParseState = StatusLine;
   bool mChunked = false;
   U32 mChunkBytesLeft = 0;
   bool mPost = false;
   std::string mHost, mPath, mQuery, mPostData;
   // A partial line kept aside while a chunk boundary is crossed.
   std::string mSavedLine;
};
