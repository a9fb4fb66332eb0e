/*
 * Turns an update server's HTTP reply into a status, a body length and a list of patches. readHead
 * takes lines off the socket through readLine, and on reaching the blank line leaves the socket at
 * the first byte of the body. parsePatchList works on a body already held as a string. Numbers or
 * entries that do not fit give 0 or a shorter list, not an exception.
 */
#include "stormgild/gameserver/update/updateReply.h"

#include "console/console.h"
#include "stormgild/gameserver/wire/socket.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace Thaumarchs::GameServer::UpdateReply
{
namespace
{
// C's leading-number rule: blanks, an optional sign, digits up to the first
// other character; 0 without digits. Values are clamped to the S32 range.
S32 leadingNumber(const std::string& text)
{
   size_t at = text.find_first_not_of(" \t");
   if (at == std::string::npos)
      return 0;
   bool negative = text[at] == '-';
   if (text[at] == '-' || text[at] == '+')
      ++at;
   S64 value = 0;
   // Clamping each step to one above S32_MAX prevents overflow and still lets "-2147483648" reach
   // S32_MIN; without the sign the same digits end as 2147483647.
   for (; at < text.size() && std::isdigit(U8(text[at])); ++at)
      value = std::min<S64>(value * 10 + (text[at] - '0'), S64(S32_MAX) + 1);
   value = negative ? -value : value;
   return S32(std::clamp<S64>(value, S32_MIN, S32_MAX));
}

bool isAllDigits(const std::string& text)
{
   if (text.empty())
      return false;
   for (char c : text)
      if (!std::isdigit(U8(c)))
         return false;
   return true;
}

std::string fileNameOf(const std::string& path)
{
   // "/files/p2.exe" gives "p2.exe"; "/p2.exe" and "/files/" give the fixed name.
   size_t slash = path.rfind('/');
   if (slash == 0 || slash == std::string::npos || slash + 1 == path.size())
      return "patch.exe";
   return path.substr(slash + 1);
}

// One entry "host:port/path"; false when a part is missing.
bool parseEntry(const std::string& text, PatchEntry& entry)
{
   size_t colon = text.find(':');
   if (colon == std::string::npos || colon == 0)
      return false;
   size_t slash = text.find('/', colon + 1);
   if (slash == std::string::npos)
      return false;
   std::string portText = text.substr(colon + 1, slash - colon - 1);
   // At most five digits keep stol in range; "99999" passes here and fails the range test below.
   if (!isAllDigits(portText) || portText.size() > 5)
      return false;
   entry.port = S32(std::stol(portText));
   if (entry.port < 1 || entry.port > 65535)
      return false;
   entry.host = text.substr(0, colon);
   entry.path = text.substr(slash);
   entry.fileName = fileNameOf(entry.path);
   Con::printf("Domain = %s, Port = %s, Path = %s", entry.host.c_str(), portText.c_str(),
               entry.path.c_str());
   return true;
}
} // namespace

std::string readLine(Socket& socket)
{
   std::string line;
   char byte = 0;
   // Bytes past MaxLine are still consumed, so the next call starts on a new line. A '\r' before
   // the '\n' stays in the result.
   while (socket.receive(&byte, 1) == 1 && byte != '\n')
      if (line.size() < MaxLine)
         line.push_back(byte);
   return line;
}

U64 parseContentLength(const std::string& line)
{
   size_t at = line.find(':');
   if (at == std::string::npos)
      return 0;
   at = line.find_first_not_of(" \t", at + 1);
   U64 value = 0;
   for (; at != std::string::npos && at < line.size() && std::isdigit(U8(line[at])); ++at)
   {
      // The bound leaves room for value * 10 + 9, so a longer number gives 0 instead of wrapping
      // round.
      if (value > (std::numeric_limits<U64>::max() - 9) / 10)
         return 0;
      value = value * 10 + U64(line[at] - '0');
   }
   return value;
}

ReplyHead readHead(Socket& socket)
{
   ReplyHead head;
   std::string status = readLine(socket);
   if (status.find("404") != std::string::npos)
      return head;
   head.status = status.find("200") != std::string::npos ? 200 : 404;
   for (U32 lines = 0; lines < MaxHeadLines; ++lines)
   {
      std::string line = readLine(socket);
      // A connection that closes also reads as an empty line and ends the head.
      if (line.empty() || line[0] == '\r')
         return head;
      if (line.find("Content-Length") != std::string::npos)
         head.contentLength = parseContentLength(line);
   }
   // A head that never ends is no reply this client understands.
   head.status = 404;
   return head;
}

S32 parsePatchList(const std::string& body, std::list<PatchEntry>& patches)
{
   size_t at = body.find(';');
   S32 announced = leadingNumber(body.substr(0, at));
   Con::errorf("Numpatches = %d", announced);
   S32 added = 0;
   while (at != std::string::npos && at + 1 < body.size() && added < announced)
   {
      size_t start = at + 1;
      at = body.find(';', start);
      PatchEntry entry;
      // In "2;h:80/a/x.exe;h:80/a/y.exe" the first entry lies between the semicolons; the second
      // has none after it, so npos takes the rest. A malformed entry ends the list, keeping those
      // before it.
      if (!parseEntry(body.substr(start, at == std::string::npos ? at : at - start), entry))
         break;
      patches.push_back(entry);
      ++added;
   }
   return added;
}

bool isSafeFileName(const std::string& name)
{
   if (name.empty() || name.size() > 255 || name == "." || name == "..")
      return false;
   // Slash, backslash and colon are refused, so a passing name cannot lead into another folder.
   for (char c : name)
      if (!std::isalnum(U8(c)) && c != '.' && c != '_' && c != '-')
         return false;
   return true;
}
} // namespace Thaumarchs::GameServer::UpdateReply
