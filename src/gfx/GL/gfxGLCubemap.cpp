/*
 * Fills an OpenGL cube texture either once, by copying six square face textures through processor
 * memory, or by rendering the scene into 2D views of its faces. The cube's name doubles as the
 * state: both ways of making it refuse to run while it is set, and a device reset frees a dynamic
 * cube so that it can be made again. A dynamic cube is drawn once after each making, as the
 * updated flag blocks further passes until there is new storage. Drawing borrows the device's
 * matrices, targets and frustum and puts them back afterwards.
 */
#include "gfx/GL/gfxGLCubemap.h"

#include "console/console.h"
#include "gfx/GL/gfxGLDevice.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mMatrix.h"
#include "sceneGraph/sceneGraph.h"

#include <vector>

namespace
{
// The depth-stencil of dynamic cube maps.
GFXTextureProfile GFXGLCubemapDepthProfile("GFXGLCubemapDepthProfile", 0,
                                           GFXTextureProfile::KeepSize |
                                               GFXTextureProfile::NoMipmap |
                                               GFXTextureProfile::DepthTarget,
                                           0);

// The scene kinds a cube map's faces show.
constexpr U32 kReflectedObjects = 8;

// Forward and up of each face's camera, in the engine's axes.
const Point3F kFaceForward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// Each up vector is perpendicular to the forward of the same index, so the cross product taken in
// updateDynamic is not zero and can be normalised.
const Point3F kFaceUp[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};

// Level 0 of a face texture as 32-bit colour.
std::vector<U8> readFace(GFXGLTextureObject* face)
{
   std::vector<U8> pixels(size_t(face->getTextureWidth()) * face->getTextureHeight() * 4);
   // OpenGL converts to RGBA bytes from whatever format the face has, so faces of different
   // formats can be copied into one RGBA8 cube.
   glGetTextureImage(face->getGLName(), 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(pixels.size()),
                     pixels.data());
   return pixels;
}

// Whether the six faces make a cube: 2D textures, square, all of one edge
// that the driver takes. The edge, or 0 with an error.
U32 cubeEdge(GFXTexHandle* faces, U32 maxEdge)
{
   U32 edge = 0;
   for (U32 i = 0; i < 6; ++i)
   {
      GFXGLTextureObject* face = static_cast<GFXGLTextureObject*>(faces[i].get());
      if (!face || !face->getGLName() || face->getTextureDepth())
      {
         Con::errorf("GFXGLCubemap::initStatic - face %u has no texture.", i);
         return 0;
      }
      const U32 w = face->getTextureWidth(), h = face->getTextureHeight();
      // Face 0 has no edge to match yet, so it only has to be square. With 64 x 64 first and 128 x
      // 128 second, i = 1 fails because 128 != 64.
      if (w != h || (i > 0 && w != edge))
      {
         Con::errorf("GFXGLCubemap::initStatic - face %u is %u x %u; the faces of a cube map "
                     "are squares of one size.",
                     i, w, h);
         return 0;
      }
      edge = w;
   }
   if (edge > maxEdge)
   {
      Con::errorf("GFXGLCubemap::initStatic - faces of %u pixels are larger than the %u the "
                  "driver takes.",
                  edge, maxEdge);
      return 0;
   }
   return edge;
}
} // namespace

GFXGLCubemap::GFXGLCubemap(GFXGLDevice* device)
{
   registerResourceWithDevice(device);
}

GFXGLCubemap::~GFXGLCubemap()
{
   if (!getOwningDevice())
   {
      // The device and its context are gone with every name in them.
      for (auto& face : mFaces)
         if (face)
            face->mDead = true;
      if (mDepth)
         mDepth->mDead = true;
      return;
   }
   // For a dynamic cube this already frees the cube too, and releaseCube then finds 0. For a
   // static one the second call does the work.
   releaseDynamic();
   releaseCube();
}

GFXGLDevice* GFXGLCubemap::glDevice() const
{
   return static_cast<GFXGLDevice*>(getOwningDevice());
}

void GFXGLCubemap::releaseCube()
{
   if (mCube)
      glDeleteTextures(1, &mCube);
   mCube = 0;
}

void GFXGLCubemap::setToTexUnit(U32 stage)
{
   if (GFXGLDevice* device = glDevice())
      device->bindCubemap(stage, mCube);
}

void GFXGLCubemap::initStatic(GFXTexHandle* faces)
{
   if (mCube || !faces || !glDevice())
      return;
   // The faces are checked before a name is made, so a refused set leaves mCube at 0 and
   // initStatic can be called again.
   const U32 edge = cubeEdge(faces, glDevice()->getMaxCubeMapSize());
   if (edge == 0)
      return;
   mSize = edge;
   glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &mCube);
   glTextureStorage2D(mCube, 1, GL_RGBA8, GLsizei(mSize), GLsizei(mSize));
   for (U32 i = 0; i < 6; ++i)
   {
      const std::vector<U8> pixels = readFace(static_cast<GFXGLTextureObject*>(faces[i].get()));
      // Direct state access treats the cube as six layers: the z offset i picks the face, in the
      // order +x, -x, +y, -y, +z, -z.
      glTextureSubImage3D(mCube, 0, 0, 0, GLint(i), GLsizei(mSize), GLsizei(mSize), 1, GL_RGBA,
                          GL_UNSIGNED_BYTE, pixels.data());
   }
}

// --- dynamic cube maps -----------------------------------------------------------------------

void GFXGLCubemap::initDynamic(U32 size)
{
   if (mCube || !glDevice() || size == 0)
      return;
   if (size > glDevice()->getMaxCubeMapSize())
   {
      Con::errorf("GFXGLCubemap::initDynamic - %u pixels are larger than the %u the driver "
                  "takes.",
                  size, glDevice()->getMaxCubeMapSize());
      return;
   }
   mDynamic = true;
   mSize = size;
   makeDynamic();
}

void GFXGLCubemap::makeDynamic()
{
   GFXGLDevice* device = glDevice();
   mUpdated = false;
   glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &mCube);
   glTextureStorage2D(mCube, 1, GL_RGBA8, GLsizei(mSize), GLsizei(mSize));
   for (U32 i = 0; i < 6; ++i)
   {
      GLuint view = 0;
      // glTextureView needs a name that has no target yet. One from glCreateTextures already has
      // its target and would be refused.
      glGenTextures(1, &view);
      glTextureView(view, GL_TEXTURE_2D, mCube, GL_RGBA8, 0, 1, i, 1);
      mFaces[i].reset(new GFXGLTextureObject(device, &GFXDefaultRenderTargetProfile));
      GFXGLTextureObject& face = *mFaces[i];
      face.mTextureWidth = face.mTextureHeight = face.mBitmapWidth = face.mBitmapHeight = mSize;
      face.mFormat = GFXFormatR8G8B8A8;
      face.adoptName(view, GL_TEXTURE_2D);
   }
   // One depth-stencil serves the six faces in turn, which works because updateDynamic clears it
   // before each.
   mDepth.reset(new GFXGLTextureObject(device, &GFXGLCubemapDepthProfile));
   mDepth->mTextureWidth = mDepth->mTextureHeight = mSize;
   mDepth->mFormat = GFXFormatD24X8;
   mDepth->allocateStorage();
}

void GFXGLCubemap::releaseDynamic()
{
   for (auto& face : mFaces)
      face.reset();
   mDepth.reset();
   if (mDynamic)
      releaseCube();
}

void GFXGLCubemap::updateDynamic(const Point3F& position)
{
   GFXGLDevice* device = glDevice();
   if (!mDynamic || mUpdated || !mCube || !device)
      return;
   // Set before the drawing, so a call that comes back here from renderScene returns at once
   // instead of recursing.
   mUpdated = true;
   device->pushActiveRenderTarget();
   device->pushWorldMatrix();
   device->pushDepthStencil();
   // The scene reads its view frustum from the device's frustum record.
   const MatrixF savedProjection = device->getProjectionMatrix();
   F32 saved[6];
   device->getFrustum(&saved[0], &saved[1], &saved[2], &saved[3], &saved[4], &saved[5]);
   const bool savedOrtho = device->isFrustumOrtho();
   // Half-width 0.1 at near distance 0.1 is a 45 degree half-angle, so each face sees 90 degrees
   // and the six meet without gaps.
   device->setFrustum(-0.1f, 0.1f, -0.1f, 0.1f, 0.1f, 1000.0f);
   if (gClientSceneGraph)
      gClientSceneGraph->setReflectPass(true);
   for (U32 i = 0; i < 6; ++i)
   {
      // For face 0, up (0, 1, 0) crossed with forward (1, 0, 0) gives right (0, 0, -1).
      Point3F right = mCross(kFaceUp[i], kFaceForward[i]);
      right.normalize();
      MatrixF camera;
      camera.setColumn(0, right);
      camera.setColumn(1, kFaceForward[i]);
      camera.setColumn(2, kFaceUp[i]);
      camera.setPosition(position);
      // The columns place the camera in the world; drawing needs the opposite, world to camera.
      camera.inverse();
      device->setWorldMatrix(camera);
      device->setRenderTarget(mFaces[i].get());
      device->setDepthStencil(mDepth.get());
      device->clear(GFXDevice::ClearTarget | GFXDevice::ClearZBuffer | GFXDevice::ClearStencil,
                    ColorI(0, 0, 0, 255), 1.0f, 0);
      if (gClientSceneGraph)
         gClientSceneGraph->renderScene(kReflectedObjects);
   }
   if (gClientSceneGraph)
      gClientSceneGraph->setReflectPass(false);
   device->popActiveRenderTarget();
   device->popDepthStencil();
   device->popWorldMatrix();
   // The frustum record comes back too (when one was set before).
   if (saved[4] != saved[5] && savedOrtho)
      device->setOrtho(saved[0], saved[1], saved[2], saved[3], saved[4], saved[5]);
   else if (saved[4] != saved[5])
      device->setFrustum(saved[0], saved[1], saved[2], saved[3], saved[4], saved[5]);
   // Comes last so that the exact matrix from before wins over whatever the frustum calls above
   // left.
   device->setProjectionMatrix(savedProjection);
}

// A reset takes the render target with it; the faces are drawn again after.
void GFXGLCubemap::zombify()
{
   if (mDynamic)
      releaseDynamic();
}

void GFXGLCubemap::resurrect()
{
   // mSize outlives the release, so the cube comes back at its old size. A cube that was not
   // released is left alone.
   if (mDynamic && !mCube && mSize)
      makeDynamic();
}
