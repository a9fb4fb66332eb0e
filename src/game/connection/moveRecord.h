// MoveRecord: one tick of the player's input. Client and server compute with
// the quantised values (p*), from which the floats are rebuilt. Demo files
// store moves raw, so the layout is a file format: 64 bytes, little-endian,
//
//   offset  0  S32 px, py, pz        axes quantised to 0..32 (16 is none)
//          12  U32 pyaw, ppitch, proll  angles in 2 pi / 65536, 0..65535
//          24  F32 x, y, z           axes -1..1 (x right, y forward)
//          36  F32 yaw, pitch, roll  radians
//          48  U32 sequence          number in its connection's move stream
//          52  U32 timesSent         how often the client has sent it
//          56  bool deviceIsKeyboardMouse, freeLook
//          58  bool trigger[6]
//
// Wire form (pack/unpack; bits, lowest first):
//   1 yaw turns; if 1: 16 pyaw     1 pitch turns; if 1: 16 ppitch
//   1 roll turns; if 1: 16 proll   6 px, 6 py, 6 pz
//   1 freeLook, 1 deviceIsKeyboardMouse, 6 trigger 0..5
// so 29 bits for a move that does not turn and at most 77.
#pragma once

#include "platform/types.h"

#include <cstddef>

class BitStream;

struct MoveRecord
{
   static constexpr U32 TriggerCount = 6;

   S32 px = 16, py = 16, pz = 16;
   U32 pyaw = 0, ppitch = 0, proll = 0;
   F32 x = 0.0f, y = 0.0f, z = 0.0f;
   F32 yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
   U32 sequence = 0;
   U32 timesSent = 0;
   bool deviceIsKeyboardMouse = false;
   bool freeLook = false;
   bool trigger[TriggerCount] = {};

   // The quantised fields from the floats, then the floats from them, so
   // that this side computes with what the other side will see.
   void quantize();
   void dequantize();
   void pack(BitStream* stream) const;
   // Absent angles read as 0; ends with dequantize.
   void unpack(BitStream* stream);
};

static_assert(sizeof(MoveRecord) == 64);
static_assert(offsetof(MoveRecord, sequence) == 48 && offsetof(MoveRecord, trigger) == 58);

// No input: axes at their centre, nothing turned or pressed.
extern const MoveRecord neutralMove;

// The move variables ($mvForwardAction, $mvYaw, $mvTriggerCount0 ...) that
// key bindings set and buildMoveFromInput reads; bound once at start-up.
void registerMoveVariables();
// Fills move from the move variables (and resets the mouse deltas) and
// quantises it. A trigger is set when its press counter is odd (held) or
// changed to an even value since the previous move (pressed and released
// in between).
void buildMoveFromInput(MoveRecord* move);
