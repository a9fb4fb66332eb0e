// Meshes on the device: tangents, the vertex and primitive buffers, render
// instances for the bins and plain geometry draws.
#include "shapes/tsMesh.h"

#include "gfx/gfxDevice.h"
#include "gfx/materials/matInstance.h"
#include "gfx/materials/material.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "lighting/lightManager.h"
#include "shapes/tsMaterialList.h"
#include "sim/sceneObject.h"

#include <cmath>
#include <utility>

namespace
{
// One vertex of the buffer, as the layout code 0x01500512 says.
struct MeshVertex
{
   // The order of the fields is part of the layout: fillVertexBuffer writes whole records of this
   // type into the locked buffer.
   Point3F position;
   Point3F normal;
   Point2F texCoord;
   Point2F texCoord2;
   Point3F tangent;
   Point3F binormal;
   Point3F normal2;
};
// Checks the size alone. Swapping two fields of equal size would still compile, but the device
// would read them in the wrong places.
static_assert(sizeof(MeshVertex) == TSMesh::VertexSize);

// What a mesh draws in when the light manager chose no light for its object
// (a scene without sun or lights, or a renderer outside a scene): white
// from above and ahead, with a grey ambient.
SceneLight makeDefaultMeshLight()
{
   SceneLight light;
   // Each part is 1 / sqrt(3), which makes the length 1; the negative z points down.
   light.direction = Point3F(0.57735f, 0.57735f, -0.57735f);
   light.color = ColorF(1.0f, 1.0f, 1.0f, 1.0f);
   light.ambient = ColorF(0.4f, 0.4f, 0.4f, 1.0f);
   return light;
}

// A point or spot light of the object, in camera space, with the falloff
// volume its pass samples.
struct DynamicLight
{
   // Set only together with the volume; null marks a light that could not be readied.
   SceneLight* light = nullptr; // the registered record, for the material choice
   SceneLight drawn;            // what the instances carry
   GFXTextureObject* volume = nullptr;
};

// In the passes that collectDynamicLightPasses gives out, the first light is set, so users need to
// test only the second.
struct DynamicLightPass
{
   DynamicLight first;
   DynamicLight second; // light null: a pass of one light
};

// The object's point and spot lights in passes of one or two, each light
// readied for its volume. Lights without a volume (no device support) are
// left out: their passes would draw nothing but the base colour.
void collectDynamicLightPasses(const LightManager* lights, Vector<DynamicLightPass>& out)
{
   // Cleared before any return, because render passes in the same list for each mesh and must not
   // see the lights of the one before.
   out.clear();
   if (!lights)
      return;
   LightManager::LightList pointAndSpot;
   for (SceneLight* light : lights->getBestLights())
      if (!light->isDirectionalOrAmbient())
         pointAndSpot.push_back(light);
   if (pointAndSpot.empty())
      return;
   LightManager::LightPassList passes;
   LightManager::buildLightPasses(pointAndSpot, passes);
   // Takes null as well, for the empty half of a pass, and returns an entry without a light when
   // there is none or it gets no volume.
   auto ready = [](SceneLight* light) {
      DynamicLight prepared;
      prepared.volume = light ? LightManager::prepareDynamicLight(light) : nullptr;
      prepared.light = prepared.volume ? light : nullptr;
      if (prepared.light)
         prepared.drawn = gRenderInstManager.lightInCameraSpace(*light);
      return prepared;
   };
   for (const LightManager::LightPass& pass : passes)
   {
      DynamicLightPass entry{ready(pass.first), ready(pass.second)};
      // If only the second light was readied it moves to the front; if neither was, the pass is
      // dropped below.
      if (!entry.first.light)
         std::swap(entry.first, entry.second);
      if (entry.first.light)
         out.push_back(entry);
   }
}

// Submits the primitive's instance once more for each dynamic-light pass,
// with the material's variant for the pass's lights (a material without
// one skips the pass).
void addDynamicLightInsts(const RenderInst& primitive, MatInstance* material,
                          const Vector<DynamicLightPass>& passes)
{
   // Stands in for the missing second light. Without it the copied instance would keep the base
   // draw's secondary light and add that again in each pass.
   SceneLight dark;
   dark.color = dark.ambient = ColorF(0, 0, 0, 0);
   auto submit = [&](MatInstance* variant, const DynamicLight& first, const DynamicLight* second) {
      // Each draw gets an instance of its own, since the primitive copied from has already been
      // submitted for the base draw.
      RenderInst* inst = gRenderInstManager.allocInst();
      *inst = primitive;
      inst->matInst = variant;
      inst->light = first.drawn;
      inst->dynamicLightTex = first.volume;
      inst->lightSecondary = second ? second->drawn : dark;
      inst->dynamicLightSecondaryTex = second ? second->volume : nullptr;
      gRenderInstManager.addInst(inst);
   };
   for (const DynamicLightPass& pass : passes)
   {
      const bool pair = pass.second.light != nullptr;
      MatInstance* variant = LightManager::getDynamicLightingMaterial(material, pass.first.light, pair);
      if (!variant)
         continue;
      // A pair was asked for, but the variant may handle one light only. Then the two lights are
      // submitted one after the other, the second with a variant chosen for it.
      if (pair && variant->getPassKind() == MatInstance::DynamicLightDual)
      {
         submit(variant, pass.first, &pass.second);
         continue;
      }
      submit(variant, pass.first, nullptr);
      if (pair)
         if (MatInstance* single =
                 LightManager::getDynamicLightingMaterial(material, pass.second.light, false))
            submit(single, pass.second, nullptr);
   }
}
} // namespace

// Completes a mesh once its arrays are set. A rigid mesh gets tangents and buffers at once; a skin
// only gets tangents from its initial vertices, as its buffers must wait for the first
// deformation.
void TSMesh::finishAssembly(S32 version)
{
   if (mKind == SkinMeshType)
   {
      auto& skin = static_cast<TSSkinMesh&>(*this);
      // createVertexBuffers compares verts with this pointer to tell whether the skin has been
      // deformed, so it must be saved before verts is pointed elsewhere.
      skin.fileVerts = verts;
      skin.fileNorms = norms;
      skin.fileNumVerts = numVerts;
      skin.fileVertsPerFrame = vertsPerFrame;
      mDynamic = true;
      // From version 19 on, the bounds already in the mesh are left alone.
      if (version < 19)
         computeBoundsAll();
      createTangentsFrom(skin.initialVerts, skin.initialNorms, skin.numInitVerts);
      return;
   }
   if (version < 19)
      computeBoundsAll();
   // Must come before the buffers, which copy the tangents and their signs.
   createTangents();
   createVertexBuffers();
}

void TSMesh::createTangents()
{
   createTangentsFrom(verts, norms, numVerts);
}

// Sums, for each vertex, the directions in which the texture coordinates grow over its triangles,
// then makes the first sum perpendicular to the normal. On missing input the lists stay empty, and
// fillVertexBuffer writes zero tangents.
void TSMesh::createTangentsFrom(const Point3F* positions, const Point3F* normals, S32 count)
{
   mTangents.clear();
   mTangentsW.clear();
   if (count <= 0 || !positions || !normals)
      return;
   Vector<Point3F> sDir, tDir;
   sDir.setSize(U32(count));
   tDir.setSize(U32(count));
   for (S32 i = 0; i < count; ++i)
      sDir[i] = tDir[i] = Point3F(0, 0, 0);
   const auto texCoord = [this](U16 v) { return v < numTVerts ? tverts[v] : Point2F(0, 0); };
   const auto add = [&](U16 i0, U16 i1, U16 i2)
   {
      if (i0 >= count || i1 >= count || i2 >= count)
         return;
      const Point2F t0 = texCoord(i0), t1 = texCoord(i1), t2 = texCoord(i2);
      const F32 da1 = t1.x - t0.x, db1 = t1.y - t0.y;
      const F32 da2 = t2.x - t0.x, db2 = t2.y - t0.y;
      const F32 det = da1 * db2 - da2 * db1;
      // The determinant is twice the triangle's area in texture space. Near zero the division
      // below would blow up, so such triangles add nothing.
      if (std::fabs(det) < 0.0001f)
         return;
      const Point3F e1 = positions[i1] - positions[i0];
      const Point3F e2 = positions[i2] - positions[i0];
      // Solves the two edges for the steps of one unit in x and y of the texture. Edges (1, 0, 0)
      // and (0, 1, 0) with texture steps (1, 0) and (0, 1) give a determinant of 1, with s and t
      // equal to the edges.
      const Point3F s = (e1 * db2 - e2 * db1) / det;
      const Point3F t = (e2 * da1 - e1 * da2) / det;
      for (U16 i : {i0, i1, i2})
      {
         sDir[i] += s;
         tDir[i] += t;
      }
   };
   for (S32 p = 0; p < numPrimitives; ++p)
   {
      const TSDrawPrimitive& prim = primitives[p];
      const U16* idx = indices + prim.start;
      const S32 n = prim.numElements;
      switch (prim.matIndex & TSDrawPrimitive::TypeMask)
      {
      case TSDrawPrimitive::Triangles:
         for (S32 i = 0; i + 2 < n; i += 3)
            add(idx[i], idx[i + 1], idx[i + 2]);
         break;
      case TSDrawPrimitive::Fan:
         for (S32 i = 2; i < n; ++i)
            add(idx[0], idx[i - 1], idx[i]);
         break;
      default:
         // A strip of 5 indices gives 3 triangles. The alternating turn needs no care: swapping
         // two corners flips both numerator and determinant, so s and t stay the same. Repeated
         // indices give a determinant of 0 and drop out.
         for (S32 i = 2; i < n; ++i)
            add(idx[i - 2], idx[i - 1], idx[i]);
         break;
      }
   }
   mTangents.setSize(U32(count));
   mTangentsW.setSize(U32(count));
   for (S32 i = 0; i < count; ++i)
   {
      const Point3F& n = normals[i];
      const Point3F& s = sDir[i];
      // Takes away the part along the normal, leaving the tangent in the surface.
      Point3F tangent = s - n * mDot(n, s);
      tangent.normalize();
      // Records whether the texture is mirrored. With normal (0, 0, 1), s = (1, 0, 0) and t = (0,
      // 1, 0) the cross product is t and w is 1; with s = (-1, 0, 0) it is -t and w is -1.
      const F32 w = mDot(mCross(n, s), tDir[i]) < 0.0f ? -1.0f : 1.0f;
      mTangents[i] = tangent;
      mTangentsW[i] = Point4F(tangent.x, tangent.y, tangent.z, w);
   }
}

void TSMesh::createVertexBuffers()
{
   if (mKind == SkinMeshType)
   {
      // A skin draws the deformation of its initial vertices.
      const auto& skin = static_cast<const TSSkinMesh&>(*this);
      if (verts == skin.fileVerts)
         return; // not deformed yet
      // The count is that of the initial vertices, since the deformation yields one vertex for
      // each of them.
      fillVertexBuffer(getVertexBuffer(), verts, norms, skin.getSkinnedTangents(),
                       skin.numInitVerts);
      return;
   }
   fillVertexBuffer(getVertexBuffer(), verts, norms, mTangents.address(), numVerts);
}

// Writes the vertices on each call, but the primitive buffer only when it is missing or the vertex
// buffer was made anew. Without a device nothing happens, and buffersReady tries again at the next
// draw.
void TSMesh::fillVertexBuffer(GFXVertexBufferHandle& buffer, const Point3F* positions,
                              const Point3F* normals, const Point3F* tangents, S32 count)
{
   GFXDevice* device = GFXDevice::getActive();
   if (count <= 0 || !device || !positions || !normals)
      return;
   bool recreated = false;
   // A buffer that is large enough is reused, so repeated deformations do not allocate.
   if (!buffer || buffer->mNumVerts < U32(count))
   {
      buffer.set(device, U32(count), VertexFormat, VertexSize,
                 mDynamic ? GFXBufferTypeDynamic : GFXBufferTypeStatic);
      recreated = true;
   }
   auto* out = static_cast<MeshVertex*>(buffer.lock());
   if (!out)
      return;
   // The signs must cover all the vertices too, or the loop would read past their end.
   const bool haveTangents = tangents && mTangentsW.size() >= U32(count);
   for (S32 i = 0; i < count; ++i)
   {
      MeshVertex& v = out[i];
      v.position = positions[i];
      v.normal = normals[i];
      v.texCoord = i < numTVerts ? tverts[i] : Point2F(0, 0);
      v.texCoord2 = Point2F(0, 0);
      v.tangent = haveTangents ? tangents[i] : Point3F(0, 0, 0);
      const F32 w = haveTangents ? mTangentsW[i].w : 1.0f;
      // Rebuilt from normal, tangent and sign, so that mirrored texture areas keep the right
      // direction.
      v.binormal = mCross(v.normal, v.tangent) * w;
      v.normal2 = normals[i];
   }
   buffer.unlock();

   // Indices do not change when vertices move. A new vertex buffer can mean a new count, though,
   // and the records below store it.
   if (mPrimitiveBuffer && !recreated)
      return;
   mPrimitiveBuffer.set(device, U32(numIndices), U32(numPrimitives), GFXBufferTypeStatic);
   U16* to = mPrimitiveBuffer.lock();
   if (!to)
      return;
   if (numIndices)
      std::memcpy(to, indices, sizeof(U16) * size_t(numIndices));
   for (S32 p = 0; p < numPrimitives; ++p)
   {
      const TSDrawPrimitive& prim = primitives[p];
      GFXPrimitive& record = mPrimitiveBuffer->mPrimitiveArray[p];
      const bool list =
          (prim.matIndex & TSDrawPrimitive::TypeMask) == TSDrawPrimitive::Triangles;
      record.type = list ? GFXTriangleList : GFXTriangleStrip;
      record.minIndex = 0;
      record.startIndex = prim.start;
      // A list of 12 indices holds 4 triangles, a strip of 12 holds 10. The test keeps the
      // unsigned subtraction from wrapping for strips of fewer than 3.
      record.numPrimitives = list ? prim.numElements / 3U
                                  : (prim.numElements > 2 ? prim.numElements - 2U : 0U);
      record.numVertices = U32(count);
   }
   mPrimitiveBuffer.unlock();
}

bool TSMesh::buffersReady()
{
   // A shape loaded before the device existed gets its buffers now.
   if (!getVertexBuffer() || !mPrimitiveBuffer)
      createVertexBuffers();
   // Still false without a device or for a skin not yet deformed; callers then draw nothing.
   return getVertexBuffer() && mPrimitiveBuffer;
}

// Resets the rotation but keeps the position. render multiplies the projection straight onto this
// matrix, so unrotated axes are those of the camera. The object's scale was lost with the rotation
// and is put back before the position, which must stay unscaled.
void TSMesh::faceCamera(MatrixF& matrix)
{
   const Point3F position = matrix.getPosition();
   matrix.setIdentity();
   if (smObjectScale)
      matrix.scale(*smObjectScale);
   matrix.setPosition(position);
}

// Queues one instance for each primitive, plus the dynamic-light ones, with the render instance
// manager. The instances point to this mesh's buffers, which must therefore live until the bins
// have drawn.
void TSMesh::render(S32 frame, S32 matFrame, TSMaterialList* materials)
{
   (void)frame;
   (void)matFrame;
   GFXDevice* device = GFXDevice::getActive();
   if (vertsPerFrame < 1 || !device || !gRenderInstManager.isInitialised())
      return;
   if (!buffersReady())
      return;
   GFXVertexBufferHandle& vb = getVertexBuffer();

   const MatrixF worldBefore = device->getWorldMatrix();
   MatrixF meshMatrix = worldBefore;
   if (meshType & Billboard)
      faceCamera(meshMatrix);
   // Paired with the pop at the end; a return added in between would leave the stack unbalanced.
   device->pushWorldMatrix();
   device->setWorldMatrix(meshMatrix);

   static const SceneLight defaultLight = makeDefaultMeshLight();
   SceneObject* object = getRenderObject();
   RenderInst base;
   base.type = RenderInst::Mesh;
   base.vertBuff = &vb;
   base.primBuff = &mPrimitiveBuffer;
   base.obj = object;
   LightManager* lights = LightManager::of(object);
   if (!lights || !lights->copyRenderLights(base.light, base.lightSecondary))
      base.light = defaultLight;
   base.light = gRenderInstManager.lightInCameraSpace(base.light);
   // Point and spot lights draw additively over the base, pass by pass.
   static Vector<DynamicLightPass> lightPasses;
   // Also called without a light manager, as it then empties the shared list.
   collectDynamicLightPasses(lights, lightPasses);
   if (object)
      base.calcNearestBoxPoint(object, gRenderInstManager.getCameraPosition());
   MatrixF shaderMatrix = device->getProjectionMatrix();
   shaderMatrix.mul(meshMatrix);
   // Instances keep pointers to their matrices, so these come from the manager and not from local
   // variables.
   MatrixF* shaderXform = gRenderInstManager.allocMatrix(shaderMatrix);
   MatrixF* meshXform = gRenderInstManager.allocMatrix(meshMatrix);
   base.objXform = gRenderInstManager.allocMatrix(worldBefore);

   // Zero without a list, so the index test below also guards the use of materials.
   const U32 listSize = materials ? materials->getMaterialCount() : 0;
   for (S32 p = 0; p < numPrimitives; ++p)
   {
      const U32 word = primitives[p].matIndex;
      const U32 index = word & TSDrawPrimitive::MaterialMask;
      RenderInst* inst = gRenderInstManager.allocInst();
      *inst = base;
      // Matches the order in which fillVertexBuffer wrote the primitive records.
      inst->primBuffIndex = U32(p);
      MatInstance* mat = materials && !(word & TSDrawPrimitive::NoMaterial)
                             ? materials->getMaterialInst(index)
                             : nullptr;
      if (mat)
      {
         inst->matInst = mat;
         // Holds projection and mesh matrix combined; the branch without a material instance sets
         // the mesh matrix alone.
         inst->worldXform = shaderXform;
         inst->detailScale = materials->getDetailScale(index);
         const Material* material = mat->getMaterial();
         // Translucent materials get the base draw only, without the additive passes.
         if (!lightPasses.empty() && material && !material->mTranslucent)
         {
            gRenderInstManager.addInst(inst);
            addDynamicLightInsts(*inst, mat, lightPasses);
            // The instance has already been added; going on would queue it twice.
            continue;
         }
      }
      else
      {
         // Without a material instance the bins draw the mesh plainly with
         // the list's texture, in world space.
         inst->worldXform = meshXform;
         if (index < listSize && !(word & TSDrawPrimitive::NoMaterial))
         {
            const U32 flags = materials->getFlags(index);
            inst->translucent = (flags & TSMaterialList::Translucent) != 0;
            inst->alphaBlend = (flags & TSMaterialList::Additive) == 0;
            inst->miscTex = materials->getMaterial(index).get();
         }
      }
      gRenderInstManager.addInst(inst);
   }
   device->setRenderState(GFXRSAlphaBlendEnable, 0);
   device->setRenderState(GFXRSAlphaTestEnable, 0);
   device->popWorldMatrix();
}

// Draws all primitives with the matrices, states and shaders now on the device; setting those is
// up to the caller.
void TSMesh::drawGeometry()
{
   GFXDevice* device = GFXDevice::getActive();
   if (!device)
      return;
   if (!buffersReady())
      return;
   device->setCurrentVertexBuffer(getVertexBuffer());
   device->setPrimitiveBuffer(mPrimitiveBuffer);
   device->drawBufferPrimitives();
}

// Nothing to do for a mesh whose vertices do not follow nodes.
void TSMesh::refreshDeformation(S32, S32, TSMaterialList*, const MatrixF*, F32) {}

// Returns a reference so that fillVertexBuffer can create the buffer in place and render can store
// its address.
GFXVertexBufferHandle& TSMesh::getVertexBuffer()
{
   return mVertexBuffer;
}

// Sorted meshes are kept but not drawn.
void TSSortedMesh::render(S32, S32, TSMaterialList*) {}
