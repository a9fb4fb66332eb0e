// A hero's customisation (head, pattern with its colour variation, mounted
// image items) as the game server sends it inside several messages.
//
// Wire form (field encodings of bufferStream.h):
//   u32 pattern index, u32 head index, u32 base value, u32 variation index
//   server to client only: i32 image name count n (0 or less: none), then n
//   strings, each the name of an image-data object the hero mounts
// The client writes only the four numbers.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
namespace GameServer
{
class BufferStream;
class NetworkStream;

// What a unit reads of a customisation to pick its textures.
class ThaumarchCustomizationInterface
{
public:
   virtual ~ThaumarchCustomizationInterface() = default;
   virtual U32 getBaseValue() const = 0;
   virtual U32 getPatternIndex() const = 0;
   virtual U32 getHeadIndex() const = 0;
   virtual U32 getVariationIndex() const = 0;
};
} // namespace GameServer

class UnitCustomizeData : public GameServer::ThaumarchCustomizationInterface
{
public:
   U32 getBaseValue() const override { return baseValue; }
   U32 getPatternIndex() const override { return patternIndex; }
   U32 getHeadIndex() const override { return headIndex; }
   U32 getVariationIndex() const override { return variationIndex; }

   // The four numbers (the client-to-server form).
   void pack(GameServer::BufferStream& stream) const;
   // The four numbers and the image names, appended to imageNames.
   void unpack(GameServer::NetworkStream& stream);

   U32 baseValue = 0;
   U32 patternIndex = 0;
   U32 headIndex = 0;
   U32 variationIndex = 0;
   std::vector<std::string> imageNames;
};
} // namespace Thaumarchs
