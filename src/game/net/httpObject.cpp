/*
 * Builds one HTTP request from stored texts, sends it on connection and decodes the answer as a
 * small state machine. Received bytes enter through onReceive, which either passes them straight
 * to the inherited line splitter or, inside a chunked body, limits them to the current chunk.
 * Completed lines come back through onLine, where mParseState decides whether a line is consumed
 * or passed on to the parent. The request must be stored before connecting, because onConnected
 * builds it from the members.
 */
#include "game/net/httpObject.h"

#include "platform/platformString.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

IMPLEMENT_CONOBJECT(HTTPObject);

namespace
{
bool needsEscape(U8 c)
{
   return c <= 32 || (c >= 34 && c <= 39) || c == '+' || c == '-' || c == '_' || c == '~' ||
          c >= 128;
}

// The value of the leading hexadecimal digits (U32_MAX when larger).
U32 leadingHex(const char* text)
{
   // 64 bits leave room for the step past the limit, as value is at most U32_MAX before it is
   // multiplied by 16. "1A;x" gives 1 * 16 + 10 = 26 and stops at ';'; text without leading digits
   // gives 0.
   U64 value = 0;
   for (; std::isxdigit(U8(*text)); ++text)
   {
      const char c = *text;
      value = value * 16 + U32(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      if (value > U32_MAX)
         return U32_MAX;
   }
   return U32(value);
}
} // namespace

// --- request ------------------------------------------------------------------------------------

void HTTPObject::get(const char* address, const char* path, const char* query)
{
   mHost = address;
   mPath = path;
   mQuery = query ? query : "";
   mPostData.clear();
   mPost = false;
   connect(address);
}

void HTTPObject::post(const char* address, const char* path, const char* query, const char* data)
{
   mHost = address;
   mPath = path;
   mQuery = query;
   mPostData = data;
   mPost = true;
   connect(address);
}

std::string HTTPObject::urlEncode(const char* text, U32 maxLength)
{
   static const char kHex[] = "0123456789ABCDEF";
   std::string out;
   for (; *text; ++text)
   {
      const U8 c = U8(*text);
      if (!needsEscape(c))
      {
         if (out.size() + 1 > maxLength)
            break;
         out += char(c);
         continue;
      }
      if (out.size() + 3 > maxLength)
         break;
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
   }
   return out;
}

std::string HTTPObject::buildRequest() const
{
   std::string target = mQuery.empty() ? mPath : mPath + "?" + mQuery;
   if (target.size() > MaxTargetLength)
      target.resize(MaxTargetLength);
   const std::string host = mHost.substr(0, mHost.find(':'));
   std::string request = (mPost ? "POST " : "GET ") + urlEncode(target.c_str()) + " HTTP/1.1\r\n";
   request += "Host: " + host + "\r\n";
   if (mPost)
   {
      request += "Content-Type: application/x-www-form-urlencoded\r\n";
      request += "Content-Length: " + std::to_string(mPostData.size()) + "\r\n\r\n";
      return request + mPostData;
   }
   return request + "\r\n";
}

void HTTPObject::onConnected()
{
   // The parent's handler may delete this object, so the weak pointer is tested before any member
   // is touched.
   SimObjectPtr<HTTPObject> self(this);
   Parent::onConnected();
   if (!self)
      return;
   const std::string request = buildRequest();
   mParseState = StatusLine;
   mChunked = false;
   mChunkBytesLeft = 0;
   mSavedLine.clear();
   send(reinterpret_cast<const U8*>(request.data()), U32(request.size()));
}

void HTTPObject::clearRequest()
{
   mHost.clear();
   mPath.clear();
   mQuery.clear();
}

void HTTPObject::onConnectFailed()
{
   // Cleared before the parent's handler runs, so a new request stored from within that handler is
   // not wiped.
   clearRequest();
   Parent::onConnectFailed();
}

void HTTPObject::onDisconnect()
{
   clearRequest();
   Parent::onDisconnect();
}

// --- response -----------------------------------------------------------------------------------

U32 HTTPObject::onReceive(const U8* data, U32 size)
{
   // Bytes after the last chunk are reported as used, which discards them.
   if (mParseState == Finished)
      return size;
   if (mParseState == Body && mChunked)
      return receiveChunk(data, size);
   return splitLines(data, size);
}

// Body bytes of the current chunk; when it is used up, a partial line waits
// aside for the next chunk.
U32 HTTPObject::receiveChunk(const U8* data, U32 size)
{
   if (mChunkBytesLeft == 0)
   {
      mParseState = ChunkSize;
      return splitLines(data, size);
   }
   SimObjectPtr<HTTPObject> self(this);
   // The splitter must not see past the chunk: with 4 bytes left and 10 received it gets 4, and
   // the size line behind them is not taken for body text.
   const U32 used = splitLines(data, std::min(size, mChunkBytesLeft));
   if (!self)
      return used;
   mChunkBytesLeft -= std::min(used, mChunkBytesLeft);
   if (mChunkBytesLeft == 0)
   {
      // Chunks "hel" and "lo\n" must give one line. "hel" is set aside here so the size line
      // starts empty, and readChunkSize puts it back before "lo" arrives.
      mSavedLine = takePendingLine();
      mParseState = ChunkSize;
   }
   return used;
}

bool HTTPObject::readChunkSize(const char* line)
{
   mChunkBytesLeft = leadingHex(line);
   setPendingLine(std::move(mSavedLine));
   mSavedLine = std::string();
   if (mChunkBytesLeft != 0)
   {
      mParseState = Body;
      return true;
   }
   // Size 0 ends the body. A last line without a line end is still pending then and is delivered
   // now.
   mParseState = Finished;
   const std::string last = takePendingLine();
   return last.empty() || Parent::onLine(last.c_str());
}

bool HTTPObject::onLine(const char* line)
{
   switch (mParseState)
   {
   case StatusLine:
      mParseState = Headers;
      return true;
   // The empty line ends the headers, and the encoding seen by then selects the next state.
   case Headers:
      if (strCompareNoCase(line, "transfer-encoding: chunked") == 0)
         mChunked = true;
      else if (!*line)
         mParseState = mChunked ? ChunkSize : Body;
      return true;
   case ChunkSize:
      // The line end that closes a chunk's data arrives here as an empty line and is skipped.
      return !*line || readChunkSize(line);
   default:
      return Parent::onLine(line);
   }
}

// --- script interface ---------------------------------------------------------------------------

ConsoleMethod(HTTPObject, get, void, 4, 5, "(address, path[, query])")
{
   object->get(argv[2], argv[3], argc > 4 ? argv[4] : "");
}

ConsoleMethod(HTTPObject, post, void, 6, 6, "(address, path, query, data)")
{
   object->post(argv[2], argv[3], argv[4], argv[5]);
}
