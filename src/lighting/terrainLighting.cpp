// The terrain lighting's level, smoothing and light-map build.
#include "lighting/terrainLighting.h"

#include "console/console.h"
#include "lighting/lxLightMap.h"
#include "lighting/sceneLight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Lights a terrain grid from one directional light by marching a shadow height across it, with
// helpers that clamp the detail level, blur a colour grid and pack two grids into a bitmap.
// Marcher derives a MarchFrame from the light and keeps its progress in State; run then crosses
// the terrain twice along the light's larger horizontal axis, first to settle the shadow heights,
// then to write colours. MarchRow supplies heights and normals for the square row being crossed.
// Rows must go in order, since each takes its shadow from the one before, and the same grid must
// be passed until run returns true.
S32 TerrainLighting::clampGenerateLevel(S32 level)
{
   if (level > 4)
      return 4;
   return level < 1 ? 0 : level;
}

// An unset or empty preference gives level 4, while text that is not a number reads as 0 through
// atoi.
S32 TerrainLighting::currentGenerateLevel()
{
   const char* text = Con::getVariable("$pref::sceneLighting::terrainGenerateLevel");
   return clampGenerateLevel(text && *text ? std::atoi(text) : 4);
}

// Works without a copy, so each lexel reads neighbours above and to its left that are already
// smoothed: the scan order is part of the result. The outermost rows and columns are read but not
// written.
void TerrainLighting::smoothInPlace(std::vector<ColorF>& grid, U32 size)
{
   if (size < 3 || grid.size() < size_t(size) * size)
      return;
   static const F32 kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
   for (U32 y = 1; y + 1 < size; ++y)
      for (U32 x = 1; x + 1 < size; ++x)
      {
         ColorF sum(0, 0, 0, 0);
         for (U32 j = 0; j < 3; ++j)
            for (U32 i = 0; i < 3; ++i)
            {
               const U32 nx = (x + i + size - 1) % size, ny = (y + j + size - 1) % size;
               const ColorF& c = grid[nx + size * ny];
               // The nine weights add up to 16, so a uniform grid keeps its colour; the centre
               // counts 4/16 and a corner 1/16.
               const F32 w = kWeights[j][i] / 16.0f;
               sum.red += c.red * w;
               sum.green += c.green * w;
               sum.blue += c.blue * w;
               sum.alpha += c.alpha * w;
            }
         grid[x + size * y] = sum;
      }
}

// Adds the two grids lexel by lexel before converting to bytes, so the sum, not each part, meets
// the byte range. Returns null for a zero size or when either grid holds fewer than size x size
// colours.
std::unique_ptr<GBitmap> TerrainLighting::buildLightMap(const std::vector<ColorF>& directional,
                                                        const std::vector<ColorF>& staticLights,
                                                        U32 size)
{
   const size_t count = size_t(size) * size;
   if (size == 0 || directional.size() < count || staticLights.size() < count)
      return nullptr;
   auto bitmap = std::make_unique<GBitmap>(size, size, false, GFXFormatR8G8B8);
   U8* out = bitmap->getWritableBits();
   const auto toByte = lxLightMap::channelToByte;
   for (size_t i = 0; i < count; ++i)
   {
      const ColorF& a = directional[i];
      const ColorF& b = staticLights[i];
      out[i * 3 + 0] = toByte(a.red + b.red);
      out[i * 3 + 1] = toByte(a.green + b.green);
      out[i * 3 + 2] = toByte(a.blue + b.blue);
   }
   return bitmap;
}

// --- the shadow march ----------------------------------------------------------------------------

namespace TerrainLighting::marchDetail
{
// The march's frame: which axis it walks along (major), from which side,
// and how the shadow height moves from one march lexel to the next.
struct MarchFrame
{
   bool majorIsX;
   bool forward;
   // At most 1, because the major axis is the one with the larger direction component; that lets
   // it serve as an interpolation weight.
   F32 slope;  // minor-axis drift of the shadow per march lexel (>= 0)
   S32 offset; // the neighbour the drift comes from
   // Height the light ray gains per march lexel; negative when the light points down.
   F32 zStep;
   U32 n;      // march lexels per axis
   U32 q;      // march lexels per square
   U32 f;      // march lexels per light-map lexel
};

// The heights and slopes of one square row of the march: the vertex rows
// A (where the squares start in march order) and B.
class MarchRow
{
public:
   // Keeps references to both arguments, so they must outlive the row. Each vertex row has one
   // entry more than there are squares, so that square k can read k + 1.
   MarchRow(const TerrainLighting::MarchField& field, const MarchFrame& frame) : mField(field), mFrame(frame)
   {
      mA.resize(field.squares + 1);
      mB.resize(field.squares + 1);
      mNA.resize(field.squares + 1);
      mNB.resize(field.squares + 1);
   }

   // Loads square row `square` along the major axis.
   void load(U32 square)
   {
      const U32 s = mField.squares;
      mSquare = square;
      // A is the edge the march enters by. With 256 squares, square 255 has edges 255 and 0;
      // marching backward, A is 0 and B is 255.
      const U32 a = mFrame.forward ? square : (square + 1) % s;
      const U32 b = mFrame.forward ? (square + 1) % s : square;
      for (U32 k = 0; k <= s; ++k)
      {
         // The last entry repeats the first, so the terrain wraps around on the minor axis too.
         const U32 minor = k % s;
         mA[k] = height(a, minor);
         mB[k] = height(b, minor);
         mNA[k] = normal(a, minor);
         mNB[k] = normal(b, minor);
      }
   }

   // The terrain height at march lexel (w within the square row, u along
   // the minor axis) and the slopes per march lexel it used.
   F32 heightAt(U32 w, U32 u, F32& majorSlope, F32& minorSlope) const
   {
      const U32 q = mFrame.q;
      // The reads of k + 1 below stay in range only while u is less than q x squares.
      const U32 k = u / q;
      const F32 c = F32(u % q);
      const F32 wf = F32(w);
      const F32 qf = F32(q);
      const U32 sx = mFrame.majorIsX ? mSquare : k;
      const U32 sy = mFrame.majorIsX ? k : mSquare;
      const F32 sA = (mA[k + 1] - mA[k]) / qf;
      const F32 sB = (mB[k + 1] - mB[k]) / qf;
      const F32 sAB0 = (mB[k] - mA[k]) / qf;
      const F32 sAB1 = (mB[k + 1] - mA[k + 1]) / qf;
      // Each square is two flat triangles, and the parity of its position picks the diagonal. In
      // an even square with q = 4, w = 3 and c = 1, c < w picks the triangle A[k], B[k], B[k + 1],
      // giving A[k] + 3 x sAB0 + 1 x sB.
      if ((sx + sy) % 2 == 0)
      {
         if (c < wf)
         {
            majorSlope = sAB0;
            minorSlope = sB;
            return mA[k] + wf * sAB0 + c * sB;
         }
         majorSlope = sAB1;
         minorSlope = sA;
         return mA[k] + wf * sAB1 + c * sA;
      }
      if (c < qf - wf)
      {
         majorSlope = sAB0;
         minorSlope = sA;
         return mA[k] + wf * sAB0 + c * sA;
      }
      majorSlope = sAB1;
      minorSlope = sB;
      return mB[k] - (qf - wf) * sAB1 + c * sB;
   }

   // The four corner normals of square k: (0, 0), (1, 0), (1, 1), (0, 1)
   // as (column, row).
   void corners(U32 k, const Point3F* out[4]) const
   {
      out[0] = &mNA[k];
      out[1] = &mNA[k + 1];
      out[2] = &mNB[k + 1];
      out[3] = &mNB[k];
   }

private:
   F32 height(U32 major, U32 minor) const
   {
      const U32 x = mFrame.majorIsX ? major : minor, y = mFrame.majorIsX ? minor : major;
      return mField.heights[y * mField.squares + x];
   }
   Point3F normal(U32 major, U32 minor) const
   {
      const U32 x = mFrame.majorIsX ? major : minor, y = mFrame.majorIsX ? minor : major;
      return mField.normals[y * mField.squares + x];
   }

   const TerrainLighting::MarchField& mField;
   const MarchFrame& mFrame;
   U32 mSquare = 0;
   std::vector<F32> mA, mB;
   std::vector<Point3F> mNA, mNB;
};

// The weights of a square's four corner normals at every in-square
// position (c, w): 1 - min(1, distance to the corner) in square units.
std::vector<F32> cornerWeights(U32 q)
{
   static const F32 kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
   std::vector<F32> weights(size_t(q) * q * 4);
   for (U32 w = 0; w < q; ++w)
      for (U32 c = 0; c < q; ++c)
         for (U32 i = 0; i < 4; ++i)
         {
            const F32 dx = F32(c) / F32(q) - kCorners[i][0];
            const F32 dy = F32(w) / F32(q) - kCorners[i][1];
            // With q = 4, position c = 2, w = 0 is half a square from the first two corners and
            // over one from the others: weights 0.5, 0.5, 0, 0.
            weights[(size_t(w) * q + c) * 4 + i] = 1.0f - std::min(1.0f, std::sqrt(dx * dx + dy * dy));
         }
   return weights;
}

Point3F weightedNormal(const MarchRow& row, const std::vector<F32>& weights, U32 q, U32 k, U32 c,
                       U32 w)
{
   const Point3F* corners[4];
   row.corners(k, corners);
   const F32* weight = &weights[(size_t(w) * q + c) * 4];
   Point3F n(0, 0, 0);
   for (U32 i = 0; i < 4; ++i)
      n += *corners[i] * weight[i];
   const F32 length = n.len();
   // A zero sum is returned as it is, to avoid dividing by zero; its dot product with the light is
   // then 0, which counts as unlit.
   return length > 0.0f ? n / length : n;
}

ColorF litColour(const SceneLight& light, F32 intensity)
{
   return LightColors::addColors(LightColors::scaleColor(light.color, intensity), light.ambient);
}
} // namespace TerrainLighting::marchDetail

using namespace TerrainLighting::marchDetail;

// --- the march in pieces -------------------------------------------------------------------------

struct TerrainLighting::Marcher::State
{
   // The row must refer to the members, not to the parameters, which end with the constructor;
   // hence this->frame. Field and frame are declared before row so that they exist when it is
   // built, and a State must stay where it was created.
   State(const MarchField& f, const MarchFrame& frame) : field(f), frame(frame), row(field, this->frame)
   {
   }
   MarchField field;
   MarchFrame frame;
   MarchRow row;
   Point3F d;
   SceneLight light;
   bool splits = false;
   std::vector<F32> weights;
   // shadow holds the heights of the previous march row and next those being computed; factors has
   // one object-shadow factor per light-map lexel of the current row.
   std::vector<F32> shadow, next, factors;
   // 0: warming up, 1: lighting, 2: done.
   U32 phase = 0;
   U32 r = 0;

   U32 squareOfRow(U32 r) const
   {
      const U32 square = r / frame.q;
      return frame.forward ? square : field.squares - 1 - square;
   }
   // Follows the light back one march row: with slope 0.25 it takes 0.75 of the height at u and
   // 0.25 of the neighbour's, then adds zStep. Adding n before the modulo makes offset -1 wrap
   // from lexel 0 to n - 1.
   F32 shadowHeight(U32 u) const
   {
      const U32 n = frame.n;
      return shadow[u] * (1.0f - frame.slope) + shadow[(u + n + U32(frame.offset)) % n] * frame.slope +
             frame.zStep;
   }
   void warmUpRow(std::vector<ColorF>& grid);
   void lightRow(std::vector<ColorF>& grid);
};

// Each early return leaves mState null, which done reports as finished, so the grid stays
// untouched. A purely vertical light ends this way, as it has no horizontal axis to march along.
TerrainLighting::Marcher::Marcher(MarchField field, const SceneLight& light, S32 level, bool splits)
{
   const U32 mapSize = field.mapSize();
   if (field.squares == 0 || field.lexelsPerSquare == 0 ||
       field.heights.size() < size_t(field.squares) * field.squares ||
       field.normals.size() < size_t(field.squares) * field.squares)
      return;
   Point3F d = light.direction;
   if (d.x == 0.0f && d.y == 0.0f)
      return;
   d.normalize();
   if (d.x == 0.0f && d.y == 0.0f)
      return;

   MarchFrame frame;
   level = clampGenerateLevel(level);
   frame.f = 1u << level;
   frame.n = mapSize * frame.f;
   frame.q = frame.n / field.squares;
   frame.majorIsX = std::fabs(d.y) <= std::fabs(d.x);
   const F32 major = frame.majorIsX ? d.x : d.y;
   const F32 minor = frame.majorIsX ? d.y : d.x;
   frame.forward = major > 0.0f;
   frame.slope = minor / std::fabs(major);
   // A light drifting towards greater minor coordinates brings its shadow from the lexel before,
   // hence -1; the opposite drift flips both slope and neighbour.
   frame.offset = -1;
   if (frame.slope < 0.0f)
   {
      frame.slope = -frame.slope;
      frame.offset = 1;
   }
   // With direction (0.6, 0, -0.8), squares 8 wide and q = 4, this is -0.8 / 0.6 x 8 / 4, about
   // -2.67 per march lexel.
   frame.zStep = d.z / std::fabs(major) * field.squareSize / F32(frame.q);

   mState = std::make_unique<State>(std::move(field), frame);
   State& st = *mState;
   st.d = d;
   st.light = light;
   st.splits = splits;
   st.weights = cornerWeights(frame.q);
   st.shadow.resize(frame.n);
   st.next.resize(frame.n);
   st.factors.assign(mapSize, 1.0f);
   // The warm-up starts from the terrain of the first row.
   F32 majorSlope, minorSlope;
   st.row.load(st.squareOfRow(0));
   for (U32 u = 0; u < frame.n; ++u)
      st.shadow[u] = st.row.heightAt(0, u, majorSlope, minorSlope);
   // Row 0 is already in shadow, so the warm-up goes on from row 1.
   st.r = 1;
}

// Defined here because destroying the owned State needs its full type.
TerrainLighting::Marcher::~Marcher() = default;

bool TerrainLighting::Marcher::done() const
{
   return !mState || mState->phase == 2;
}

void TerrainLighting::Marcher::State::warmUpRow(std::vector<ColorF>&)
{
   F32 majorSlope, minorSlope;
   if (r % frame.q == 0)
      row.load(squareOfRow(r));
   const U32 w = r % frame.q;
   // The shadow height is the higher of the terrain and the ray arriving from the previous row.
   // One whole crossing lets shadows that wrap past the far edge reach the first rows before any
   // colour is written.
   for (U32 u = 0; u < frame.n; ++u)
      next[u] = std::max(row.heightAt(w, u, majorSlope, minorSlope), shadowHeight(u));
   shadow.swap(next);
}

void TerrainLighting::Marcher::State::lightRow(std::vector<ColorF>& grid)
{
   const U32 n = frame.n, q = frame.q, f = frame.f;
   const U32 mapSize = field.mapSize();
   const bool objectShadows = field.mayBeShadowed && field.litFraction;
   F32 majorSlope, minorSlope;
   if (r % q == 0)
      row.load(squareOfRow(r));
   const U32 w = r % q;
   const U32 majorLexel = frame.forward ? r / f : mapSize - 1 - r / f;
   // Factors last for the f march rows that share a light-map row, then start again as unshadowed.
   if (r % f == 0)
      std::fill(factors.begin(), factors.end(), 1.0f);
   for (U32 u = 0; u < n; ++u)
   {
      const F32 h = row.heightAt(w, u, majorSlope, minorSlope);
      const F32 g = shadowHeight(u);
      const U32 c = u % q, k = u / q;
      const U32 x = frame.majorIsX ? majorLexel : u / f;
      const U32 y = frame.majorIsX ? u / f : majorLexel;
      F32& factor = factors[u / f];
      // Asked once per light-map lexel, at its first march lexel, and kept for the rest. The
      // normal is taken at the lexel's middle; if it faces away from the light, litFraction is not
      // called.
      if (objectShadows && r % f == 0 && u % f == 0 && field.mayBeShadowed(x, y))
      {
         const Point3F centre = weightedNormal(row, weights, q, k, c + f / 2, w + f / 2);
         if (-mDot(centre, d) <= 0.0f)
            factor = 0.0f;
         else if (!splits)
         {
            const F32 a = (frame.majorIsX ? majorSlope : minorSlope) * F32(f);
            const F32 b = (frame.majorIsX ? minorSlope : majorSlope) * F32(f);
            factor = std::clamp(field.litFraction(x, y, h, a, b), 0.0f, 1.0f);
         }
      }
      ColorF colour = light.ambient;
      // A march lexel strictly below the shadow height gets ambient light only and passes the
      // shadow on; at equal height it counts as lit.
      if (g > h)
         next[u] = g;
      else
      {
         next[u] = h;
         // d points the way the light travels, so the dot product is negated to be positive on
         // surfaces facing it.
         const F32 intensity = -mDot(weightedNormal(row, weights, q, k, c, w), d);
         if (intensity > 0.0f)
            colour = litColour(light, intensity * factor);
      }
      grid[size_t(y) * mapSize + x] = colour;
   }
   shadow.swap(next);
}

// The budget counts march lexels and is checked between rows, so at least one row is done even for
// 0. With n = 2048 and a budget of 5000, three rows run (6144).
bool TerrainLighting::Marcher::run(std::vector<ColorF>& grid, U64 budget)
{
   if (done())
      return true;
   State& st = *mState;
   const U32 mapSize = st.field.mapSize();
   if (grid.size() < size_t(mapSize) * mapSize)
   {
      // A grid that is too small ends the march for good, without a write.
      st.phase = 2;
      return true;
   }
   U64 spent = 0;
   while (st.phase < 2 && (spent == 0 || spent < budget))
   {
      if (st.phase == 0)
      {
         if (st.r >= st.frame.n)
         {
            st.phase = 1;
            st.r = 0;
            continue;
         }
         st.warmUpRow(grid);
      }
      else
      {
         if (st.r >= st.frame.n)
         {
            // Halving and clamping happen once, after the last row, so until run returns true the
            // grid holds unscaled colours.
            for (size_t i = 0; i < size_t(mapSize) * mapSize; ++i)
               grid[i] = LightColors::clampColor(LightColors::scaleColor(grid[i], 0.5f));
            st.phase = 2;
            break;
         }
         st.lightRow(grid);
      }
      ++st.r;
      spent += st.frame.n;
   }
   return st.phase == 2;
}

void TerrainLighting::marchDirectionalLight(const MarchField& field, const SceneLight& light,
                                            S32 level, bool splits, std::vector<ColorF>& grid)
{
   Marcher marcher(field, light, level, splits);
   // The largest budget lets one call finish the march; the loop covers a return before the end.
   while (!marcher.run(grid, ~U64(0)))
   {
   }
}
