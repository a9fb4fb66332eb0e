// ParticleEmitter drawing: the quads of the live particles go into one
// shared vertex array, then into the emitter's dynamic vertex buffer, and a
// single render instance of type 10 hands them to the translucent bin, which
// blends normally for useInvAlpha and additively otherwise.
//
// Vertices per particle (24 bytes each: position, colour, uv):
//
//   0 (-s, 0,  s) uv (0, 0)    3 ( s, 0,  s) uv (1, 0)
//   1 (-s, 0, -s) uv (0, 1)    2 ( s, 0, -s) uv (1, 1)
//
// in the view's x-z plane for camera-facing particles (turned by the spin,
// then by the view rotation, the transpose of the device's world matrix).
#include "game/fx/particleEmitter.h"

#include "gfx/gfxDevice.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr F32 Pi = M_PI_F;
constexpr U32 FirstVertexArraySize = 2048;

// The corners' texture coordinates.
const Point2F kCornerUV[4] = {Point2F(0, 0), Point2F(0, 1), Point2F(1, 1), Point2F(1, 0)};

void writeQuad(GFXVertexPCT* out, const Point3F corners[4], const ColorF& color)
{
   GFXVertexColor packed;
   vertexColorFromColorF(packed, color);
   for (U32 j = 0; j < 4; ++j)
   {
      out[j].point = corners[j];
      out[j].color = packed;
      out[j].texCoord = kCornerUV[j];
   }
}
} // namespace

bool ParticleEmitter::prepareRender(SceneState* state, U32 stateKey, U32, bool)
{
   if (!state || (getLastState() == state && getLastStateKey() == stateKey))
      return false;
   setLastState(state, stateKey);
   if (state->isObjectVisible(this))
      submitRender(state->getCameraPosition());
   return false;
}

void ParticleEmitter::buildVertices(const Point3F& cameraPosition)
{
   const U32 needed = 4u * U32(liveCount);
   if (smVertices.size() < std::max(needed, FirstVertexArraySize))
      smVertices.resize(std::max(needed + 64, FirstVertexArraySize));
   const ParticleEmitterData* data = getEmitterData();
   GFXDevice* device = GFXDevice::getActive();
   const MatrixF world = device ? device->getWorldMatrix() : MatrixF();
   // The view rotation's right and up axes (rows 0 and 2 of the world matrix),
   // scaled by the emitter's factor.
   const Point3F right = Point3F(world(0, 0), world(0, 1), world(0, 2)) * scaleFactor;
   const Point3F up = Point3F(world(2, 0), world(2, 1), world(2, 2)) * scaleFactor;
   GFXVertexPCT* out = smVertices.data();
   for (S32 i = 0; i < liveCount; ++i, out += 4)
   {
      const Particle& particle = particlePool[U32(i)];
      const F32 half = particle.size * 0.5f;
      Point3F corners[4];
      if (!data->orientParticles)
      {
         // The spun unit corners (x, z) = (cos c.x - sin c.z, sin c.x + cos c.z)
         // put through the view: the images u of (1, 0) and v of (0, 1) give
         // the corners as position -u+v, -u-v, +u-v, +u+v.
         const F32 angle = F32(particle.ageMS) * particle.spinRate * Pi / 180000.0f;
         const F32 c = std::cos(angle) * half, s = std::sin(angle) * half;
         const Point3F u = right * c + up * s;
         const Point3F v = up * c - right * s;
         corners[0] = particle.position - u + v;
         corners[1] = particle.position - u - v;
         corners[2] = particle.position + u - v;
         corners[3] = particle.position + u + v;
      }
      else
      {
         Point3F dir = data->orientOnVelocity ? particle.velocity : particle.ejectionDirection;
         if (dir.lenSquared() == 0.0f)
         {
            // Nothing to orient along: the quad collapses to its point.
            for (Point3F& corner : corners)
               corner = particle.position;
         }
         else
         {
            Point3F side = mCross(particle.position - cameraPosition, dir);
            side.normalize();
            dir.normalize();
            side *= half;
            dir *= half;
            corners[0] = particle.position - dir + side;
            corners[1] = particle.position - dir - side;
            corners[2] = particle.position + dir - side;
            corners[3] = particle.position + dir + side;
         }
      }
      writeQuad(out, corners, particle.color);
   }
}

void ParticleEmitter::submitRender(const Point3F& cameraPosition)
{
   GFXDevice* device = GFXDevice::getActive();
   ParticleEmitterData* data = getEmitterData();
   if (liveCount == 0 || dead || !device || !data || !gRenderInstManager.isInitialised())
      return;
   buildVertices(cameraPosition);
   if (!vertexBuffer || vertexCapacity < liveCount)
   {
      vertexBuffer.set(device, 4u * U32(liveCount), GFXVertexPCT::FormatCode, sizeof(GFXVertexPCT),
                       GFXBufferTypeDynamic);
      vertexCapacity = liveCount;
   }
   if (void* target = vertexBuffer.lock(0, 4u * U32(liveCount)))
   {
      std::memcpy(target, smVertices.data(), sizeof(GFXVertexPCT) * 4u * U32(liveCount));
      vertexBuffer.unlock();
   }
   // The index buffer addresses poolSizeEstimate particles; never draw past it.
   const U32 indexed = data->indexBuffer ? data->indexBuffer->mIndexCount / 6u : 0u;
   const U32 quads = std::min(U32(liveCount), indexed);
   if (quads == 0)
      return;
   const ParticleData* first = particlePool[0].datablock;
   RenderInst* inst = allocRenderInst();
   inst->vertBuff = &vertexBuffer;
   inst->primBuff = &data->indexBuffer;
   inst->translucent = true;
   inst->type = RenderInst::Particle;
   inst->calcNearestBoxPoint(this, cameraPosition);
   inst->particles = true;
   inst->worldXform = gRenderInstManager.allocMatrix(device->getWorldMatrix());
   inst->primBuffIndex = quads;
   inst->alphaBlend = first->useInvAlpha;
   inst->miscTex = first->getTexture();
   gRenderInstManager.addInst(inst);
}
