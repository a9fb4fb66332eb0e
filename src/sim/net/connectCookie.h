// The connect cookie of the handshake: a host answers a challenge request with
// a cookie that only it can compute, and accepts a connect request only when
// the request carries the cookie of its own source address and sequence. A
// forged source address therefore never gets a connection: the cookie went to
// the real owner of the address.
//
// Cookie = one application of the MD5 compression function (RFC 1321) to a
// single 64-byte block of sixteen little-endian words, from the standard
// initial state, without MD5's padding and length step; the result is the
// state words A, B, C, D after adding the initial values. The words:
//
//   0      address type
//   1      the 4 bytes of the network number as a big-endian U32
//   2      port
//   3      connect sequence
//   4..15  the twelve secret words of the host
#pragma once

#include "platform/event.h"
#include "platform/types.h"

namespace ConnectCookie
{
constexpr U32 SecretWords = 12;
constexpr U32 CookieWords = 4;

// The MD5 compression of one block: state = initial state + F(block).
void md5Compress(const U32 block[16], U32 state[4]);

void compute(const NetAddress& address, U32 sequence, const U32 secret[SecretWords],
             U32 cookie[CookieWords]);
} // namespace ConnectCookie
