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
#pragma once

#include "platform/types.h"

#include <cstddef>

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
};

static_assert(sizeof(MoveRecord) == 64);
static_assert(offsetof(MoveRecord, sequence) == 48 && offsetof(MoveRecord, trigger) == 58);
