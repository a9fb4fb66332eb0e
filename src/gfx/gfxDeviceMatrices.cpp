// GFXDevice: the world matrix stack, view and projection, the frustum, the
// viewport and clip rectangle, and screen projection.
//
// Projection matrices are built in Direct3D's row-vector form P (depth 0..1,
// looking down -z), transposed into the engine's column-vector form and then
// multiplied on the right by the rotation of the Euler angles (pi/2, 0, 0),
// which turns the engine's Z-up space into the device's Y-up space.
#include "gfx/gfxDevice.h"

#include "math/mMathFn.h"
#include "platform/platformAssert.h"

#include <cmath>

namespace
{
// The bounds last given to setFrustum or setOrtho. setProjectionMatrix does not touch them, so
// after a direct call, or after setClipRect, they still describe the earlier frustum.
struct Frustum
{
   F32 left = 0, right = 0, bottom = 0, top = 0, nearPlane = 0, farPlane = 0;
   bool isOrtho = false;
};
Frustum gFrustum; // one for all devices

// P in row-vector form (row, column) to the device's projection.
MatrixF toDeviceProjection(const F32 p[4][4])
{
   MatrixF transposed;
   // p[3][2], the depth translation, ends up at row 2, column 3.
   for (U32 row = 0; row < 4; ++row)
      for (U32 col = 0; col < 4; ++col)
         transposed(row, col) = p[col][row];
   MatrixF result;
   // With column vectors the right-hand factor acts first, so a point is turned to Y-up before it
   // is projected.
   result.mul(transposed, MatrixF(EulerF(M_PI_F / 2.0f, 0.0f, 0.0f)));
   return result;
}

// Full 4 x 4 inverse by Gauss-Jordan elimination; false when singular.
bool invert4x4(const MatrixF& in, MatrixF& out)
{
   // The left half starts as the input and the right half as the identity. The row operations that
   // turn the left half into the identity leave the inverse in the right. Working on a copy also
   // lets in and out be the same matrix.
   F64 a[4][8];
   for (U32 r = 0; r < 4; ++r)
      for (U32 c = 0; c < 8; ++c)
         a[r][c] = c < 4 ? F64(in(r, c)) : (c - 4 == r ? 1.0 : 0.0);
   for (U32 col = 0; col < 4; ++col)
   {
      // Taking the largest remaining entry of the column keeps the division accurate and copes
      // with a zero on the diagonal, which a perspective matrix has in its last row.
      U32 pivot = col;
      for (U32 r = col + 1; r < 4; ++r)
         if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
            pivot = r;
      if (std::fabs(a[pivot][col]) < 1e-12)
         return false;
      for (U32 c = 0; c < 8; ++c)
         std::swap(a[col][c], a[pivot][c]);
      const F64 scale = 1.0 / a[col][col];
      for (U32 c = 0; c < 8; ++c)
         a[col][c] *= scale;
      // Rows above the pivot are cleared as well as those below, so no back-substitution is
      // needed.
      for (U32 r = 0; r < 4; ++r)
         if (r != col && a[r][col] != 0.0)
         {
            const F64 factor = a[r][col];
            for (U32 c = 0; c < 8; ++c)
               a[r][c] -= factor * a[col][c];
         }
   }
   // Reached only on success; a singular input leaves out as it was.
   for (U32 r = 0; r < 4; ++r)
      for (U32 c = 0; c < 4; ++c)
         out(r, c) = F32(a[r][c + 4]);
   return true;
}

// projection x world x (p, 1), before the divide.
Point4F toClipSpace(const Point3F& p, const MatrixF& world, const MatrixF& projection)
{
   MatrixF combined;
   // The view matrix is not applied here. A caller with a view other than the identity must fold
   // it into one of the two matrices.
   combined.mul(projection, world);
   Point4F clip;
   combined.mul(Point4F(p.x, p.y, p.z, 1.0f), clip);
   return clip;
}
} // namespace

// --- world, view, projection ------------------------------------------------------------

void GFXDevice::pushWorldMatrix()
{
   if (!mTextQueueInScreenSpace)
      flushText();
   mScreenSpace = false;
   // The top index may reach WorldStackSize - 1 at most; a refused push leaves the stack as it
   // was.
   if (mWorldStackTop + 1 >= WorldStackSize)
   {
      AssertWarn(false, "GFXDevice::pushWorldMatrix - the stack is full");
      return;
   }
   // The new level starts as a copy, so multWorldMatrix builds on the parent and popWorldMatrix
   // finds the parent unchanged.
   mWorldMatrix[mWorldStackTop + 1] = mWorldMatrix[mWorldStackTop];
   ++mWorldStackTop;
   mWorldDirty = mStateDirty = true;
}

void GFXDevice::popWorldMatrix()
{
   // Glyphs queued outside screen space belong to the matrix about to be dropped, so they must go
   // out first. Screen-space glyphs can stay, since drawQueuedText sets up their space itself.
   if (!mTextQueueInScreenSpace)
      flushText();
   mScreenSpace = false;
   if (mWorldStackTop == 0)
   {
      AssertWarn(false, "GFXDevice::popWorldMatrix - nothing pushed");
      return;
   }
   --mWorldStackTop;
   mWorldDirty = mStateDirty = true;
}

void GFXDevice::multWorldMatrix(const MatrixF& matrix)
{
   if (!mTextQueueInScreenSpace)
      flushText();
   mScreenSpace = false;
   mWorldMatrix[mWorldStackTop].mul(matrix);
   mWorldDirty = mStateDirty = true;
}

void GFXDevice::setWorldMatrix(const MatrixF& matrix)
{
   // Setting an equal matrix keeps the batch waiting. The draw must precede the assignment, as the
   // glyphs need the old matrix. drawQueuedText zeroes mTextQueueVertices before it restores
   // matrices through these setters, so this test fails then and there is no recursion.
   if (mTextQueueVertices && !mTextQueueInScreenSpace && !(mWorldMatrix[mWorldStackTop] == matrix))
      drawQueuedText();
   // Cleared even when the matrix is equal; setClipRect sets it again after its own calls to these
   // setters.
   mScreenSpace = false;
   mWorldMatrix[mWorldStackTop] = matrix;
   mWorldDirty = mStateDirty = true;
}

void GFXDevice::setViewMatrix(const MatrixF& matrix)
{
   if (mTextQueueVertices && !mTextQueueInScreenSpace && !(mViewMatrix == matrix))
      drawQueuedText();
   mScreenSpace = false;
   mViewMatrix = matrix;
   mViewDirty = mStateDirty = true;
}

void GFXDevice::setProjectionMatrix(const MatrixF& matrix)
{
   if (mTextQueueVertices && !mTextQueueInScreenSpace && !(mProjectionMatrix == matrix))
      drawQueuedText();
   mScreenSpace = false;
   mProjectionMatrix = matrix;
   mProjectionDirty = mStateDirty = true;
}

// --- the frustum ------------------------------------------------------------------------

void GFXDevice::setFrustum(F32 left, F32 right, F32 bottom, F32 top, F32 nearPlane,
                           F32 farPlane)
{
   gFrustum = {left, right, bottom, top, nearPlane, farPlane, false};
   setProjectionMatrix(makeFrustumMatrix(left, right, bottom, top, nearPlane, farPlane));
}

MatrixF GFXDevice::makeFrustumMatrix(F32 left, F32 right, F32 bottom, F32 top, F32 nearPlane,
                                     F32 farPlane)
{
   F32 p[4][4] = {};
   p[0][0] = 2.0f * nearPlane / (right - left);
   p[1][1] = 2.0f * nearPlane / (top - bottom);
   p[2][0] = (left + right) / (right - left);
   p[2][1] = (top + bottom) / (top - bottom);
   // Depth runs from 0 at the near plane to 1 at the far one. With near 1 and far 5, both this
   // term and p[3][2] are -1.25: z = -1 gives 0 / 1 = 0, and z = -5 gives (6.25 - 1.25) / 5 = 1.
   p[2][2] = farPlane / (nearPlane - farPlane);
   // Makes w equal to -z, so the later divide shrinks things with distance.
   p[2][3] = -1.0f;
   p[3][2] = nearPlane * farPlane / (nearPlane - farPlane);
   return toDeviceProjection(p);
}

void GFXDevice::setOrtho(F32 left, F32 right, F32 bottom, F32 top, F32 nearPlane, F32 farPlane)
{
   gFrustum = {left, right, bottom, top, nearPlane, farPlane, true};
   F32 p[4][4] = {};
   p[0][0] = 2.0f / (right - left);
   p[1][1] = 2.0f / (top - bottom);
   // With near 1 and far 5, this term and p[3][2] are both -0.25, so z = -1 gives 0 and z = -5
   // gives 1. Here w stays 1 and the divide changes nothing.
   p[2][2] = 1.0f / (nearPlane - farPlane);
   p[3][0] = (left + right) / (left - right);
   p[3][1] = (bottom + top) / (bottom - top);
   p[3][2] = nearPlane / (nearPlane - farPlane);
   p[3][3] = 1.0f;
   setProjectionMatrix(toDeviceProjection(p));
}

void GFXDevice::setFrustumFov(F32 fovDegrees, F32 aspectRatio, F32 nearPlane, F32 farPlane)
{
   // The angle is the full horizontal one; dividing by 360 halves it while converting to radians.
   // For 90 degrees, near 1 and aspect 2, left is -1 and right 1, while bottom and top are -0.5
   // and 0.5.
   const F32 left = -nearPlane * std::tan(fovDegrees * M_PI_F / 360.0f);
   setFrustum(left, -left, left / aspectRatio, -left / aspectRatio, nearPlane, farPlane);
}

// Every pointer is written through without a test, so the caller must supply all six.
void GFXDevice::getFrustum(F32* left, F32* right, F32* bottom, F32* top, F32* nearPlane,
                           F32* farPlane) const
{
   *left = gFrustum.left;
   *right = gFrustum.right;
   *bottom = gFrustum.bottom;
   *top = gFrustum.top;
   *nearPlane = gFrustum.nearPlane;
   *farPlane = gFrustum.farPlane;
}

bool GFXDevice::isFrustumOrtho() const
{
   return gFrustum.isOrtho;
}

F32 GFXDevice::projectRadiusPixels(F32 distance, F32 radius) const
{
   // In perspective, an 800-pixel viewport, a frustum from -1 to 1 and near 1 give a radius of 1
   // at distance 10 a size of 800 / 2 * 0.1 = 40 pixels. The distance must not be zero.
   F32 pixels = F32(getViewport().extent.x) / (gFrustum.right - gFrustum.left) *
                (radius / distance);
   return gFrustum.isOrtho ? pixels : pixels * gFrustum.nearPlane;
}

// --- viewport and screen space ----------------------------------------------------------

void GFXDevice::setViewport(const RectI& rect)
{
   // An unchanged rectangle does not break up the waiting text.
   if (rect != mViewportRect && !mTextQueueInScreenSpace)
      flushText();
   mScreenSpace = false;
   mViewportRect = rect;
}

void GFXDevice::setClipRect(const RectI& rect)
{
   mClipRect = rect;
   // Direct3D's left-handed off-centre orthographic projection of the
   // rectangle (top edge y, bottom edge y + height, z 0..1), transposed.
   const F32 l = F32(rect.point.x), r = F32(rect.point.x + rect.extent.x);
   const F32 t = F32(rect.point.y), b = F32(rect.point.y + rect.extent.y);
   MatrixF projection;
   // The extents are divisors and must not be zero. For x from 100 to 300 the scale is 0.01 and
   // the shift -2, so 100 maps to -1 and 300 to 1. For y the top edge maps to 1 and the bottom
   // edge to -1.
   projection(0, 0) = 2.0f / (r - l);
   projection(0, 3) = (l + r) / (l - r);
   projection(1, 1) = 2.0f / (t - b);
   projection(1, 3) = (t + b) / (b - t);
   projection(2, 2) = 1.0f;
   projection(2, 3) = 0.0f;
   setProjectionMatrix(projection);
   setViewMatrix(MatrixF());
   setWorldMatrix(MatrixF());
   setViewport(rect);
   // Must come last, because the four setters above clear the flag.
   mScreenSpace = true;
}

void GFXDevice::project(Point3F& out, const Point3F& in, const MatrixF& world,
                        const MatrixF& projection, const RectI& viewport) const
{
   const Point4F clip = toClipSpace(in, world, projection);
   // A w of zero is replaced by 1 to avoid dividing by zero; the result is then the undivided
   // position.
   const F32 w = clip.w != 0.0f ? clip.w : 1.0f;
   out.x = F32(viewport.point.x) + (1.0f + clip.x / w) * F32(viewport.extent.x) * 0.5f;
   // Screen y grows downwards while clip y grows upwards, hence the minus sign.
   out.y = F32(viewport.point.y) + (1.0f - clip.y / w) * F32(viewport.extent.y) * 0.5f;
   out.z = clip.z / w;
}

void GFXDevice::unproject(Point3F& out, const Point3F& in, const MatrixF& world,
                          const MatrixF& projection, const RectI& viewport) const
{
   MatrixF combined, inverse;
   combined.mul(projection, world);
   // The viewport extents are divisors below, so an empty viewport gives the origin, just as a
   // singular matrix does.
   if (!invert4x4(combined, inverse) || viewport.extent.x == 0 || viewport.extent.y == 0)
   {
      out = Point3F(0.0f, 0.0f, 0.0f);
      return;
   }
   // Reverses the mapping in project: x = 600 in an 800-pixel viewport starting at 0 becomes 0.75
   // * 2 - 1 = 0.5. The z passed in is the depth that project returns.
   const Point4F ndc((in.x - F32(viewport.point.x)) / F32(viewport.extent.x) * 2.0f - 1.0f,
                     1.0f - (in.y - F32(viewport.point.y)) / F32(viewport.extent.y) * 2.0f, in.z,
                     1.0f);
   Point4F p;
   inverse.mul(ndc, p);
   const F32 w = p.w != 0.0f ? p.w : 1.0f;
   out = Point3F(p.x / w, p.y / w, p.z / w);
}

// Solves projection x view x world = objectToScreen for world, using the device's current
// projection and view. On false, world is left untouched.
bool GFXDevice::getWorldMatrixFor(const MatrixF& objectToScreen, MatrixF& world) const
{
   MatrixF viewProjection;
   viewProjection.mul(mProjectionMatrix, mViewMatrix);
   MatrixF inverse;
   if (!invert4x4(viewProjection, inverse))
      return false;
   world.mul(inverse, objectToScreen);
   return true;
}
