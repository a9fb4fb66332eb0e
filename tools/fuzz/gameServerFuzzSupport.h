// Shared by the game-server fuzz targets: the fuzz bytes arrive as a game
// server sends them, through a real stream socket.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// Makes a connected pair of stream sockets, sends the bytes from ends[1] and
// shuts its writing down, so that ends[0] reads them and then the end. False
// (nothing open) when there are more bytes than the pair buffers without a
// reader, or no pair could be made. The caller closes both ends.
inline bool feedSocketPair(const uint8_t* data, size_t size, int ends[2])
{
   if (size > 65536 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      return false;
   for (size_t done = 0; done < size;)
   {
      ssize_t sent = ::send(ends[1], data + done, size - done, MSG_NOSIGNAL);
      if (sent <= 0)
         break;
      done += size_t(sent);
   }
   ::shutdown(ends[1], SHUT_WR);
   return true;
}
