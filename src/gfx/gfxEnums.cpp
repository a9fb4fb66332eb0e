/*
 * Turns format and state numbers back into their names. Each table expands the same X-macro list
 * as its enumeration, so an entry's index is the value it names, and the four lookups share one
 * bounds-checked template.
 */
#include "gfx/gfxEnums.h"

namespace
{
#define GFX_NAME_TEXT(name) #name,
const char* const kFormatNames[] = {GFX_FORMATS(GFX_NAME_TEXT)};
const char* const kRenderStateNames[] = {GFX_RENDER_STATES(GFX_NAME_TEXT)};
const char* const kTextureStageStateNames[] = {GFX_TEXTURE_STAGE_STATES(GFX_NAME_TEXT)};
const char* const kSamplerStateNames[] = {GFX_SAMPLER_STATES(GFX_NAME_TEXT)};
#undef GFX_NAME_TEXT
static_assert(arrayCount(kFormatNames) == GFXFormat_COUNT);
static_assert(arrayCount(kRenderStateNames) == GFXRenderState_COUNT);
static_assert(arrayCount(kTextureStageStateNames) == GFXTSS_COUNT);
static_assert(arrayCount(kSamplerStateNames) == GFXSAMP_COUNT);

// N is deduced from the table, so the bound follows its length: format 24 gives "DXT5", 25 gives
// "".
template <size_t N> const char* nameOf(const char* const (&names)[N], U32 value)
{
   return value < N ? names[value] : "";
}
} // namespace

namespace GFXEnumNames
{
const char* format(U32 value)
{
   return nameOf(kFormatNames, value);
}
const char* renderState(U32 value)
{
   return nameOf(kRenderStateNames, value);
}
const char* textureStageState(U32 value)
{
   return nameOf(kTextureStageStateNames, value);
}
const char* samplerState(U32 value)
{
   return nameOf(kSamplerStateNames, value);
}
} // namespace GFXEnumNames
