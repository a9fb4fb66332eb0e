// The update server's side of the auto-update client: the HTTP/1.0 reply
// head read from a socket, the patch list of the check's reply and the test
// of a patch's file name. Everything here works on bounded input: head lines
// are cut at MaxLine bytes, a head ends after MaxHeadLines lines, and the
// patch list never reads past its body.
#pragma once

#include "platform/types.h"

#include <list>
#include <string>

namespace Thaumarchs::GameServer
{
class Socket;

struct ReplyHead
{
   S32 status = 404;
   // 0 when no Content-Length came (or it did not fit 64 bits).
   U64 contentLength = 0;
};

struct PatchEntry
{
   std::string host;
   S32 port = 0;
   std::string path;
   std::string fileName;
};

namespace UpdateReply
{
// Bytes kept of one head line (the rest of a longer line is read and dropped).
constexpr size_t MaxLine = 999;
constexpr U32 MaxHeadLines = 100;

// One line without its line feed (a carriage return before it stays); cut at
// MaxLine bytes. Socket failures pass through.
std::string readLine(Socket& socket);
// The status line and the header lines up to the empty line.
ReplyHead readHead(Socket& socket);
// The number in a "Content-Length" header line: the digits after the colon
// and any blanks; 0 when there are none or the value does not fit.
U64 parseContentLength(const std::string& line);
// The patch list "n;host:port/path;...": appends each complete entry (a
// host, a colon, a port of 1..65535 and a path) up to the announced count
// and the end of the body; the number appended.
S32 parsePatchList(const std::string& body, std::list<PatchEntry>& patches);
// A file name the update folder may take: letters, digits, '.', '_' and '-'
// only, at most 255 of them, and neither "." nor "..".
bool isSafeFileName(const std::string& name);
} // namespace UpdateReply
} // namespace Thaumarchs::GameServer
