// TSLastDetail: the pictures of one billboard detail of a shape. A detail
// whose subshape number is negative is drawn as one square that faces the
// camera, showing a picture of the shape taken from the direction nearest
// to the view. The pictures are rendered once, when the shape sets up its
// billboard details for its first instance with materials
// (TSShape::setupBillboardDetails), and drawn on demand after that.
//
// Picture order: for equator step i (0 .. equator steps - 1) and height j
// (0 .. 2 * polar steps), picture i * (2 * polar steps + 1) + j; with poles,
// the top pole picture and then the bottom one follow.
//
// Owned by the shape (one slot per detail). Main thread only.
#pragma once

#include "core/vector.h"
#include "gfx/gfxPrimitiveBuffer.h"
#include "gfx/gfxVertexBuffer.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

class TSShapeInstance;

class TSLastDetail
{
public:
   // Renders every picture of the instance at detail level detail, each
   // size x size pixels (no device: the pictures stay empty textures).
   // Zero equator steps are taken as one.
   TSLastDetail(TSShapeInstance* instance, U32 equatorSteps, U32 polarSteps, F32 polarAngle,
                bool includePoles, S32 detail, U32 size);
   ~TSLastDetail() = default;
   TSLastDetail(const TSLastDetail&) = delete;
   TSLastDetail& operator=(const TSLastDetail&) = delete;

   // Draws the square of the picture nearest to the view under the device's
   // current world matrix (object to camera). The alpha is not used. While
   // the render bins collect a scene the square goes among the translucent
   // draws (drawn now, the sky and the ground drawn later would cover it);
   // otherwise it is drawn at once.
   void render(F32 alpha);
   // Picks the picture and the rotation for an object-to-camera transform
   // (row-major, translation in m[3], m[7], m[11]).
   void chooseView(const MatrixF& mat);

   S32 getChosenIndex() const { return mBitmapIndex; }
   F32 getRotationAngle() const { return mRotationAngle; }
   U32 getNumPictures() const { return U32(mTextures.size()); }
   GFXTextureObject* getPicture(U32 index) const;

private:
   void buildPictures(TSShapeInstance* instance, S32 detail, U32 size);
   // The square as a 4-vertex buffer with its two triangles' indices, made
   // on first use; false when the device gives none.
   bool buildQuad();
   void submitQuad(const MatrixF& mat);
   void drawQuad(const MatrixF& mat);
   // The square in the xz plane through the origin, radius r.
   void setCorners(F32 radius);

   U32 mNumEquatorSteps;
   U32 mNumPolarSteps;
   F32 mPolarAngle;
   bool mIncludePoles;
   Point3F mCenter;
   S32 mBitmapIndex = 0;
   F32 mRotationAngle = 0.0f;
   Vector<GFXTexHandle> mTextures; // in picture order
   Point3F mPoints[4];
   Point2F mTexCoords[4];
   GFXVertexBufferHandle mQuad;
   GFXPrimitiveBufferHandle mQuadIndices;
};
