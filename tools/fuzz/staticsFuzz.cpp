// libFuzzer target: the updates of static scenery as a client reads them.
// The first byte picks the reader: 0 a static shape's update (then written
// back, as a ghost writes what it holds), 1 a shape constructor's datablock,
// 2 a trigger's update (written back), 3 a trigger datablock, 4 a trigger
// volume's script text (formatted and parsed again), 5 a StaticShape with
// datablock on the host and its ghost (below); what follows is the bit
// stream, the text or the records. A bad update sets the packet error,
// cleared for the next input.
//
// The StaticShape: a host shape (with an animated shape, beside a carrier
// it may ride) and its ghost, made from the host's first update. The rest
// of the input is a list of records (one op byte, one length byte L, L
// bytes); op & 3:
//   0  the bytes are an update the ghost reads, then the ghost ticks, blends
//      and advances a frame;
//   1  the bytes are a move the host ticks with; the host's update goes to
//      the ghost, which ticks;
//   2  the first byte picks a script step (kSteps): threads, damage and
//      repair, images, mounting, and which of the shape's and the image's
//      scripts delete the shape, its image or themselves, or change the
//      image's slot;
//   3  the host and its carrier tick without a move and blend.
// The host's scripts may delete the host, the carrier or the image
// datablock at any of these points; nothing may read what they deleted.
#include "core/bitStream.h"
#include "game/connection/moveRecord.h"
#include "game/objects/staticShape.h"
#include "game/objects/trigger.h"
#include "game/objects/tsStatic.h"
#include "netFuzzSupport.h"
#include "shapes/tsShapeConstructor.h"

#include <string>
#include <vector>

namespace
{
struct GhostStatic : TSStatic
{
   GhostStatic() { mNetFlags |= IsGhost; }
};
struct GhostTrigger : Trigger
{
   GhostTrigger() { mNetFlags |= IsGhost; }
};
struct GhostStaticShape : StaticShape
{
   GhostStaticShape() { mNetFlags |= IsGhost; }
};

// The host's datablocks and the scripts that delete what $fuzzDelete names:
// 1 the shape at a sequence's end, 2 on a repair, 3 in the image's fire
// state, 4 when it is unmounted, 5 on a trigger; 6 the image in its fire
// state, 7 the image in its unmount script; in the image's first state
// (entered as it is mounted and after each firing) 8 the shape, 9 the
// image, 10 the image unmounts itself, 11 another image takes its slot;
// 12 the shape in the image's mount script.
constexpr const char* kHostScripts = R"(
datablock StaticShapeData(FuzzPillar) { shapeFile = "tests/fixtures/game/statics/staticAnim.dts"; };
function FuzzPillar::onEndSequence(%db, %obj, %slot) { if ($fuzzDelete == 1) %obj.delete(); }
function FuzzPillar::onDamage(%db, %obj, %delta) { if ($fuzzDelete == 2) %obj.delete(); }
function FuzzPillar::onUnmount(%db, %obj, %carrier, %node) { if ($fuzzDelete == 4) %obj.delete(); }
function FuzzPillar::onTrigger(%db, %obj, %index, %down) { if ($fuzzDelete == 5) %obj.delete(); }
function FuzzImage::fire(%this, %obj, %slot) { if ($fuzzDelete == 3) %obj.delete(); if ($fuzzDelete == 6) %this.delete(); }
function FuzzImage::onUnmount(%this, %obj, %slot) { if ($fuzzDelete == 7) %this.delete(); }
function FuzzImage::ready(%this, %obj, %slot)
{
   if ($fuzzDelete == 8) %obj.delete();
   else if ($fuzzDelete == 9) %this.delete();
   else if ($fuzzDelete == 10) %obj.unmountImage(%slot);
   else if ($fuzzDelete == 11) %obj.mountImage(FuzzSpare, %slot);
}
function FuzzImage::onMount(%this, %obj, %slot) { if ($fuzzDelete == 12) %obj.delete(); }
datablock ShapeBaseImageData(FuzzSpare) { shapeFile = "tests/fixtures/game/statics/staticAnim.dts";
   stateName[0] = "Idle"; };
)";
// Made again for each input that finds it deleted.
constexpr const char* kImage = R"(
datablock ShapeBaseImageData(FuzzImage) { shapeFile = "tests/fixtures/game/statics/staticAnim.dts";
   stateName[0] = "Ready"; stateTransitionOnTriggerDown[0] = "Fire"; stateSequence[0] = "spin";
   stateScript[0] = "ready";
   stateName[1] = "Fire"; stateFire[1] = true; stateScript[1] = "fire"; stateTimeoutValue[1] = 0.05;
   stateTransitionOnTimeout[1] = "Ready"; stateSequence[1] = "wave"; stateAllowImageChange[1] = false; };
)";
// $h is the host, $c its carrier, $a the byte after the step's.
constexpr const char* kSteps[] = {
   "$h.playThread(0, \"wave\");",
   "$h.playThread(1, \"spin\");",
   "$h.setThreadDir(0, $a & 1);",
   "$h.stopThread($a & 3);",
   "$h.setDamageLevel(($a & 7) / 8); $h.setRepairRate(0.1);",
   "$h.setDamageState($a % 3 == 0 ? \"Enabled\" : ($a % 3 == 1 ? \"Disabled\" : \"Destroyed\"));",
   "$h.mountImage(FuzzImage, $a & 1);",
   "$h.unmountImage($a & 1);",
   "$c.mountObject($h, $a & 31);",
   "$h.unmount();",
   "$h.setPoweredState($a & 1);",
   "$fuzzDelete = $a % 13;",
   "if (isObject(FuzzImage)) FuzzImage.delete();",
   "$c.delete();",
};

NetConnection* gConnection = nullptr;

void sendToGhost(StaticShape* host, StaticShape* ghost, U32 mask)
{
   U8 bytes[4096];
   BitStream out(bytes, sizeof(bytes));
   host->packUpdate(gConnection, mask, &out);
   host->clearMaskBits(mask);
   BitStream in(bytes, sizeof(bytes));
   ghost->unpackUpdate(gConnection, &in);
   NetConnection::clearPacketError();
}

StaticShape* placeHost()
{
   auto* shape = new StaticShape;
   shape->setDataBlock(dynamic_cast<GameBaseData*>(Sim::findObject("FuzzPillar")));
   if (!shape->registerObject())
   {
      delete shape;
      return nullptr;
   }
   return shape;
}

// A tick without a move of a shape that may be gone (its scripts delete it).
void tick(SimObjectPtr<StaticShape>& shape)
{
   if (shape)
      shape->simulateTick(nullptr);
}

void runScriptStep(const U8* bytes, size_t length)
{
   if (length == 0)
      return;
   Con::setIntVariable("a", length > 1 ? bytes[1] : 0);
   Con::evaluate(kSteps[bytes[0] % (sizeof(kSteps) / sizeof(kSteps[0]))]);
}

// The host, its carrier and the ghost, any of which the scripts may delete.
struct StaticShapeScene
{
   SimObjectPtr<StaticShape> host, carrier, ghost;
};

void runStaticShapeRecord(StaticShapeScene& scene, uint8_t op, const uint8_t* bytes, size_t length)
{
   std::vector<U8> buffer(bytes, bytes + length);
   buffer.push_back(0);
   BitStream stream(buffer.data(), S32(buffer.size()));
   switch (op & 3)
   {
   case 0:
      if (scene.ghost)
         scene.ghost->unpackUpdate(gConnection, &stream);
      NetConnection::clearPacketError();
      break;
   case 1:
   {
      MoveRecord move;
      move.unpack(&stream);
      if (scene.host)
         scene.host->simulateTick(&move);
      if (scene.host && scene.ghost)
         sendToGhost(scene.host, scene.ghost, scene.host->getDirtyMask());
      break;
   }
   case 2:
      runScriptStep(bytes, length);
      break;
   default:
      tick(scene.carrier);
      tick(scene.host);
      if (scene.host)
         scene.host->blendTick(0.5f);
      break;
   }
   tick(scene.ghost);
   if (scene.ghost)
   {
      scene.ghost->blendTick(0.5f);
      scene.ghost->advanceFrame(0.032f);
   }
}

void runStaticShape(const U8* data, size_t size)
{
   if (!Sim::findObject("FuzzImage"))
      Con::evaluate(kImage);
   Con::setIntVariable("fuzzDelete", 0);
   StaticShapeScene scene;
   scene.host = placeHost();
   scene.carrier = placeHost();
   if (scene.host && scene.carrier)
   {
      Con::setVariable("h", scene.host->getIdString());
      Con::setVariable("c", scene.carrier->getIdString());
      scene.ghost = new GhostStaticShape;
      sendToGhost(scene.host, scene.ghost, 0xFFFFFFFF);
      if (!scene.ghost->registerObject())
         delete scene.ghost.getObject();
      forEachRecord(data, size, [&](uint8_t op, const uint8_t* bytes, size_t length)
                    { runStaticShapeRecord(scene, op, bytes, length); });
   }
   for (SimObjectPtr<StaticShape>* shape : {&scene.ghost, &scene.host, &scene.carrier})
      if (*shape)
         (*shape)->deleteObject();
}

// Parses text as a volume, formats it and parses the result again.
void parseVolume(const U8* data, size_t size)
{
   const std::string text(reinterpret_cast<const char*>(data), size);
   Polyhedron volume;
   const char* argv[1] = {text.c_str()};
   Con::setData(TypeTriggerPolyhedron, &volume, 0, 1, argv);
   const std::string formatted = Con::getData(TypeTriggerPolyhedron, &volume, 0);
   argv[0] = formatted.c_str();
   Con::setData(TypeTriggerPolyhedron, &volume, 0, 1, argv);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   gConnection = initShapeGhostFuzzing();
   Con::evaluate(kHostScripts);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   if (size < 1)
      return 0;
   std::vector<U8> bytes(data + 1, data + size);
   bytes.resize(bytes.size() + 1);
   BitStream stream(bytes.data(), S32(bytes.size()));
   switch (data[0] % 6)
   {
   case 0:
   {
      GhostStatic object;
      object.unpackUpdate(nullptr, &stream);
      U8 out[4096];
      BitStream write(out, sizeof(out));
      object.packUpdate(nullptr, TSStatic::LightingMask, &write);
      break;
   }
   case 2:
   {
      GhostTrigger object;
      object.unpackUpdate(nullptr, &stream);
      U8 out[65536];
      BitStream write(out, sizeof(out));
      object.packUpdate(nullptr, Trigger::InitialUpdateMask, &write);
      break;
   }
   case 3:
   {
      TriggerData block;
      block.unpackData(&stream);
      U8 out[256];
      BitStream write(out, sizeof(out));
      block.packData(&write);
      break;
   }
   case 4:
      parseVolume(data + 1, size - 1);
      break;
   case 5:
      runStaticShape(data + 1, size - 1);
      break;
   default:
   {
      TSShapeConstructor constructor;
      constructor.unpackData(&stream);
      U8 out[65536];
      BitStream write(out, sizeof(out));
      constructor.packData(&write);
      break;
   }
   }
   NetConnection::clearPacketError();
   return 0;
}
