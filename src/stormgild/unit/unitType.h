// UnitType: one kind of unit of the game (its texts and asset names, its
// base stats, size, scale, selection box and further values) as the game
// server sends it in the army data and the match data. Scripts build the
// units' datablocks from it; the match creates squads of it. The types of a
// match are entered in a registry by type id.
//
// Record on the game-server stream (integers big-endian, f32 the IEEE bits
// as a u32, string = u16 n + n bytes):
//    1-5  string unit name, icon, model, projectile, fifth text
//    6-7  s16 unit cost, s16 sort value (widened with their sign)
//      8  twelve f32 base stats (UnitStats::read)
//   9-11  f32 spread factor, chase range factor, unit scale
//     12  s32 squad unit count          13  s32 (read and dropped)
//     14  s32 unit type id              15  f32 value B
//  16-19  f32 selection box x, y, z, offset
//     20  s32 value G                   21  f32 scan range
//  22-25  s32 value D, leader kind, value E, value F
//     26  f32 animation speed           27  s32 spawn kind
//  28-30  u8 colour red, green, blue (each / 255)
//     31  s32 group type id             32  s32 value J    33  f32 value I
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "stormgild/unit/unitStats.h"

#include <string>

namespace Thaumarchs
{
namespace GameServer
{
class NetworkStream;
}

class UnitType : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(UnitType);

   // The bytes of the shortest record (empty texts).
   static constexpr U32 MinRecordBytes = 153;

   // Reads one record; a record cut short throws ProtocolException.
   virtual void read(GameServer::NetworkStream& stream);

   S32 getUnitId() const { return mUnitId; }
   const UnitStats& getStats() const { return mStats; }
   const std::string& getUnitName() const { return mUnitName; }
   const std::string& getUnitIcon() const { return mUnitIcon; }
   const std::string& getUnitModel() const { return mUnitModel; }
   const std::string& getProjectile() const { return mProjectile; }
   const std::string& getFifthText() const { return mFifthText; }
   const std::string& getDatablockPrefix() const { return mDatablockPrefix; }
   F32 getSpreadFactor() const { return mSpreadFactor; }
   F32 getChaseRangeFactor() const { return mChaseRangeFactor; }
   F32 getUnitScale() const { return mUnitScale; }
   S32 getSquadUnitCount() const { return mSquadUnitCount; }
   F32 getValueB() const { return mValueB; }
   F32 getSelectionBoxX() const { return mSelectionBoxX; }
   F32 getSelectionBoxY() const { return mSelectionBoxY; }
   F32 getSelectionBoxZ() const { return mSelectionBoxZ; }
   F32 getSelectionBoxOffset() const { return mSelectionBoxOffset; }
   F32 getScanRange() const { return mScanRange; }
   F32 getVision() const { return mVision; }
   S32 getValueD() const { return mValueD; }
   S32 getLeaderKind() const { return mLeaderKind; }
   S32 getValueE() const { return mValueE; }
   S32 getValueF() const { return mValueF; }
   F32 getAnimSpeed() const { return mAnimSpeed; }
   S32 getSpawnKind() const { return mSpawnKind; }
   const ColorF& getColour() const { return mColour; }
   S32 getUnitCost() const { return mUnitCost; }
   S32 getSortValue() const { return mSortValue; }
   S32 getValueG() const { return mValueG; }
   S32 getGroupTypeId() const { return mGroupTypeId; }
   // The two last values of the record: the first and the second training
   // cost of the army screens.
   F32 getValueI() const { return mValueI; }
   S32 getValueJ() const { return mValueJ; }

   // The values the unit creation reads, for the match flow and for tools
   // that make a type without a record.
   void setDatablockPrefix(const std::string& prefix) { mDatablockPrefix = prefix; }
   void setUnitId(S32 id) { mUnitId = id; }
   void setUnitScale(F32 scale) { mUnitScale = scale; }
   void setAnimSpeed(F32 speed) { mAnimSpeed = speed; }
   void setUnitModel(const std::string& model) { mUnitModel = model; }
   void setUnitName(const std::string& name) { mUnitName = name; }
   void setUnitIcon(const std::string& icon) { mUnitIcon = icon; }
   void setUnitCost(S32 cost) { mUnitCost = cost; }
   void setHitPoints(F32 hitPoints) { mStats.setHitPoints(hitPoints); }

   // --- registry of the match's types (main thread) -------------------------
   // Enters the type under its id; false for null or an id already entered
   // (the first entry stays).
   static bool registerType(UnitType* type);
   static UnitType* findById(S32 unitId);
   // Deletes every registered type and empties the registry.
   static void clearRegistry();
   // Calls the script function "createSquadDataBlock", then the script
   // method "createUnitDataBlock" of every registered type in id order.
   static void createAllDataBlocks();
   // Calls the script method "createUnitDataBlock" on this type.
   bool createUnitDataBlock();

   // --- leaders -------------------------------------------------------------
   // Runs "PlayInterfaceSoundLeader( <spawn kind>, <leader kind> );".
   void playLeaderSound() const;
   // Spawn kind 1 or 3 with leader kind 4 or 5; printed as
   // "Special unit spawn: <spawn kind>, <leader kind> - <result>".
   bool isSpecialSpawn() const;

private:
   S32 mUnitId = 0;
   UnitStats mStats;
   std::string mUnitName;
   std::string mUnitIcon;
   std::string mUnitModel;
   std::string mProjectile;
   std::string mFifthText;
   std::string mDatablockPrefix; // the record does not carry it: empty unless set
   F32 mSpreadFactor = 0.0f;
   F32 mChaseRangeFactor = 0.0f;
   F32 mUnitScale = 1.0f;
   S32 mSquadUnitCount = 0;
   F32 mValueB = 0.0f;
   F32 mSelectionBoxX = 0.0f;
   F32 mSelectionBoxY = 0.0f;
   F32 mSelectionBoxZ = 0.0f;
   F32 mSelectionBoxOffset = 0.0f;
   F32 mScanRange = 0.0f;
   F32 mVision = 0.0f; // not carried by the record
   S32 mValueD = 0;
   S32 mLeaderKind = 0;
   S32 mValueE = 0;
   S32 mValueF = 0;
   F32 mAnimSpeed = 1.0f;
   S32 mSpawnKind = 0;
   ColorF mColour{0.0f, 0.0f, 0.0f, 1.0f}; // nothing sends or reads the alpha
   S32 mUnitCost = 0;
   S32 mSortValue = 0;
   S32 mValueG = 0;
   S32 mGroupTypeId = 0;
   F32 mValueI = 0.0f;
   S32 mValueJ = 0;
};
} // namespace Thaumarchs
