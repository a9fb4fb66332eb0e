/*
 * Builds the small text pieces that tooltips are put together from. Phrases come from the shared
 * LanguageParser; the line helpers put a line break in front, and styled wraps text in balanced
 * style tags. Helpers with nothing to say return empty text, so callers can join results without
 * testing them. statusLines combines these helpers into the block that abilities and modifiers
 * share.
 */
#include "stormgild/gameserver/records/descriptionText.h"

#include "stormgild/gameserver/records/modifier.h"
#include "stormgild/utility/languageParser.h"

namespace Thaumarchs::GameServer
{
std::string phrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

LocalizedText phraseText(const char* key)
{
   return LocalizedText(LanguageParser::getInstance(), key);
}

Phrase::Phrase(const char* key) : mText(phraseText(key)) {}

Phrase& Phrase::arg(S32 value)
{
   mText.addIntArg(value);
   return *this;
}

Phrase& Phrase::arg(const std::string& value)
{
   mText.addArg(value);
   return *this;
}

std::string line(LocalizedText& text)
{
   return "\n" + text.format();
}

std::string phraseLine(const char* key)
{
   return "\n" + phrase(key);
}

std::string styled(const char* colour, const std::string& content)
{
   return std::string("<spush><color:") + colour + ">" + content + "<spop>";
}

std::string onSelfText(bool onSelf)
{
   return onSelf ? phrase("modifier_onself") : std::string();
}

std::string flagLine(bool flag, bool onSelf, const char* key)
{
   if (!flag)
      return std::string();
   // The on-self argument is added even when empty, so the placeholder is always filled.
   LocalizedText text = phraseText(key);
   text.addArg(onSelfText(onSelf));
   return line(text);
}

std::string percentLine(F32 value, bool onSelf, const char* key)
{
   if (!(value > 0.0f))
      return std::string();
   LocalizedText text = phraseText(key);
   text.addArg(onSelfText(onSelf));
   // 0.25 is shown as 25.
   text.addFloatArg(value * 100.0f);
   return line(text);
}

std::string statusLines(U32 effects, F32 meleePiercing, F32 rangedPiercing, bool onSelf,
                        bool piercingPercent)
{
   // Tests that all the given bits are set, which Stun needs: flags of 3 are no stun and give the
   // attacks and abilities lines instead.
   auto has = [effects](U32 bits) { return (effects & bits) == bits; };
   std::string lines;
   if (has(Modifier::Stun))
      lines += flagLine(true, onSelf, "modifier_stun");
   else
   {
      lines += flagLine(has(Modifier::DisablesAttacks), onSelf, "modifier_disablesattacks");
      lines += flagLine(has(Modifier::DisablesAbilities), onSelf, "modifier_disablesabilities");
      lines += flagLine(has(Modifier::DisablesMovement), onSelf, "modifier_disablesmovement");
   }
   lines += flagLine(has(Modifier::MindControl), onSelf, "modifier_mindcontrol");
   lines += flagLine(has(Modifier::Immunity), onSelf, "modifier_immunity");
   lines += flagLine(has(Modifier::Invulnerability), onSelf, "modifier_invulnerability");
   // The first test keeps two zero piercings out of the joint line; they fall through to the two
   // calls below, which give nothing for 0.
   if (meleePiercing > 0.0f && meleePiercing == rangedPiercing)
      return lines + (piercingPercent
                         ? percentLine(meleePiercing, onSelf, "modifier_givesarmorpiercing")
                         : flagLine(true, onSelf, "modifier_givesarmorpiercing"));
   lines += percentLine(meleePiercing, onSelf, "modifier_armorpiercingmelee");
   lines += percentLine(rangedPiercing, onSelf, "modifier_armorpiercingranged");
   return lines;
}
} // namespace Thaumarchs::GameServer
