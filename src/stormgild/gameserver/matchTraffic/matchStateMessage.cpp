/*
 * Writes a match state as its u32 kind followed by the part's own bytes, and checks at compile
 * time that each part class in the kind table declares the kind of its row.
 */
#include "stormgild/gameserver/matchTraffic/matchStateMessage.h"

#include "stormgild/gameserver/matchTraffic/matchStateParts.h"
#include "stormgild/gameserver/matchTraffic/thaumarchPanelParts.h"

namespace Thaumarchs::GameServer
{
// Each part class carries the state kind of its row.
#define THAUM_CHECK_STATE_KIND(kind, Class)                                                        \
   static_assert(Class::StateKind == kind, #Class " has the state kind of its row");
THAUM_MATCH_STATE_KINDS(THAUM_CHECK_STATE_KIND)
#undef THAUM_CHECK_STATE_KIND

void MatchStateMessage::pack(BufferStream& body) const
{
   body.writeU32(mStateKind);
   mPart.pack(body);
}
} // namespace Thaumarchs::GameServer
