// The terraformer's registers, operations and masks, and their script
// methods. Operations that read neighbours or loop over several passes
// work through scratch registers, so that a source may also be the
// destination. Flat data (max = min) normalises to 0 everywhere.
#include "editor/terraformer.h"

#include "console/console.h"
#include "gui/editor/guiFilterCtrl.h"
#include "platform/platformString.h"
#include "platform/platformTimer.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

// Computes terrain heights on square grids, each held in a numbered register. A script method
// turns its text arguments into numbers, finds the registers, which come into being on first use,
// and hands them to an operation. The operations here mostly measure the source's range first and
// work on heights normalised to 0..1, so results depend on the spread of the data and not on its
// units. Terrain settings come first, because they fix the grid size the loops run over. The
// scratch grids are shared by the operations, so an operation must not call another that uses the
// same one while it still needs the contents.
IMPLEMENT_CONOBJECT(Terraformer);

// Size and storage both follow from the exponent: 3 gives 8 points a side and 1 << 6 = 64 values,
// all starting at 0. Even exponent 0 gives one value, so a field is never empty.
Heightfield::Heightfield(S32 n, U32 log2Size)
   : number(n), shift(log2Size), size(1 << log2Size), values(size_t(1) << (2 * log2Size), 0.0f)
{
}

F32 Terraformer::Range::normalise(F32 v) const
{
   // With min 2 and max 6, a value of 5 gives 0.75. Nothing is clamped: 7 gives 1.25, so callers
   // that need 0..1 must pass values from the measured field. The test also avoids a division by
   // zero.
   const F32 span = max - min;
   return span > 0.0f ? (v - min) / span : 0.0f;
}

// --- settings ----------------------------------------------------------------------------------

bool Terraformer::setTerrainInfo(S32 blockSize, F32 spacing, F32 minHeight, F32 heightRange, F32 waterLevel)
{
   // The check comes before any assignment, so a refused size leaves the earlier settings in
   // force.
   if (blockSize < 1 || blockSize > MaxBlockSize)
   {
      Con::errorf("Terraformer::setTerrainInfo - block size %d is outside 1..%d.", blockSize, MaxBlockSize);
      return false;
   }
   // Finds the smallest power of two that holds the block: 256 gives shift 8 and size 256, and 200
   // gives the same.
   mShift = 0;
   while ((1 << mShift) < blockSize)
      ++mShift;
   mSize = 1 << mShift;
   mMask = blockSize - 1;
   mPointSpacing = spacing;
   mMinHeight = minHeight;
   mHeightRange = heightRange;
   mWaterLevel = waterLevel;
   return true;
}

S32 Terraformer::generateSeed(U32 t)
{
   // Unsigned arithmetic wraps by definition, so large times are no problem, and the final mask
   // clears the sign bit so that the seed is never negative. The same time gives the same seed: 0
   // gives 1376312589.
   const U32 n = (t * 57u * 8192u) ^ (t * 57u);
   const U32 result = n * (n * n * 15731u + 789221u) - 771171059u;
   return S32(result & 0x7FFFFFFFu);
}

S32 Terraformer::detailOctaves(const char* word)
{
   // The place in the list plus one is the octave count, so "High" gives 4. Case is ignored, and
   // an unknown word counts as "Normal", which is 3.
   static const char* const words[] = {"Very Low", "Low", "Normal", "High", "Very High"};
   for (S32 i = 0; i < 5; ++i)
      if (strcasecmp(word, words[i]) == 0)
         return i + 1;
   return 3;
}

Terraformer::BlendOp Terraformer::blendOperation(const char* word)
{
   // The place in the list is cast straight to BlendOp, so the words must stay in the order of the
   // enumerators. Case is ignored, and an unknown word means add.
   static const char* const words[] = {"add", "subtract", "max", "min", "multiply"};
   for (S32 i = 0; i < 5; ++i)
      if (strcasecmp(word, words[i]) == 0)
         return BlendOp(i);
   return BlendOp::Add;
}

// --- registers ---------------------------------------------------------------------------------

Heightfield* Terraformer::getRegister(S32 number)
{
   for (const auto& field : mRegisters)
      if (field->number == number)
         return field.get();
   // An unknown number creates a zero-filled register, so a lookup does not fail. Each field is
   // allocated on its own and the list holds only pointers: a field obtained earlier stays where
   // it is when a later lookup makes the list grow. The script methods rely on this when they
   // fetch a source and then a destination.
   mRegisters.push_back(std::make_unique<Heightfield>(number, mShift));
   return mRegisters.back().get();
}

Heightfield* Terraformer::getScratch(S32 index)
{
   // An index out of range is moved to the nearest scratch field, and a field of the wrong size is
   // replaced after the terrain size changes. Otherwise the last user's values are still in it, so
   // callers must write each point before they read it.
   std::unique_ptr<Heightfield>& scratch = mScratch[std::clamp(index, 0, ScratchCount - 1)];
   if (!scratch || scratch->shift != mShift)
      scratch = std::make_unique<Heightfield>(-1, mShift);
   return scratch.get();
}

Terraformer::Range Terraformer::getMinMax(const Heightfield& field) const
{
   // Dereferencing both results needs at least one value, which the field's constructor provides.
   const auto [lo, hi] = std::minmax_element(field.values.begin(), field.values.end());
   return {*lo, *hi};
}

void Terraformer::copyRegister(const Heightfield& source, Heightfield& destination) const
{
   if (&source == &destination)
      return;
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
         destination.at(x, y) = source.at(x, y);
}

// --- operations --------------------------------------------------------------------------------

void Terraformer::scale(const Heightfield& src, Heightfield& dst, F32 newMin, F32 newMax)
{
   // The range is taken before the first write, and each point reads only itself, so source and
   // destination may be the same. A range of 10..30 scaled to 100..200 turns 20 into 150; flat
   // data becomes newMin everywhere.
   const Range range = getMinMax(src);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
         dst.at(x, y) = newMin + (newMax - newMin) * range.normalise(src.at(x, y));
}

void Terraformer::scaleToUnit(const Heightfield& src, Heightfield& dst)
{
   scale(src, dst, 0.0f, 1.0f);
}

// One smoothing pass from `from` into `to`: the weighted 3 x 3 mean for the
// points the kind selects, the old value for the others.
void Terraformer::smoothPass(const Heightfield& from, Heightfield& to, F32 f, SmoothKind kind,
                             F32 threshold) const
{
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
      {
         // Neighbours are read from one field and results go to another; in a single field, points
         // already smoothed would leak into the ones still to come.
         const F32 centre = from.at(x, y);
         const F32 edges = from.at(x - 1, y) + from.at(x + 1, y) + from.at(x, y - 1) + from.at(x, y + 1);
         const F32 corners = from.at(x - 1, y - 1) + from.at(x + 1, y - 1) + from.at(x - 1, y + 1) +
                             from.at(x + 1, y + 1);
         // Water picks points at or below the threshold. Ridges picks points that differ from the
         // mean of their eight neighbours by more than the threshold, in either direction, so
         // sharp pits are smoothed as well as sharp peaks.
         bool selected = true;
         if (kind == SmoothKind::Water)
            selected = centre <= threshold;
         else if (kind == SmoothKind::Ridges)
            selected = std::fabs((edges + corners) / 8.0f - centre) > threshold;
         // The weights add up to 1: four edges share 2f/3, four corners share f/3 and the centre
         // keeps 1 - f, so level ground stays level. With f = 0.5, a centre of 12 among zeros
         // becomes 6.
         to.at(x, y) = selected ? f / 6.0f * edges + f / 12.0f * corners + (1.0f - f) * centre : centre;
      }
}

void Terraformer::smooth(const Heightfield& src, Heightfield& dst, F32 factor, S32 iterations, SmoothKind kind)
{
   if (iterations <= 0)
   {
      copyRegister(src, dst);
      return;
   }
   // Outside 0..1 some weights would turn negative and the result could overshoot the heights
   // around it.
   const F32 f = std::clamp(factor, 0.0f, 1.0f);
   // The threshold is fixed from the source and is the same for all passes. For heights 0..200, a
   // water level of 0.25 gives 50, and the ridge threshold of one hundredth of the span gives 2.
   const Range range = getMinMax(src);
   F32 threshold = 0.0f;
   if (kind == SmoothKind::Water)
      threshold = range.min + (range.max - range.min) * mWaterLevel;
   else if (kind == SmoothKind::Ridges)
      threshold = 0.01f * (range.max - range.min);
   Heightfield* from = getScratch(0);
   Heightfield* to = getScratch(1);
   copyRegister(src, *from);
   for (S32 i = 0; i < iterations; ++i)
   {
      smoothPass(*from, *to, f, kind, threshold);
      // After the swap, "from" holds the newest result, which is why the final copy reads it
      // whether the number of passes was odd or even.
      std::swap(from, to);
   }
   copyRegister(*from, dst);
}

void Terraformer::filter(const Heightfield& src, Heightfield& dst, const Filter& curve)
{
   // Measured before scaleToUnit, which may overwrite the source when both are one register; the
   // range is needed to bring the result back. For heights 100..300, a height of 150 becomes 0.25,
   // and if the curve turns that into 0.5 the result is 200.
   const Range range = getMinMax(src);
   scaleToUnit(src, dst);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
         dst.at(x, y) = curve.getValue(dst.at(x, y)) * (range.max - range.min) + range.min;
}

void Terraformer::blend(const Heightfield& a, const Heightfield& b, Heightfield& dst, F32 factor, BlendOp op)
{
   // Both ranges are taken before anything is written, and each point reads only its own place, so
   // the destination may be either source.
   const Range ra = getMinMax(a), rb = getMinMax(b);
   const F32 size = F32(mSize);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
      {
         // Each source is normalised and weighted, then stretched by the grid size. With size 256
         // and factor 0.25, a = 1 gives 64 and b = 0.5 gives 96: add yields 160, subtract -32, max
         // 96, min 64 and multiply 6144.
         const F32 va = size * factor * ra.normalise(a.at(x, y));
         const F32 vb = size * (1.0f - factor) * rb.normalise(b.at(x, y));
         F32 v = va + vb;
         switch (op)
         {
         case BlendOp::Add: v = va + vb; break;
         case BlendOp::Subtract: v = va - vb; break;
         case BlendOp::Max: v = std::max(va, vb); break;
         case BlendOp::Min: v = std::min(va, vb); break;
         case BlendOp::Multiply: v = va * vb; break;
         }
         dst.at(x, y) = v;
      }
}

void Terraformer::turbulence(const Heightfield& src, Heightfield& dst, F32 factor, F32 radius)
{
   // A zero factor needs this test: the angle below would be 0 and its cosine 1, so the whole
   // field would slide by the radius in y instead of staying put.
   if (factor == 0.0f || radius == 0.0f)
   {
      copyRegister(src, dst);
      return;
   }
   // Points are fetched from displaced places in the source, so writing straight into a shared
   // register would feed moved heights back in.
   Heightfield& out = *getScratch(0);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
      {
         const F32 t = mNoise.turbulence(F32(x) / F32(mSize), F32(y) / F32(mSize));
         // The noise value sets an angle, and the point is fetched from "radius" away in that
         // direction. The mask wraps the result round the grid: with a mask of 255, 260 becomes 4
         // and -3 becomes 253.
         const S32 sx = truncCoordinate(radius * std::sin(20.0f * factor * t) + F32(x)) & mMask;
         const S32 sy = truncCoordinate(radius * std::cos(20.0f * factor * t) + F32(y)) & mMask;
         out.at(x, y) = src.at(sx, sy);
      }
   copyRegister(out, dst);
}

namespace
{
// The four neighbours that differ from a point in both coordinates.
constexpr S32 Diagonals[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Where water flows from (x, y): the diagonal neighbour of the steepest drop
// ((centre - neighbour) x sqrt 2 above 0), else the point itself; packed as
// x | y << 16.
U32 flowTarget(const Heightfield& work, S32 x, S32 y)
{
   // Starting at 0 means that only a real drop counts, so a pit or level ground returns the point
   // itself. Between equal drops the first in the table wins.
   F32 best = 0.0f;
   S32 tx = x, ty = y;
   for (const auto& d : Diagonals)
   {
      const F32 drop = (work.at(x, y) - work.at(x + d[0], y + d[1])) * 1.4142135f;
      // The target is wrapped here because it is stored as a plain index: on a grid of 256, the
      // neighbour to the left of x = 0 is 255. The mask needs a size that is a power of two.
      if (drop > best)
         best = drop, tx = (x + d[0]) & (work.size - 1), ty = (y + d[1]) & (work.size - 1);
   }
   // Each coordinate gets 16 bits, so (3, 5) packs to 327683; the erosion loop unpacks it the same
   // way.
   return U32(tx) | (U32(ty) << 16);
}
} // namespace

void Terraformer::erodeHydraulic(const Heightfield& src, Heightfield& dst, S32 iterations)
{
   if (iterations <= 0)
   {
      copyRegister(src, dst);
      return;
   }
   Heightfield& work = *getScratch(0);
   copyRegister(src, work);
   // Measured once from the source, so the height at which material stops moving stays the same
   // through all iterations.
   const Range range = getMinMax(src);
   std::vector<U32> target(size_t(mSize) * size_t(mSize));
   const auto index = [this](S32 x, S32 y) { return size_t(x) + size_t(y) * size_t(mSize); };
   for (S32 i = 0; i < iterations; ++i)
   {
      // All targets are found before anything moves, so the directions in a pass come from the
      // heights at its start and not from the order of the points.
      for (S32 y = 0; y < mSize; ++y)
         for (S32 x = 0; x < mSize; ++x)
            target[index(x, y)] = flowTarget(work, x, y);
      // Points in index order; material moves downhill, less the higher it lies.
      for (S32 y = 0; y < mSize; ++y)
         for (S32 x = 0; x < mSize; ++x)
         {
            const U32 t = target[index(x, y)];
            F32& to = work.at(S32(t & 0xFFFF), S32(t >> 16));
            F32& from = work.at(x, y);
            // The drop is measured again, because earlier moves in this pass may have levelled or
            // reversed it. A point that is its own target gives 0 and is skipped.
            const F32 d = from - to;
            if (d <= 0.0f)
               continue;
            // With a range of 0..100, a point at 75 above one at 55 has d = 20 and moves 20 x 0.25
            // x 0.1 = 0.5. A point at the top of the range moves nothing. What one side loses the
            // other gains, so the total is kept.
            const F32 moved = d * (1.0f - range.normalise(from)) * 0.1f;
            from -= moved;
            to += moved;
         }
   }
   copyRegister(work, dst);
}

void Terraformer::erodeThermal(const Heightfield& src, Heightfield& dst, F32 talusDegrees, F32 materialLoss,
                               S32 iterations)
{
   if (iterations <= 0)
   {
      copyRegister(src, dst);
      return;
   }
   // The loss is a percentage: 25 leaves 0.75 of the moved material, and 100 or more leaves none.
   const F32 retention = 1.0f - std::clamp(materialLoss, 0.0f, 100.0f) * 0.01f;
   const Range range = getMinMax(src);
   // The limit of 89 degrees keeps the tangent finite; the factor turns degrees into radians.
   const F32 angle = std::clamp(talusDegrees, 0.0f, 89.0f) * 0.017453292f;
   // Stands in for a height range of 0, by which the next line would divide.
   const F32 heightRange = mHeightRange != 0.0f ? mHeightRange : 1.0f;
   // Turns the angle into a height difference in the register's own units. For 45 degrees, spacing
   // 8, height range 256 and data from 0 to 64, it is 1 x 8 / 256 x 64 = 2.
   const F32 talus = std::tan(angle) * mPointSpacing / heightRange * (range.max - range.min);
   Heightfield& work = *getScratch(0);
   Heightfield& delta = *getScratch(1);
   copyRegister(src, work);
   for (S32 i = 0; i < iterations; ++i)
   {
      // Changes are collected here and added after the full sweep, so each point is judged by the
      // heights at the start of the pass. Without the clearing, the previous pass would be applied
      // again.
      delta.fill(0.0f);
      for (S32 y = 0; y < mSize; ++y)
         for (S32 x = 0; x < mSize; ++x)
            for (const auto& d : Diagonals)
            {
               // Seen from the lower point: material comes down from a diagonal neighbour that
               // stands higher by more than the talus.
               const F32 diff = work.at(x + d[0], y + d[1]) - work.at(x, y);
               if (diff <= talus)
                  continue;
               // A tenth of the excess moves: a difference of 12 over a talus of 2 gives 1. The
               // neighbour loses all of it, while this point gains only the retained share, 0.75
               // at a loss of 25 percent.
               const F32 amount = (diff - talus) * 0.1f;
               delta.at(x + d[0], y + d[1]) -= amount;
               delta.at(x, y) += amount * retention;
            }
      for (size_t k = 0; k < work.values.size(); ++k)
         work.values[k] += delta.values[k];
   }
   copyRegister(work, dst);
}

// --- masks -------------------------------------------------------------------------------------

void Terraformer::multiplyByMask(Heightfield& dst, const Heightfield* mask) const
{
   // A null mask means that none was asked for, and the field stays as it is. Otherwise 0 clears a
   // point, 1 keeps it, and values between weaken it.
   if (!mask)
      return;
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
         dst.at(x, y) *= mask->at(x, y);
}

void Terraformer::maskFBm(Heightfield& dst, S32 interval, F32 roughness, S32 seed, const Filter& curve,
                          const Heightfield* mask)
{
   fBm(dst, interval, roughness, 3, seed);
   // The raw noise is brought to 0..1 before the curve reads it, and the mask comes last so that
   // the curve does not reshape masked points.
   scaleToUnit(dst, dst);
   for (F32& v : dst.values)
      v = curve.getValue(v);
   multiplyByMask(dst, mask);
}

void Terraformer::maskHeight(const Heightfield& src, Heightfield& dst, const Filter& curve,
                             const Heightfield* mask)
{
   // The curve is given relative heights: the lowest point of the source reads it at 0 and the
   // highest at 1, whatever the units.
   scaleToUnit(src, dst);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
         dst.at(x, y) = curve.getValue(dst.at(x, y));
   multiplyByMask(dst, mask);
}

void Terraformer::maskSlope(const Heightfield& src, Heightfield& dst, const Filter& curve,
                            const Heightfield* mask)
{
   const Range range = getMinMax(src);
   // Converts register differences into terrain heights: data from 0 to 50 with a height range of
   // 200 gives 4. Flat data gets 0, which avoids the division and makes the slope 0.
   const F32 k = range.max > range.min ? mHeightRange / (range.max - range.min) : 0.0f;
   Heightfield& out = *getScratch(0);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
      {
         const F32 centre = src.at(x, y);
         F32 d = 0.0f;
         for (S32 dy = -1; dy <= 1; ++dy)
            for (S32 dx = -1; dx <= 1; ++dx)
            {
               const F32 diff = std::fabs(src.at(x + dx, y + dy) - centre);
               // Keeps the largest difference to a neighbour. Corners lie farther away by the
               // square root of 2, so theirs is multiplied by 1 / sqrt 2 to compare with the
               // edges.
               d = std::max(d, dx != 0 && dy != 0 ? diff * 0.70711f : diff);
            }
         // The angle is divided by a right angle, so level ground gives 0 and steep ground nears
         // 1, and the power then lowers the middle values. A rise equal to the point spacing is 45
         // degrees: 0.5, and after the power about 0.354.
         const F32 e = std::pow(std::atan2(d * k, mPointSpacing) * 0.63661977f, 1.5f);
         out.at(x, y) = curve.getValue(e);
      }
   copyRegister(out, dst);
   multiplyByMask(dst, mask);
}

void Terraformer::maskWater(const Heightfield& src, Heightfield& dst, const Heightfield* mask)
{
   scaleToUnit(src, dst);
   for (S32 y = 0; y < mSize; ++y)
      for (S32 x = 0; x < mSize; ++x)
         dst.at(x, y) = dst.at(x, y) > mWaterLevel ? 0.0f : 1.0f;
   multiplyByMask(dst, mask);
}

void Terraformer::mergeMasks(const std::vector<S32>& numbers, Heightfield& dst)
{
   // The destination may also be in the list, so the product is built apart and copied at the end.
   Heightfield& out = *getScratch(0);
   // 1 is the neutral start for a product; an empty list gives 0 everywhere instead. Masks of 0.5
   // and 0.8 combine to 0.4, and a number listed twice is multiplied in twice.
   out.fill(numbers.empty() ? 0.0f : 1.0f);
   for (S32 number : numbers)
   {
      // A number not used before yields a new register full of zeros, which clears the whole
      // result.
      const Heightfield& field = *getRegister(number);
      for (S32 y = 0; y < mSize; ++y)
         for (S32 x = 0; x < mSize; ++x)
            out.at(x, y) *= field.at(x, y);
   }
   copyRegister(out, dst);
}

// --- script methods ----------------------------------------------------------------------------

namespace
{
Filter curveOf(const char* text)
{
   Filter curve;
   // The curve's text is passed as a list with one entry, hence the count of 1 and the address of
   // the pointer.
   curve.set(1, &text);
   return curve;
}

// The registers of a list text (at most 1023 characters read).
std::vector<S32> registerList(const char* text)
{
   // "3 5 8" gives registers 3, 5 and 8, split at white space. A number that straddles the limit
   // is read from the digits before the cut.
   std::istringstream words(std::string(text).substr(0, 1023));
   std::vector<S32> numbers;
   for (std::string word; words >> word;)
      numbers.push_back(strToInt(word.c_str()));
   return numbers;
}
} // namespace

ConsoleMethod(Terraformer, setTerrainInfo, void, 7, 7, "(blockSize, pointSpacing, minHeight, heightRange, waterLevel)")
{
   // The console counts the method name and the object as the first two arguments, so script
   // arguments start at argv[2] and five of them need a count of 7. A refused block size shows
   // only as an error in the console, since the result is dropped.
   object->setTerrainInfo(strToInt(argv[2]), strToFloat(argv[3]), strToFloat(argv[4]), strToFloat(argv[5]),
                          strToFloat(argv[6]));
}

ConsoleMethod(Terraformer, setShift, void, 4, 4, "(x, y)")
{
   object->setShift(strToFloat(argv[2]), strToFloat(argv[3]));
}

ConsoleMethod(Terraformer, generateSeed, S32, 2, 2, "()")
{
   // The seed depends on the time alone, so two calls at the same virtual time return the same
   // one.
   return Terraformer::generateSeed(Platform::getVirtualTime());
}

ConsoleMethod(Terraformer, clearRegister, void, 3, 3, "(register)")
{
   // Clearing a register that does not exist yet creates it, already at 0.
   object->getRegister(strToInt(argv[2]))->fill(0.0f);
}

ConsoleMethod(Terraformer, fBm, void, 7, 7, "(register, interval, roughness, detail, seed)")
{
   // The detail argument is a word such as "High", not a number; an unrecognised word gives three
   // octaves.
   object->fBm(*object->getRegister(strToInt(argv[2])), strToInt(argv[3]), strToFloat(argv[4]),
               Terraformer::detailOctaves(argv[5]), strToInt(argv[6]));
}

ConsoleMethod(Terraformer, rigidMultiFractal, void, 7, 7, "(register, interval, roughness, detail, seed)")
{
   object->rigidMultiFractal(*object->getRegister(strToInt(argv[2])), strToInt(argv[3]), strToFloat(argv[4]),
                             Terraformer::detailOctaves(argv[5]), strToInt(argv[6]));
}

ConsoleMethod(Terraformer, sinus, void, 5, 5, "(register, curve, seed)")
{
   object->sinus(*object->getRegister(strToInt(argv[2])), curveOf(argv[3]), strToInt(argv[4]));
}

ConsoleMethod(Terraformer, canyon, bool, 6, 6, "(register, frequency, roughness, seed)")
{
   object->canyon(*object->getRegister(strToInt(argv[2])), strToInt(argv[3]), strToFloat(argv[4]),
                  strToInt(argv[5]));
   return true;
}

ConsoleMethod(Terraformer, scale, bool, 6, 6, "(source, destination, newMin, newMax)")
{
   Heightfield* src = object->getRegister(strToInt(argv[2]));
   object->scale(*src, *object->getRegister(strToInt(argv[3])), strToFloat(argv[4]), strToFloat(argv[5]));
   return true;
}

// Builds the three smoothing methods from one body. The second parameter is pasted in as a
// SmoothKind enumerator, so it must be spelled exactly like one.
#define TERRAFORMER_SMOOTH(name, kind)                                                                \
   ConsoleMethod(Terraformer, name, bool, 6, 6, "(source, destination, factor, iterations)")           \
   {                                                                                                   \
      Heightfield* src = object->getRegister(strToInt(argv[2]));                                       \
      object->smooth(*src, *object->getRegister(strToInt(argv[3])), strToFloat(argv[4]),               \
                     strToInt(argv[5]), Terraformer::SmoothKind::kind);                                \
      return true;                                                                                     \
   }
TERRAFORMER_SMOOTH(smooth, All)
TERRAFORMER_SMOOTH(smoothWater, Water)
TERRAFORMER_SMOOTH(smoothRidges, Ridges)
#undef TERRAFORMER_SMOOTH

ConsoleMethod(Terraformer, filter, bool, 5, 5, "(source, destination, curve)")
{
   Heightfield* src = object->getRegister(strToInt(argv[2]));
   object->filter(*src, *object->getRegister(strToInt(argv[3])), curveOf(argv[4]));
   return true;
}

ConsoleMethod(Terraformer, blend, bool, 7, 7, "(sourceA, sourceB, destination, factor, operation)")
{
   // The sources and the destination may name the same register; blend measures both ranges before
   // it writes.
   Heightfield* a = object->getRegister(strToInt(argv[2]));
   Heightfield* b = object->getRegister(strToInt(argv[3]));
   object->blend(*a, *b, *object->getRegister(strToInt(argv[4])), strToFloat(argv[5]),
                 Terraformer::blendOperation(argv[6]));
   return true;
}

ConsoleMethod(Terraformer, turbulence, bool, 6, 6, "(source, destination, factor, radius)")
{
   Heightfield* src = object->getRegister(strToInt(argv[2]));
   object->turbulence(*src, *object->getRegister(strToInt(argv[3])), strToFloat(argv[4]), strToFloat(argv[5]));
   return true;
}

// The curve is accepted for the scripts that pass one; hydraulic erosion
// does not shape its flow by it.
ConsoleMethod(Terraformer, erodeHydraulic, bool, 6, 6, "(source, destination, iterations, curve)")
{
   Heightfield* src = object->getRegister(strToInt(argv[2]));
   object->erodeHydraulic(*src, *object->getRegister(strToInt(argv[3])), strToInt(argv[4]));
   return true;
}

// The third argument is the talus angle in degrees (0..89): slopes steeper
// than it shed material.
ConsoleMethod(Terraformer, erodeThermal, bool, 7, 7, "(source, destination, talusAngle, materialLoss, iterations)")
{
   Heightfield* src = object->getRegister(strToInt(argv[2]));
   object->erodeThermal(*src, *object->getRegister(strToInt(argv[3])), strToFloat(argv[4]), strToFloat(argv[5]),
                        strToInt(argv[6]));
   return true;
}

ConsoleMethod(Terraformer, maskFBm, bool, 9, 9, "(destination, interval, roughness, seed, curve, useMask, mask)")
{
   Heightfield* dst = object->getRegister(strToInt(argv[2]));
   // The mask register is looked up only when useMask is true, so a call without a mask does not
   // create a register for the unused number.
   const Heightfield* mask = strToBool(argv[7]) ? object->getRegister(strToInt(argv[8])) : nullptr;
   object->maskFBm(*dst, strToInt(argv[3]), strToFloat(argv[4]), strToInt(argv[5]), curveOf(argv[6]), mask);
   return true;
}

// The name serves both as the script method and as the C++ method called, so the two must match,
// and a method added this way needs the same parameters as maskHeight.
#define TERRAFORMER_CURVE_MASK(name)                                                                  \
   ConsoleMethod(Terraformer, name, bool, 7, 7, "(source, destination, curve, useMask, mask)")         \
   {                                                                                                   \
      Heightfield* src = object->getRegister(strToInt(argv[2]));                                       \
      Heightfield* dst = object->getRegister(strToInt(argv[3]));                                       \
      const Heightfield* mask = strToBool(argv[5]) ? object->getRegister(strToInt(argv[6])) : nullptr; \
      object->name(*src, *dst, curveOf(argv[4]), mask);                                                \
      return true;                                                                                     \
   }
TERRAFORMER_CURVE_MASK(maskHeight)
TERRAFORMER_CURVE_MASK(maskSlope)
#undef TERRAFORMER_CURVE_MASK

ConsoleMethod(Terraformer, maskWater, bool, 6, 6, "(source, destination, useMask, mask)")
{
   Heightfield* src = object->getRegister(strToInt(argv[2]));
   Heightfield* dst = object->getRegister(strToInt(argv[3]));
   // As with the other masks, a null pointer tells maskWater to leave its 0 and 1 values
   // unweighted.
   const Heightfield* mask = strToBool(argv[4]) ? object->getRegister(strToInt(argv[5])) : nullptr;
   object->maskWater(*src, *dst, mask);
   return true;
}

ConsoleMethod(Terraformer, mergeMasks, bool, 4, 4, "(registerList, destination)")
{
   // The list arrives as a single script argument, so a script must quote the numbers together, as
   // in "1 2 3".
   const std::vector<S32> numbers = registerList(argv[2]);
   object->mergeMasks(numbers, *object->getRegister(strToInt(argv[3])));
   return true;
}
