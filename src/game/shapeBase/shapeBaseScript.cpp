// The script methods of ShapeBaseData ("checkDeployPos",
// "getDeployTransform") and ShapeBase.
#include "game/shapeBase/shapeBase.h"

#include "audio/audioDataBlock.h"
#include "collision/earlyOutPolyList.h"
#include "math/mAngAxis.h"
#include "math/mMathFn.h"
#include "math/mMatrix.h"
#include "platform/platformString.h"
#include "shapes/tsShape.h"
#include "sim/container.h"
#include "sim/net/netConnection.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Enough for the longest result: seven "%g" numbers of at most 12 characters each for a float, six
// spaces and the final zero make 91.
constexpr U32 kResultSize = 256;

// Position, then axis and angle (the axis defaults to z, the angle to 0).
MatrixF parseTransform(const char* text)
{
   // sscanf stops at the first thing that is not a number and leaves the rest of v as set here, so
   // "1 2 3" gives that position without rotation.
   F32 v[7] = {0, 0, 0, 0, 0, 1, 0};
   std::sscanf(text, "%f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
   MatrixF transform;
   AxisAngleF(Point3F(v[3], v[4], v[5]), v[6]).toMatrix(transform);
   transform.setPosition(Point3F(v[0], v[1], v[2]));
   return transform;
}

Point3F parsePoint(const char* text)
{
   // Numbers missing from the text stay 0: "4 5" gives (4, 5, 0).
   Point3F p(0, 0, 0);
   std::sscanf(text, "%f %f %f", &p.x, &p.y, &p.z);
   return p;
}

// "%g %g %g %g %g %g %g": position, axis and angle.
const char* formatTransform(const MatrixF& transform)
{
   AxisAngleF aa;
   aa.setFromMatrix(transform);
   const Point3F p = transform.getPosition();
   // The buffer belongs to the console, so the result outlives this function and the caller does
   // not free it.
   char* buffer = Con::getReturnBuffer(kResultSize);
   std::snprintf(buffer, kResultSize, "%g %g %g %g %g %g %g", p.x, p.y, p.z, aa.axis.x, aa.axis.y,
                 aa.axis.z, aa.angle);
   return buffer;
}

const char* formatPoint(const Point3F& p)
{
   char* buffer = Con::getReturnBuffer(kResultSize);
   std::snprintf(buffer, kResultSize, "%g %g %g", p.x, p.y, p.z);
   return buffer;
}

// Text without a leading number counts as 0 for atoi and so selects the first slot. With a count
// of 4, "-1" and "4" are refused. *slot is written only on success, so callers must test the
// result before using it.
bool validSlot(const char* text, U32 count, U32* slot)
{
   const S32 value = std::atoi(text);
   if (value < 0 || U32(value) >= count)
      return false;
   *slot = U32(value);
   return true;
}

// Null both for an unknown object and for one that is not a ShapeBase, so callers need a single
// test.
ShapeBase* findShape(const char* text)
{
   return dynamic_cast<ShapeBase*>(Sim::findObject(text));
}
} // namespace

// --- ShapeBaseData -----------------------------------------------------------------------------

// Whether a box of 90 % of the shape's bounds at the transform touches no
// interior or static shape of the server's container.
ConsoleMethod(ShapeBaseData, checkDeployPos, bool, 3, 3, "")
{
   TSShape* shape = object->getShape();
   if (!shape)
      return false;
   // The argument counts include two leading entries ahead of the script's own, which is why the
   // first script argument is argv[2] here and in the methods below.
   const MatrixF transform = parseTransform(argv[2]);
   const Point3F centre = shape->bounds.getCenter();
   // 0.45 of the full extent each way from the centre makes 90 % in all: a shape 2 wide and
   // centred on 0 is tested from -0.9 to 0.9.
   const Point3F half = shape->bounds.getExtents() * 0.45f;
   Box3F box;
   box.set(centre - half, centre + half);

   EarlyOutPolyList polyList;
   polyList.mNormal.set(0.0f, 0.0f, 0.0f);
   polyList.mPlaneList.clear();
   // Six outward face normals of the box. atMax picks the corner each plane passes through: the
   // maximum corner lies on the three faces with a positive normal, the minimum corner on the
   // other three.
   const Point3F normals[6] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
   const bool atMax[6] = {false, true, true, false, false, true};
   for (U32 i = 0; i < 6; ++i)
   {
      PlaneF plane;
      plane.setFromPointNormal(atMax[i] ? box.maxExtents : box.minExtents, normals[i]);
      // The input is a copy of the plane because the result is written over the same variable.
      mTransformPlane(transform, Point3F(1, 1, 1), PlaneF(plane), plane);
      polyList.mPlaneList.push_back(plane);
   }
   // The container is searched with an axis-aligned box that encloses the turned one, so it may
   // bring in shapes that lie beside it; the six planes describe the turned box itself. A found
   // polygon means the place is taken, hence the negated result.
   Box3F worldBox = box;
   mMatrixMulBox(transform, worldBox);
   return !gServerContainer.buildPolyList(worldBox, InteriorObjectType | StaticShapeObjectType, &polyList);
}

// Builds a frame with the surface normal as z axis and the given position as origin. x comes from
// crossing a reference axis with the normal, y from crossing the normal with x; swapping either
// pair would flip an axis. The normal (0, 0, 1) gives x (1, 0, 0) and y (0, 1, 0), while (1, 0, 0)
// gives x (0, 1, 0) and y (0, 0, 1).
ConsoleMethod(ShapeBaseData, getDeployTransform, const char*, 4, 4, "")
{
   const Point3F position = parsePoint(argv[2]);
   Point3F normal = parsePoint(argv[3]);
   normal.normalize();
   // The reference is z unless the normal leans mostly along z, because crossing z with a normal
   // parallel to it gives a zero vector; y is used then.
   const bool upright = std::fabs(normal.z) > std::fabs(normal.x) && std::fabs(normal.z) > std::fabs(normal.y);
   const Point3F xAxis = mCross(upright ? Point3F(0, 1, 0) : Point3F(0, 0, 1), normal);
   MatrixF transform;
   transform.setColumn(0, xAxis);
   transform.setColumn(1, mCross(normal, xAxis));
   transform.setColumn(2, normal);
   transform.setPosition(position);
   return formatTransform(transform);
}

// --- ShapeBase: damage and energy ------------------------------------------------------------------

ConsoleMethod(ShapeBase, setEnergyLevel, void, 3, 3, "") { object->setEnergyLevel(strToFloat(argv[2])); }
ConsoleMethod(ShapeBase, getEnergyLevel, F32, 2, 2, "") { return object->getEnergyLevel(); }
ConsoleMethod(ShapeBase, getEnergyPercent, F32, 2, 2, "") { return object->getEnergyPercent(); }
ConsoleMethod(ShapeBase, setDamageLevel, void, 3, 3, "") { object->setDamageLevel(strToFloat(argv[2])); }
ConsoleMethod(ShapeBase, getDamageLevel, F32, 2, 2, "") { return object->getDamageLevel(); }
ConsoleMethod(ShapeBase, getDamagePercent, F32, 2, 2, "") { return object->getDamagePercent(); }
ConsoleMethod(ShapeBase, applyDamage, void, 3, 3, "") { object->applyDamage(strToFloat(argv[2])); }
ConsoleMethod(ShapeBase, applyRepair, void, 3, 3, "") { object->applyRepair(strToFloat(argv[2])); }
ConsoleMethod(ShapeBase, setRepairRate, void, 3, 3, "") { object->setRepairRate(strToFloat(argv[2])); }
ConsoleMethod(ShapeBase, getRepairRate, F32, 2, 2, "") { return object->getRepairRate(); }
ConsoleMethod(ShapeBase, setRechargeRate, void, 3, 3, "") { object->setRechargeRate(strToFloat(argv[2])); }
ConsoleMethod(ShapeBase, getRechargeRate, F32, 2, 2, "") { return object->getRechargeRate(); }
ConsoleMethod(ShapeBase, setDamageState, bool, 3, 3, "") { return object->setDamageState(argv[2]); }
ConsoleMethod(ShapeBase, getDamageState, const char*, 2, 2, "") { return object->getDamageStateName(); }
ConsoleMethod(ShapeBase, isDestroyed, bool, 2, 2, "") { return object->isDestroyed(); }
// True for each state but Enabled, so a destroyed shape counts as disabled as well.
ConsoleMethod(ShapeBase, isDisabled, bool, 2, 2, "") { return object->getDamageState() != ShapeBase::Enabled; }
ConsoleMethod(ShapeBase, isEnabled, bool, 2, 2, "") { return object->getDamageState() == ShapeBase::Enabled; }
ConsoleMethod(ShapeBase, setMaxDamage, void, 3, 3, "") { object->setMaxDamage(strToFloat(argv[2])); }
ConsoleMethod(ShapeBase, getMaxDamage, F32, 2, 2, "") { return object->getMaxDamage(); }
ConsoleMethod(ShapeBase, setMaxEnergy, void, 3, 3, "") { object->setMaxEnergy(strToFloat(argv[2])); }
ConsoleMethod(ShapeBase, getMaxEnergy, F32, 2, 2, "") { return object->getMaxEnergy(); }
ConsoleMethod(ShapeBase, setDamageVector, void, 3, 3, "") { object->setDamageDirection(parsePoint(argv[2])); }

// --- ShapeBase: control, cloak, effects, names ----------------------------------------------

ConsoleMethod(ShapeBase, getControllingClient, S32, 2, 2, "")
{
   // 0 stands for no controlling connection.
   NetConnection* connection = object->getControllingConnection();
   return connection ? S32(connection->getId()) : 0;
}

ConsoleMethod(ShapeBase, getControllingObject, S32, 2, 2, "")
{
   ShapeBase* controller = object->getControllingObject();
   return controller ? S32(controller->getId()) : 0;
}

ConsoleMethod(ShapeBase, setCloaked, void, 3, 3, "")
{
   // Ignored on a ghost, whose cloaked state comes from the server through unpackUpdate.
   if (!object->isGhost())
      object->setCloakedState(strToBool(argv[2]));
}
ConsoleMethod(ShapeBase, isCloaked, bool, 2, 2, "") { return object->getCloakedState(); }
// A constant answer: neither the shape's state nor its datablock is consulted.
ConsoleMethod(ShapeBase, canCloak, bool, 2, 2, "") { return true; }
ConsoleMethod(ShapeBase, setHidden, void, 3, 3, "") { object->setHidden(strToBool(argv[2])); }
ConsoleMethod(ShapeBase, isHidden, bool, 2, 2, "") { return object->isHidden(); }

ConsoleMethod(ShapeBase, startFade, void, 5, 5, "")
{
   // Script gives the times as whole milliseconds and startFade takes seconds: "1500" becomes 1.5.
   // atoi drops a fraction, so "0.9" becomes 0.
   object->startFade(F32(std::atoi(argv[2])) * 0.001f, F32(std::atoi(argv[3])) * 0.001f, strToBool(argv[4]));
}

ConsoleMethod(ShapeBase, setDamageFlash, void, 3, 3, "")
{
   // Does nothing on a ghost; setWhiteOut and setCameraFov keep the same rule.
   if (!object->isGhost())
      object->setDamageFlash(strToFloat(argv[2]));
}
ConsoleMethod(ShapeBase, getDamageFlash, F32, 2, 2, "") { return object->getDamageFlash(); }

ConsoleMethod(ShapeBase, setWhiteOut, void, 3, 3, "")
{
   if (!object->isGhost())
      object->setWhiteOut(strToFloat(argv[2]));
}
ConsoleMethod(ShapeBase, getWhiteOut, F32, 2, 2, "") { return object->getWhiteOut(); }

ConsoleMethod(ShapeBase, setInvincibleMode, void, 4, 4, "")
{
   // The same function with which unpackUpdate applies a received time and speed.
   object->setupInvincibleEffect(strToFloat(argv[2]), strToFloat(argv[3]));
}

ConsoleMethod(ShapeBase, setCameraFov, void, 3, 3, "")
{
   if (!object->isGhost())
      object->setCameraFov(strToFloat(argv[2]));
}
// A ghost answers 0 without its field of view being asked for.
ConsoleMethod(ShapeBase, getCameraFov, F32, 2, 2, "") { return object->isGhost() ? 0.0f : object->getCameraFov(); }

ConsoleMethod(ShapeBase, setShapeName, void, 3, 3, "") { object->setShapeName(argv[2]); }
ConsoleMethod(ShapeBase, getShapeName, const char*, 2, 2, "") { return object->getShapeName(); }
ConsoleMethod(ShapeBase, setSkinName, void, 3, 3, "") { object->setSkinName(argv[2]); }
ConsoleMethod(ShapeBase, getSkinName, const char*, 2, 2, "") { return object->getSkinName(); }

ConsoleMethod(ShapeBase, getVelocity, const char*, 2, 2, "") { return formatPoint(object->getVelocity()); }

ConsoleMethod(ShapeBase, setVelocity, bool, 3, 3, "")
{
   object->setVelocity(parsePoint(argv[2]));
   return true;
}

ConsoleMethod(ShapeBase, applyImpulse, bool, 4, 4, "")
{
   object->applyImpulse(parsePoint(argv[2]), parsePoint(argv[3]));
   return true;
}

ConsoleMethod(ShapeBase, getEyeVector, const char*, 2, 2, "")
{
   MatrixF eye;
   object->getEyeTransform(&eye);
   // Column 1 is the forward axis of the eye, the one queryScope uses as the view direction.
   return formatPoint(eye.getColumn(1));
}

ConsoleMethod(ShapeBase, getEyePoint, const char*, 2, 2, "")
{
   MatrixF eye;
   object->getEyeTransform(&eye);
   return formatPoint(eye.getPosition());
}

ConsoleMethod(ShapeBase, getEyeTransform, const char*, 2, 2, "")
{
   MatrixF eye;
   object->getEyeTransform(&eye);
   return formatTransform(eye);
}

// --- ShapeBase: mounting ------------------------------------------------------------------------

ConsoleMethod(ShapeBase, mountObject, bool, 4, 4, "")
{
   ShapeBase* rider = findShape(argv[2]);
   if (!rider)
      return false;
   // The node is kept signed until its range is tested, since a negative number cast to U32 would
   // turn into a very large one.
   const S32 node = std::atoi(argv[3]);
   if (node >= 0 && node < S32(ShapeBaseData::NumMountPoints))
      return object->mountObject(rider, U32(node));
   return true;
}

ConsoleMethod(ShapeBase, unmountObject, bool, 3, 3, "")
{
   ShapeBase* rider = findShape(argv[2]);
   if (!rider)
      return false;
   // The result true means only that the rider was found; it does not say that it was mounted on
   // this object.
   object->removeMountedObject(rider);
   return true;
}

ConsoleMethod(ShapeBase, unmount, void, 2, 2, "") { object->unmount(); }
ConsoleMethod(ShapeBase, isMounted, bool, 2, 2, "") { return object->isMounted(); }

ConsoleMethod(ShapeBase, getObjectMount, S32, 2, 2, "")
{
   ShapeBase* carrier = object->getObjectMount();
   return carrier ? S32(carrier->getId()) : 0;
}

ConsoleMethod(ShapeBase, getMountedObjectCount, S32, 2, 2, "") { return S32(object->getMountedObjectCount()); }

ConsoleMethod(ShapeBase, getMountedObject, S32, 3, 3, "")
{
   const S32 index = std::atoi(argv[2]);
   // A negative index is stopped before the cast, as -1 would become 4294967295. No rider gives 0.
   ShapeBase* rider = index < 0 ? nullptr : object->getMountedObject(U32(index));
   return rider ? S32(rider->getId()) : 0;
}

ConsoleMethod(ShapeBase, getMountedObjectNode, S32, 3, 3, "")
{
   const S32 index = std::atoi(argv[2]);
   // -1 stands for no node, since 0 is a valid node number.
   return index < 0 ? -1 : object->getMountedObjectNode(U32(index));
}

ConsoleMethod(ShapeBase, getMountNodeObject, S32, 3, 3, "")
{
   ShapeBase* rider = object->getMountNodeObject(std::atoi(argv[2]));
   return rider ? S32(rider->getId()) : 0;
}

ConsoleMethod(ShapeBase, getSlotTransform, const char*, 3, 3, "")
{
   const S32 point = std::atoi(argv[2]);
   MatrixF transform;
   if (point >= 0 && point < S32(ShapeBaseData::NumMountPoints))
      object->getMountTransform(U32(point), &transform);
   return formatTransform(transform);
}

ConsoleMethod(ShapeBase, getAIRepairPoint, const char*, 2, 2, "")
{
   ShapeBaseData* data = object->getShapeData();
   // A negative entry means there is no such node. The origin is returned then, so a script cannot
   // tell this from a repair point that lies at the origin.
   if (!data || data->mountPointNode[ShapeBaseData::AIRepairNode] < 0)
      return "0 0 0";
   MatrixF transform;
   object->getMountTransform(ShapeBaseData::AIRepairNode, &transform);
   return formatPoint(transform.getPosition());
}

// --- ShapeBase: threads and sounds ----------------------------------------------------------------

ConsoleMethod(ShapeBase, playThread, bool, 3, 4, "")
{
   U32 slot;
   if (!validSlot(argv[2], ShapeBase::MaxScriptThreads, &slot))
      return false;
   // With the slot alone no sequence is chosen here and the slot is simply played; a further
   // argument selects a sequence by name.
   if (argc == 3)
      return object->playThread(slot);
   TSShape* shape = object->getShape();
   // The lookup has two steps, from text to name index and from that to the sequence. A missing
   // shape or name ends as -1, and the name test also keeps a null shape from being used in the
   // second step.
   const S32 name = shape ? shape->findName(argv[3]) : -1;
   const S32 sequence = name < 0 ? -1 : shape->findSequence(name);
   return sequence != -1 && object->setThreadSequence(slot, sequence);
}

ConsoleMethod(ShapeBase, stopThread, bool, 3, 3, "")
{
   U32 slot;
   // validSlot must stay on the left: && then keeps stopThread from running with slot unset.
   // pauseThread and setThreadDir rely on the same order.
   return validSlot(argv[2], ShapeBase::MaxScriptThreads, &slot) && object->stopThread(slot);
}

ConsoleMethod(ShapeBase, pauseThread, bool, 3, 3, "")
{
   U32 slot;
   return validSlot(argv[2], ShapeBase::MaxScriptThreads, &slot) && object->pauseThread(slot);
}

ConsoleMethod(ShapeBase, setThreadDir, bool, 4, 4, "")
{
   U32 slot;
   return validSlot(argv[2], ShapeBase::MaxScriptThreads, &slot) && object->setThreadDir(slot, strToBool(argv[3]));
}

ConsoleMethod(ShapeBase, playAudio, bool, 4, 4, "")
{
   U32 slot;
   AudioProfile* profile = nullptr;
   // The slot is tested before the lookup, and a name that yields no profile ends the call before
   // playAudio is reached.
   if (!validSlot(argv[2], ShapeBase::MaxSoundThreads, &slot) || !Sim::findObject(argv[3], profile) || !profile)
      return false;
   object->playAudio(slot, profile);
   return true;
}

ConsoleMethod(ShapeBase, stopAudio, bool, 3, 3, "")
{
   U32 slot;
   if (!validSlot(argv[2], ShapeBase::MaxSoundThreads, &slot))
      return false;
   // The result true means that the slot number was valid, whether or not a sound was playing in
   // it.
   object->stopAudio(slot);
   return true;
}
