/*
 * Expands the header's message list into a constant table and answers questions about a type byte
 * by scanning it; an unlisted type such as 32 has a null name and counts as not received.
 */
#include "stormgild/gameserver/wire/messageCatalogue.h"

namespace Thaumarchs::GameServer
{
namespace
{
struct CatalogueEntry
{
   U8 type;
   const char* name;
   bool received;
};

// Each name becomes text through the # operator; the direction column is dropped.
constexpr CatalogueEntry kCatalogue[] = {
#define THAUM_MESSAGE_ENTRY(type, name, direction, received) {type, #name, received != 0},
   THAUM_MESSAGE_TYPES(THAUM_MESSAGE_ENTRY)
#undef THAUM_MESSAGE_ENTRY
};

const CatalogueEntry* find(U8 type)
{
   for (const CatalogueEntry& entry : kCatalogue)
      if (entry.type == type)
         return &entry;
   return nullptr;
}
} // namespace

const char* getMessageTypeName(U8 type)
{
   const CatalogueEntry* entry = find(type);
   return entry ? entry->name : nullptr;
}

bool isReceivedMessageType(U8 type)
{
   const CatalogueEntry* entry = find(type);
   return entry && entry->received;
}
} // namespace Thaumarchs::GameServer
