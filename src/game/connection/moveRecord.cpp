// Quantising, packing and building moves; the move variables.
#include "game/connection/moveRecord.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "math/mMathFn.h"

#include <cmath>
#include <cstdio>

// The values are the member defaults; the extern declaration in the header gives this const
// external linkage.
const MoveRecord neutralMove;

namespace
{
// 16 bits hold exactly the 65536 steps of a full turn.
constexpr U32 AngleBits = 16;
// An axis has 33 values, 0 to 32, one more than five bits can hold.
constexpr U32 AxisBits = 6;
constexpr F32 AngleUnitsPerRadian = 65536.0f / M_2PI_F;
constexpr F32 RadiansPerAngleUnit = M_2PI_F / 65536.0f;

// Whole units of 2 pi / 65536 toward zero, wrapped into 0..65535 (a negative
// angle lands in the upper range). Taking the remainder first keeps large
// angles inside an integer's range; it changes no wrapped result.
U32 quantizeAngle(F32 radians)
{
   F32 units = radians * AngleUnitsPerRadian;
   // Converting infinity or NaN to an integer is undefined, so such angles count as no turn.
   if (!std::isfinite(units))
      return 0;
   // The mask does the wrapping: -16384 units, a quarter turn backwards, become 49152.
   return U32(S32(std::fmod(units, 65536.0f))) & 0xFFFF;
}

// -1..1 to 0..32 (0 is 16); beyond the range the ends, no number the centre.
S32 quantizeAxis(F32 value)
{
   if (value < -1.0f)
      return 0;
   if (value > 1.0f)
      return 32;
   // NaN fails both comparisons above and is caught here, since it is not equal to itself.
   if (!(value == value))
      return 16;
   // The sum is never negative here, so the cast rounds down: 0.55 gives 24, which reads back as
   // 0.5. A small negative value such as -0.03 lands on 15, while 0.03 stays at the centre, 16.
   return S32((value + 1.0f) * 16.0f);
}

// Steps of 1/16 are exact in an F32, so quantising the result again gives the same number.
F32 dequantizeAxis(S32 value) { return F32(value - 16) / 16.0f; }

struct MoveVariables
{
   F32 forward = 0, backward = 0, up = 0, down = 0, left = 0, right = 0;
   bool freeLook = false;
   bool deviceIsKeyboardMouse = false;
   // Turns gathered since the last move; building a move sets them back to zero. The speeds below
   // keep their values from move to move.
   F32 pitch = 0, yaw = 0, roll = 0;
   F32 pitchUp = 0, pitchDown = 0, yawLeft = 0, yawRight = 0, rollLeft = 0, rollRight = 0;
   F32 xAxisL = 0, yAxisL = 0, xAxisR = 0, yAxisR = 0;
   S32 triggerCount[MoveRecord::TriggerCount] = {};
   // The counters as the previous move saw them.
   S32 previousTriggerCount[MoveRecord::TriggerCount] = {};
};

// One set serves the whole process. registerMoveVariables hands out the addresses of its members,
// so the object must stay where it is until the process ends.
MoveVariables& moveVariables()
{
   static MoveVariables variables;
   return variables;
}
} // namespace

void MoveRecord::quantize()
{
   pyaw = quantizeAngle(yaw);
   ppitch = quantizeAngle(pitch);
   proll = quantizeAngle(roll);
   px = quantizeAxis(x);
   py = quantizeAxis(y);
   pz = quantizeAxis(z);
   // The floats are replaced by their rounded forms. A negative angle comes back as the equal turn
   // in the positive range.
   dequantize();
}

void MoveRecord::dequantize()
{
   yaw = F32(pyaw) * RadiansPerAngleUnit;
   pitch = F32(ppitch) * RadiansPerAngleUnit;
   roll = F32(proll) * RadiansPerAngleUnit;
   x = dequantizeAxis(px);
   y = dequantizeAxis(py);
   z = dequantizeAxis(pz);
}

// Only quantised fields and buttons are sent. sequence and timesSent stay behind;
// MoveList::readMoves numbers the moves from the packet's start value. The order here has to match
// unpack bit for bit.
void MoveRecord::pack(BitStream* stream) const
{
   for (U32 angle : {pyaw, ppitch, proll})
      if (stream->writeFlag(angle != 0))
         stream->writeInt(S32(angle), AngleBits);
   stream->writeInt(px, AxisBits);
   stream->writeInt(py, AxisBits);
   stream->writeInt(pz, AxisBits);
   stream->writeFlag(freeLook);
   stream->writeFlag(deviceIsKeyboardMouse);
   for (bool pressed : trigger)
      stream->writeFlag(pressed);
}

void MoveRecord::unpack(BitStream* stream)
{
   for (U32* angle : {&pyaw, &ppitch, &proll})
      *angle = stream->readFlag() ? U32(stream->readInt(AngleBits)) : 0;
   // Six bits hold up to 63; the other side never sends more than 32.
   px = std::min(stream->readInt(AxisBits), 32);
   // Without the limit a received 63 would become an axis value of 2.9375, far outside -1..1.
   py = std::min(stream->readInt(AxisBits), 32);
   pz = std::min(stream->readInt(AxisBits), 32);
   freeLook = stream->readFlag();
   deviceIsKeyboardMouse = stream->readFlag();
   for (bool& pressed : trigger)
      pressed = stream->readFlag();
   dequantize();
}

void registerMoveVariables()
{
   MoveVariables& v = moveVariables();
   Con::addVariable("mvForwardAction", &v.forward);
   Con::addVariable("mvBackwardAction", &v.backward);
   Con::addVariable("mvUpAction", &v.up);
   Con::addVariable("mvDownAction", &v.down);
   Con::addVariable("mvLeftAction", &v.left);
   Con::addVariable("mvRightAction", &v.right);
   Con::addVariable("mvFreeLook", &v.freeLook);
   Con::addVariable("mvDeviceIsKeyboardMouse", &v.deviceIsKeyboardMouse);
   Con::addVariable("mvPitch", &v.pitch);
   Con::addVariable("mvYaw", &v.yaw);
   Con::addVariable("mvRoll", &v.roll);
   Con::addVariable("mvPitchUpSpeed", &v.pitchUp);
   Con::addVariable("mvPitchDownSpeed", &v.pitchDown);
   Con::addVariable("mvYawLeftSpeed", &v.yawLeft);
   Con::addVariable("mvYawRightSpeed", &v.yawRight);
   Con::addVariable("mvRollLeftSpeed", &v.rollLeft);
   Con::addVariable("mvRollRightSpeed", &v.rollRight);
   Con::addVariable("mvXAxis_L", &v.xAxisL);
   Con::addVariable("mvYAxis_L", &v.yAxisL);
   Con::addVariable("mvXAxis_R", &v.xAxisR);
   Con::addVariable("mvYAxis_R", &v.yAxisR);
   // Only the current counters are bound; the previous ones belong to buildMoveFromInput alone.
   for (U32 i = 0; i < MoveRecord::TriggerCount; ++i)
   {
      char name[32];
      std::snprintf(name, sizeof(name), "mvTriggerCount%u", i);
      Con::addVariable(name, &v.triggerCount[i]);
   }
}

// Each call uses up input: it clears the turn deltas and remembers the trigger counters. Call it
// once for each move, or turns and short presses end up in a move nobody applies.
void buildMoveFromInput(MoveRecord* move)
{
   MoveVariables& v = moveVariables();
   move->pitch = v.pitch + v.pitchUp - v.pitchDown;
   move->yaw = v.yaw + v.yawLeft - v.yawRight;
   // Roll has its signs the other way round from yaw: right adds and left subtracts.
   move->roll = v.roll + v.rollRight - v.rollLeft;
   // Left in place, the same mouse movement would turn the player again in the next move.
   v.pitch = v.yaw = v.roll = 0.0f;

   // Opposite actions cancel out. The sum may pass 1, as with right 1 and stick 0.5, and quantize
   // then limits it to 1.
   move->x = v.right - v.left + v.xAxisL;
   move->y = v.forward - v.backward + v.yAxisL;
   move->z = v.up - v.down;

   move->freeLook = v.freeLook;
   move->deviceIsKeyboardMouse = v.deviceIsKeyboardMouse;

   for (U32 i = 0; i < MoveRecord::TriggerCount; ++i)
   {
      S32 now = v.triggerCount[i];
      S32 before = v.previousTriggerCount[i];
      // From 2 to 4 the button was pressed and released between moves, so the trigger is set for
      // one move. From 3 to 4 it was only released, and the earlier move already showed the press,
      // so it is clear.
      move->trigger[i] = (now & 1) || ((before & 1) == 0 && before != now);
      v.previousTriggerCount[i] = now;
   }
   move->quantize();
}
