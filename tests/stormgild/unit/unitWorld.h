// The battle-unit tests' world: the console and simulation, a temporary
// data root holding the hand-written unit-resource files and the image
// shape of tests/fixtures/stormgild/unit, a unit datablock, two emitter
// datablocks, the client's mission-cleanup group, and a flat piece of
// streamed-terrain stand-in (type bit 0x80) that ground rays hit.
#pragma once

#include "../../consoleTestSupport.h"
#include "../../core/consoleCapture.h"
#include "../../fileTestSupport.h"
#include "core/bitStream.h"
#include "stormgild/unit/body/rtsUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A horizontal slab of the streamed terrain's type over min..max (x, y) at
// height z, in the client's container (or the host's).
class GroundSlab : public SceneObject
{
public:
   typedef SceneObject Parent;
   DECLARE_CONOBJECT(GroundSlab);
   bool onAdd() override;
   void onRemove() override;
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info) override;
   static GroundSlab* make(F32 minX, F32 minY, F32 maxX, F32 maxY, F32 z, bool client = true);
};

// A unit whose inner state the tests set and read.
class UnitProbe : public RTSUnit
{
public:
   using RTSUnit::mDelta;
   using RTSUnit::mImpactSound;
   using RTSUnit::mRot;
   using RTSUnit::mVelocity;
   using RTSUnit::mDamage;
   using RTSUnit::mImageDirtyBits;
   void makeGhost() { mNetFlags |= IsGhost; }
   void addTypeBits(U32 bits) { mTypeMask |= bits; }
};

class UnitWorld : public testing::Test
{
protected:
   static void SetUpTestSuite();
   static void TearDownTestSuite();
   void TearDown() override;

   // A unit of "TestUnitData" at position, registered (a client's copy when
   // ghost is set).
   UnitProbe* makeUnit(const Point3F& position, bool ghost, const char* dataBlock = "TestUnitData");
   // unit of dataBlock at position, registered and kept (a client's copy
   // when ghost is set; the unit class offers makeGhost).
   template <class T> T* placeUnit(T* unit, const Point3F& position, bool ghost, const char* dataBlock)
   {
      if (ghost)
         unit->makeGhost();
      unit->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject(dataBlock)));
      MatrixF at;
      at.setPosition(position);
      unit->setTransform(at);
      EXPECT_TRUE(unit->registerObject());
      return keep(unit);
   }
   template <class T> T* keep(T* object)
   {
      made.push_back(object);
      return object;
   }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }

   std::vector<SimObjectPtr<SimObject>> made;
   static std::unique_ptr<TempDir> root;
   static std::string oldDir;
};

// The fixture file's bytes.
std::vector<U8> unitFixture(const char* name);
// Bits from..to of a written buffer, packed from bit 0.
std::vector<U8> bitsBetween(const U8* bytes, U32 from, U32 to);
