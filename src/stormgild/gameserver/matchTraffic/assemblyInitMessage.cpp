/*
 * Reads the army assembly's units, items and pane settings in wire order, appending the records to
 * the part's lists.
 */
#include "stormgild/gameserver/matchTraffic/assemblyInitMessage.h"

namespace Thaumarchs::GameServer
{
void AssemblyInitMessage::unpack(NetworkStream& stream)
{
   for (U32 n = stream.readCount(PatriaUnit::MinRecordBytes); n > 0; --n)
      mUnits.push_back(PatriaUnit::read(stream));
   // The ids are read though unused, so that the stream stands at the item count afterwards.
   if (stream.readU8() == 1)
      for (U32 n = stream.readCount(4); n > 0; --n)
         stream.readU32();
   for (U32 n = stream.readSignedCount(InventoryItem::MinRecordBytes); n > 0; --n)
      mItems.push_back(InventoryItem::read(stream));
   mContinuing = stream.readBool();
   mPane = stream.readS32();
   mClosingFlag = stream.readBool();
}
} // namespace Thaumarchs::GameServer
