/*
 * Carries a battle notice over the network as a kind, a position and a key, and turns it into an
 * entry of the match's event log on arrival. The sender's pack and the receiver's unpack mirror
 * each other field by field; onReceived then checks the kind and builds the ActionEvent. Text and
 * icon never travel: both are found by kind in a table on the receiving side, so each player reads
 * the notice in their own language. The looked-up texts sit in function statics that all notices
 * share.
 */
#include "stormgild/gameserver/match/actionNetEvent.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "stormgild/gameserver/match/actionEventManager.h"
#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/utility/languageParser.h"

#include <array>
#include <cstring>

namespace Thaumarchs::GameServer
{
IMPLEMENT_CO_NETEVENT_V1(ActionNetEvent);

namespace
{
// Four bits hold 0 to 15, enough for the 13 kinds. A kind above 15 would not survive the trip, so
// the width must grow with KindCount on both ends.
constexpr S32 KindBits = 4;

struct KindNotice
{
   const char* textKey;
   const char* icon;
};

// Indexed by the kind from the wire, so the order is part of the protocol: a new entry goes at the
// end, together with a higher KindCount. A missing entry would still compile and leave null
// pointers in its row.
constexpr KindNotice kNotices[ActionNetEvent::KindCount] = {
   {"match_strholdisunderattack", "vexa/client/gui/combat/images/actionevent_strongholdunderattack"},
   {"match_strholdisdestroyed", "vexa/client/gui/combat/images/actionevent_strongholdlost"},
   {"match_taclocisunderattack", "vexa/client/gui/combat/images/actionevent_unitunderattack"},
   {"match_taclocisdestroyed", "vexa/client/gui/combat/images/actionevent_unitunderattack"},
   {"match_vicloclosing", "vexa/client/gui/combat/images/actionevent_victorylosing"},
   {"match_victoryobjectivelost", "vexa/client/gui/combat/images/actionevent_victorylost"},
   {"match_tacloclosing", "vexa/client/gui/combat/images/actionevent_tacticallosing"},
   {"match_tacticallocationlost", "vexa/client/gui/combat/images/actionevent_tacticallost"},
   {"match_victoryobjectivecaptured", "vexa/client/gui/combat/images/actionevent_victorycaptured"},
   {"match_tacticallocationcaptured", "vexa/client/gui/combat/images/actionevent_tacticalcapture"},
   {"match_victoryobjectiveenemycaptured", "vexa/client/gui/combat/images/actionevent_victorytaken"},
   {"match_tacticallocationenemycaptured", "vexa/client/gui/combat/images/actionevent_tacticaltaken"},
   {"match_enemystrongholdlost", "vexa/client/gui/combat/images/actionevent_strongholdlostenemy"},
};

// The texts are looked up on the first notice and kept until the phrases
// change (a language loaded since, or the phrases not loaded yet at the first
// notice, whose texts would otherwise stay the missing phrase's marks).
const std::array<std::string, ActionNetEvent::KindCount>& kindTexts()
{
   static std::array<std::string, ActionNetEvent::KindCount> texts;
   static bool looked = false;
   static U32 lookedWith = 0;
   const std::shared_ptr<LanguageParser> parser = LanguageParser::getInstance();
   const U32 changes = parser->getTableChanges();
   // The flag is needed beside the counter: a counter still at 0 on the first notice would equal
   // the initial lookedWith and leave every text empty.
   if (!looked || lookedWith != changes)
   {
      for (S32 kind = 0; kind < ActionNetEvent::KindCount; ++kind)
         texts[kind] = parser->findPhrase(kNotices[kind].textKey);
      looked = true;
      lookedWith = changes;
   }
   return texts;
}

// Floats and the key go as their 32 bits, lowest byte first.
void writeWord(BitStream& stream, U32 word)
{
   stream.writeInt(S32(word), 32);
}

U32 floatBits(F32 value)
{
   // Copying the bytes keeps the exact bit pattern, for example 1.0 becomes 0x3F800000, where a
   // cast would convert the value to the integer 1.
   U32 bits;
   std::memcpy(&bits, &value, sizeof(bits));
   return bits;
}

F32 readFloatWord(BitStream& stream)
{
   U32 bits = U32(stream.readInt(32));
   F32 value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}
} // namespace

// Neither this nor getKindIcon checks the range, so the caller must pass 0 to 12. The reference
// stays valid, but its text changes when the phrases are looked up again.
const std::string& ActionNetEvent::getKindText(S32 kind)
{
   return kindTexts()[kind];
}

const char* ActionNetEvent::getKindIcon(S32 kind)
{
   return kNotices[kind].icon;
}

void ActionNetEvent::pack(NetConnection*, BitStream* stream)
{
   // The fields carry no tags: these 4 + 4 x 32 = 132 bits must be read back by unpack in the same
   // order and widths.
   stream->writeInt(mKind, KindBits);
   writeWord(*stream, floatBits(mPosition.x));
   writeWord(*stream, floatBits(mPosition.y));
   writeWord(*stream, floatBits(mPosition.z));
   writeWord(*stream, U32(mKey));
}

void ActionNetEvent::unpack(NetConnection*, BitStream* stream)
{
   mKind = stream->readInt(KindBits);
   mPosition.x = readFloatWord(*stream);
   mPosition.y = readFloatWord(*stream);
   mPosition.z = readFloatWord(*stream);
   // Read back as a signed number, so a key of -1 arrives as -1 and keeps its meaning in the log.
   mKey = stream->readInt(32);
}

void ActionNetEvent::onReceived(NetConnection*)
{
   // Must come before the table lookups below, which index by kind unchecked. The event has been
   // read in full by now, so dropping it leaves the stream in step.
   if (mKind < 0 || mKind >= KindCount)
   {
      Con::warnf("Dropped an action event of unknown kind %d", mKind);
      return;
   }
   // The chain is followed afresh for each notice, since one may arrive while no match is running.
   ServerCoupling* coupling = ServerCoupling::findInstance();
   Match* match = coupling ? coupling->getMatch() : nullptr;
   ActionEventManager* log = match ? match->getEventLog() : nullptr;
   if (!log)
      return;
   auto event = std::make_unique<ActionEvent>();
   event->mText = getKindText(mKind);
   event->mIcon = getKindIcon(mKind);
   event->mPosition = mPosition;
   event->mKey = mKey;
   event->mPriority = 1;
   // The log takes ownership and may discard the event at once when it still keeps one with this
   // key, so the event must not be used after this call.
   log->addEvent(std::move(event));
}
} // namespace Thaumarchs::GameServer
