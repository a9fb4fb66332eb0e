/*
 * Derives a connect cookie from a peer's address, its sequence and the host's secret. compute lays
 * these out as one sixteen-word block and md5Compress mixes it in 64 steps; nothing is stored
 * between calls, so equal inputs give the same cookie again.
 */
#include "sim/net/connectCookie.h"

namespace
{
constexpr U32 kInitialState[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

// Per-step shift amounts, four per round.
constexpr U32 kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The sine table: floor(abs(sin(i + 1)) * 2^32), i = 0..63.
constexpr U32 kSine[64] = {
   0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
   0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
   0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
   0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
   0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
   0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
   0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
   0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// count must be 1 to 31, as 0 would shift right by the full 32 bits, which is undefined; the table
// holds 4 to 23. Rotating 0x80000001 by 4 gives 0x00000018.
U32 rotateLeft(U32 value, U32 count)
{
   return (value << count) | (value >> (32 - count));
}

// The round function and the message word of step i (0..63).
U32 roundFunction(U32 i, U32 b, U32 c, U32 d, U32* word)
{
   switch (i / 16)
   {
   case 0: *word = i; return (b & c) | (~b & d);
   // Step 17 reads word (5 * 17 + 1) % 16 = 6. The odd multipliers make each round use all sixteen
   // words once.
   case 1: *word = (5 * i + 1) % 16; return (d & b) | (~d & c);
   case 2: *word = (3 * i + 5) % 16; return b ^ c ^ d;
   default: *word = (7 * i) % 16; return c ^ (b | ~d);
   }
}
} // namespace

// state is output only: every call starts from kInitialState, so calls cannot be chained over
// several blocks.
void ConnectCookie::md5Compress(const U32 block[16], U32 state[4])
{
   U32 a = kInitialState[0], b = kInitialState[1], c = kInitialState[2], d = kInitialState[3];
   for (U32 i = 0; i < 64; ++i)
   {
      U32 word;
      U32 f = roundFunction(i, b, c, d, &word);
      U32 rotated = rotateLeft(a + f + kSine[i] + block[word], kShifts[i / 16][i % 4]);
      // The order matters: each variable takes its neighbour's old value, and b changes last,
      // after c has copied it.
      a = d;
      d = c;
      c = b;
      b += rotated;
   }
   state[0] = kInitialState[0] + a;
   state[1] = kInitialState[1] + b;
   state[2] = kInitialState[2] + c;
   state[3] = kInitialState[3] + d;
}

void ConnectCookie::compute(const NetAddress& address, U32 sequence, const U32 secret[SecretWords],
                            U32 cookie[CookieWords])
{
   U32 block[16];
   block[0] = address.type;
   // Bytes 1, 2, 3, 4 give 0x01020304 on any host. Widening before the shift keeps a high first
   // byte out of the sign bit.
   block[1] = (U32(address.netNum[0]) << 24) | (U32(address.netNum[1]) << 16) |
              (U32(address.netNum[2]) << 8) | U32(address.netNum[3]);
   block[2] = address.port;
   block[3] = sequence;
   // Four words plus the twelve secret words fill the block exactly, so a change to SecretWords
   // must keep the sum at 16.
   for (U32 i = 0; i < SecretWords; ++i)
      block[4 + i] = secret[i];
   md5Compress(block, cookie);
}
