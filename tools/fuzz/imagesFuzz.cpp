// Fuzz target: image and projectile datablocks and the updates of shapes
// carrying images and of projectiles, as a client receives them. The input
// is a list of records (one op byte, one length byte L, L bytes); op & 3:
//   0  the bytes are an image datablock: unpacked, preloaded (half the time
//      against the test weapon shape, so that sequences and nodes are
//      checked against a real shape) and added under the next of four
//      fixed ids, then mounted on the ghost carrier's slot (op >> 2) & 31
//      and run for a few ticks with the trigger (op & 0x80) down;
//   1  the bytes are a projectile datablock, added under the next of four
//      fixed ids;
//   2  the bytes are an update of the ghost carrier (the image section names
//      the images by their ids), followed by ticks and a frame;
//   3  the bytes are a projectile's update: a new ghost reads it, is added
//      when it got a projectile datablock, flies a few ticks and explodes.
// Nothing may crash, hang, leak or read outside its buffers; a bad packet
// sets the packet error and the rest of the record is dropped. Everything
// an input made is deleted before the next: the ghosts first, then the
// datablocks they refer to.
#include "core/bitStream.h"
#include "game/projectile/projectile.h"
#include "game/shapeBase/shapeBase.h"
#include "netFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr U32 kImageIds = 400;
constexpr U32 kProjectileIds = 410;
constexpr U32 kCarrierId = 420;
constexpr U32 kMaxBlocks = 4;
constexpr const char* kWeapon = "tests/fixtures/game/images/imageWeapon.dts";

class ImagesFuzzGhost : public ShapeBase
{
public:
   ImagesFuzzGhost() { mNetFlags |= IsGhost; }
};

class ProjectileFuzzGhost : public Projectile
{
public:
   ProjectileFuzzGhost() { mNetFlags |= IsGhost; }
};

NetConnection* gConnection = nullptr;
ShapeBaseData* gCarrierData = nullptr;

struct Input
{
   std::vector<SimDataBlock*> images;
   std::vector<SimDataBlock*> projectiles;
   SimObjectPtr<ShapeBase> carrier;
};

template <class T>
T* readDataBlock(const uint8_t* bytes, size_t length, U32 id, std::vector<SimDataBlock*>& made)
{
   auto* block = new T;
   std::vector<U8> buffer(bytes, bytes + length);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
   block->unpackData(&stream);
   if (!block->registerObject(id))
   {
      delete block;
      return nullptr;
   }
   made.push_back(block);
   return block;
}

void runImage(Input& input, uint8_t op, const uint8_t* bytes, size_t length)
{
   if (input.images.size() >= kMaxBlocks)
      return;
   auto* image = readDataBlock<ShapeBaseImageData>(bytes, length, kImageIds + U32(input.images.size()),
                                                   input.images);
   if (!image)
      return;
   if (op & 0x40)
      image->shapeName = StringTable::insert(kWeapon);
   char error[256] = {};
   image->preload(false, error);
   if (!input.carrier)
      return;
   const U32 slot = (op >> 2) & 31;
   input.carrier->setImage(slot, image, 0, op & 1, op & 2, op & 0x80);
   for (U32 i = 0; i < 4 && input.carrier; ++i)
   {
      input.carrier->simulateTick(nullptr);
      if (input.carrier)
         input.carrier->advanceFrame(0.032f);
   }
}

void runCarrierUpdate(Input& input, const uint8_t* bytes, size_t length)
{
   if (!input.carrier)
      return;
   std::vector<U8> buffer(bytes, bytes + length);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
   NetConnection::clearPacketError();
   input.carrier->unpackUpdate(gConnection, &stream);
   for (U32 i = 0; i < 2 && input.carrier; ++i)
   {
      input.carrier->simulateTick(nullptr);
      if (input.carrier)
         input.carrier->advanceFrame(0.016f);
   }
}

void runProjectile(const uint8_t* bytes, size_t length)
{
   std::vector<U8> buffer(bytes, bytes + length);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
   auto* ghost = new ProjectileFuzzGhost;
   NetConnection::clearPacketError();
   ghost->unpackUpdate(gConnection, &stream);
   if (!ghost->getDataBlock() || NetConnection::getPacketError()[0] || !ghost->registerObject())
   {
      delete ghost;
      return;
   }
   SimObjectPtr<Projectile> live(ghost);
   for (U32 i = 0; i < 3 && live; ++i)
   {
      live->simulateTick(nullptr);
      if (!live)
         break;
      live->blendTick(0.5f);
      live->advanceFrame(0.016f);
   }
   if (live)
   {
      live->explode(live->getCurrentPosition(), Point3F(0, 0, 1), 0);
      live->deleteObject();
   }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
   gConnection = initShapeGhostFuzzing();
   gCarrierData = new ShapeBaseData;
   gCarrierData->registerObject(kCarrierId);
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   Input input;
   auto* carrier = new ImagesFuzzGhost;
   carrier->setDataBlock(gCarrierData);
   if (carrier->registerObject())
      input.carrier = carrier;
   else
      delete carrier;
   forEachRecord(data, size,
                 [&](uint8_t op, const uint8_t* bytes, size_t length)
                 {
                    switch (op & 3)
                    {
                    case 0:
                       runImage(input, op, bytes, length);
                       break;
                    case 1:
                       if (input.projectiles.size() < kMaxBlocks)
                          readDataBlock<ProjectileData>(bytes, length,
                                                        kProjectileIds + U32(input.projectiles.size()),
                                                        input.projectiles);
                       break;
                    case 2:
                       runCarrierUpdate(input, bytes, length);
                       break;
                    default:
                       runProjectile(bytes, length);
                       break;
                    }
                 });
   if (input.carrier)
      input.carrier->deleteObject();
   for (SimDataBlock* block : input.images)
      block->deleteObject();
   for (SimDataBlock* block : input.projectiles)
      block->deleteObject();
   NetConnection::clearPacketError();
   return 0;
}
