/*
 * Defines the graphics layer's static texture profiles; each constructor packs its settings into
 * one word and makes itself the head of a shared list, which find walks by name.
 */
#include "gfx/texture/gfxTextureProfile.h"

#include "platform/platformString.h"

// A constant initializer, so it is in place before a static profile in another source file is
// constructed.
GFXTextureProfile* GFXTextureProfile::smHead = nullptr;

GFXTextureProfile::GFXTextureProfile(const char* name, U32 type, U32 flags, U32 compression)
    : mName(name), mProfile(((((compression & 15) << 9) | (flags & 1023)) << 2) | (type & 7)),
      mNext(smHead)
{
   smHead = this;
}

// Ignores letter case; a null name gives null.
GFXTextureProfile* GFXTextureProfile::find(const char* name)
{
   for (GFXTextureProfile* profile = smHead; profile && name; profile = profile->mNext)
      if (!strCompareNoCase(profile->mName, name))
         return profile;
   return nullptr;
}

GFXTextureProfile GFXDefaultRenderTargetProfile("GFXDefaultRenderTargetProfile", 0, 11, 0);
GFXTextureProfile GFXDefaultStaticDiffuseProfile("GFXDefaultStaticDiffuseProfile", 0, 32, 0);
GFXTextureProfile GFXDefaultPersistentProfile("GFXDefaultPersistentProfile", 0, 161, 0);
GFXTextureProfile GFXSystemMemProfile("GFXSystemMemProfile", 0, 7, 0);
GFXTextureProfile GFXTheoraProfile("GFXTheoraProfile", 0, 146, 0);
GFXTextureProfile GFXFontTextureProfile("GFXFontTextureProfile", 0, 163, 0);
