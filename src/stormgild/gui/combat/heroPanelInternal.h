// Shared by the hero panel's classes (stormgild/gui/combat/): the current
// match, looked up at each use (matches come and go with the connection),
// the notices the panel queues in the match's event log, and the phrases.
#pragma once

#include "stormgild/gameserver/coupling/serverCoupling.h"
#include "stormgild/gameserver/match/match.h"
#include "stormgild/utility/languageParser.h"

#include "core/stringTable.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace Thaumarchs::HeroPanel
{
constexpr const char* kImages = "vexa/client/gui/combat/images/";
constexpr const char* kPanelImages = "vexa/client/gui/combat/images/thpanel/";
constexpr const char* kNoticeIcon = "vexa/client/gui/combat/images/dialog_event";

// Null without a connection controller or a match.
inline GameServer::Match* currentMatch()
{
   GameServer::ServerCoupling* coupling = GameServer::ServerCoupling::findInstance();
   return coupling ? coupling->getMatch() : nullptr;
}

// The reuse sweep's colour over the buttons that count down.
inline const ColorI kReuseSweepColor(255, 0, 0, 77);

// Sets a new object's fields by name (before it is registered).
inline void setFields(SimObject* object,
                      std::initializer_list<std::pair<const char*, const char*>> fields)
{
   for (const auto& [name, value] : fields)
      object->setDataField(StringTable::insert(name), nullptr, value);
}

inline std::string phraseOf(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

// Queues a notice in the current match's event log (nothing without a match
// or log); a key still listed drops it.
inline void queueNotice(const std::string& text, const char* icon, S32 key, S32 priority)
{
   GameServer::Match* match = currentMatch();
   GameServer::ActionEventManager* log = match ? match->getEventLog() : nullptr;
   if (!log)
      return;
   auto event = std::make_unique<GameServer::ActionEvent>();
   event->mText = text;
   event->mIcon = icon;
   event->mKey = key;
   event->mPriority = priority;
   log->addEvent(std::move(event));
}
} // namespace Thaumarchs::HeroPanel
