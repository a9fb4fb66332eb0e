// The pieces the ability and modifier descriptions are built from: phrases
// of the current language (LanguageParser), lines, the style tags of the
// styled text control ("<spush>" saves the style, "<spop>" restores it,
// "<color:rrggbb>" sets the colour) and the status lines both share.
//
// A line is "\n" followed by one formatted phrase; a builder that has nothing
// to say gives the empty text.
#pragma once

#include "platform/types.h"
#include "stormgild/utility/languageParser.h"

#include <string>

namespace Thaumarchs
{
namespace GameServer
{
// The phrase of key in the current language.
std::string phrase(const char* key);
LocalizedText phraseText(const char* key);
// "\n" followed by the formatted phrase.
std::string line(LocalizedText& text);
// "\n" followed by the phrase of key, which takes no arguments.
std::string phraseLine(const char* key);
// A phrase with its "${n}" placeholders filled by the arguments in order:
// Phrase("item_level").arg(3).text().
class Phrase
{
public:
   explicit Phrase(const char* key);
   Phrase& arg(S32 value);
   Phrase& arg(const std::string& value);
   std::string text() { return mText.format(); }

private:
   LocalizedText mText;
};

// "<spush><color:" colour ">" content "<spop>".
std::string styled(const char* colour, const std::string& content);

// The text of "modifier_onself" when onSelf, else the empty text.
std::string onSelfText(bool onSelf);
// A clear flag gives nothing; else the phrase key with ${0} = the on-self text.
std::string flagLine(bool flag, bool onSelf, const char* key);
// A value of 0 or less gives nothing; else the phrase key with ${0} = the
// on-self text and ${1} = value x 100 as a float.
std::string percentLine(F32 value, bool onSelf, const char* key);

// The status lines of effect flags (the bits of Modifier::EffectFlags) and of
// the melee and ranged armour piercing: stun in place of the three disables
// when all three are set, then mind control, immunity, invulnerability; then
// one "modifier_givesarmorpiercing" line when both piercings are equal and
// above 0 (with its percentage when piercingPercent), else a melee and a
// ranged piercing line.
std::string statusLines(U32 effectFlags, F32 meleePiercing, F32 rangedPiercing, bool onSelf,
                        bool piercingPercent);
} // namespace GameServer
} // namespace Thaumarchs
