// CombatText: the short texts of a battle (damage, healing, events) drawn
// over the 3D scene at world positions. Each entry rises 125 pixels over
// its lifetime while fading from full to half opacity, and is dropped once
// its lifetime has passed. The battle view embeds one, points the three
// projection pointers at its camera and viewport, loads the font when it
// wakes and calls render after the scene; entries age on the operating
// system's millisecond tick count. Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "core/resManager.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mRect.h"

#include <optional>
#include <string>
#include <vector>

class GFont;

namespace Thaumarchs
{
struct CombatTextEntry
{
   Point3F position;
   F32 lifetime = 0.0f; // ms
   F32 age = 0.0f;      // ms
   std::string text;
   bool expired = false;
   ColorI color;

   // The share of the lifetime passed: 0 at the start, 1 at the end (1 at
   // once for an entry without a lifetime).
   F32 progress() const { return lifetime > 0.0f ? age / lifetime : 1.0f; }
   // Ages the entry, fades its colour and marks it expired past its lifetime.
   void update(F32 elapsedMs);
};

class CombatText : public SimObject
{
public:
   typedef SimObject Parent;
   DECLARE_CONOBJECT(CombatText);

   // How far a text rises over its life, in pixels.
   static constexpr F32 RisePixels = 125.0f;

   // The font "Arial" 12 from "vexa/system/cache/fonts".
   void loadFont();
   // Adds a text anchored at a world position, drawn in the colour, for
   // lifetimeMs milliseconds.
   void addText(const Point3F& position, const std::string& text, const ColorI& color,
                F32 lifetimeMs);
   // Draws every entry, then ages them by the tick count's advance since
   // the previous call (nothing on the first) and drops the expired ones.
   void render();

   const std::vector<CombatTextEntry>& getEntries() const { return mEntries; }

   const MatrixF* mModelview = nullptr;
   const MatrixF* mProjection = nullptr;
   const RectI* mViewport = nullptr;

private:
   void drawEntry(const CombatTextEntry& entry);
   void advance();

   std::vector<CombatTextEntry> mEntries;
   Resource<GFont> mFont;
   std::optional<U32> mLastTick;
};
} // namespace Thaumarchs
