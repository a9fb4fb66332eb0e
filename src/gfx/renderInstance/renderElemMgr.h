// The render bins. Each keeps the elements of one frame (instance and two
// sort keys) and knows how to draw them:
//   RenderObjectMgr       lets each object draw itself, unsorted;
//   RenderMeshMgr         shape meshes, in runs that share a material;
//   RenderInteriorMgr     interior surfaces, re-binding lightmaps per element;
//   RenderRefractMgr      refraction materials over a copy of the back buffer;
//   RenderGlowMgr         glowing passes into the glow buffer, then its blur;
//   RenderTranslucentMgr  everything translucent, back to front.
#pragma once

#include "core/vector.h"
#include "gfx/materials/sceneRenderData.h"

struct RenderInst;
class MatInstance;
class SceneObject;
class SceneState;

class RenderElemMgr
{
public:
   struct MainSortElem
   {
      RenderInst* inst;
      U32 key;
      U32 key2;
      U32 rank; // 1 for the lighting system's derived instances, which sort last
   };

   RenderElemMgr();
   virtual ~RenderElemMgr() = default;
   RenderElemMgr(const RenderElemMgr&) = delete;
   RenderElemMgr& operator=(const RenderElemMgr&) = delete;

   virtual void addElement(RenderInst* inst);
   virtual void sort();
   virtual void render() {}
   virtual void clear() { mElementList.clear(); }
   // The light registers and the dynamic-light textures of the current pass
   // (nothing when the previous element of the pass had the same).
   virtual void setupLightConstants(RenderInst* inst, MatInstance* mat,
                                    const RenderInst* previous = nullptr);

   const Vector<MainSortElem>& getElements() const { return mElementList; }

protected:
   // The scene's side of a draw from the element.
   void fillSceneData(SceneRenderData& data, const RenderInst* inst) const;
   // Draws the run of elements from start that share its material
   // instance; returns the index after the run.
   U32 renderRun(U32 start, SceneRenderData& data);
   // Per element of a run, before its transforms are written.
   virtual void setupElement(RenderInst*, SceneRenderData&, MatInstance*) {}
   // True when setupElement writes nothing for the element, so that it may
   // draw with the state the previous element of its pass left.
   virtual bool setupWritesNothing(const RenderInst*) const { return false; }
   // The transforms of the element and its detail map's scale; those equal
   // to the previous element's are not written again.
   void setTransforms(const RenderInst* inst, const SceneRenderData& data, MatInstance* mat,
                      const RenderInst* previous);
   // The element's transform as the world matrix, for a pass without a
   // program.
   void setFixedFunctionWorld(const RenderInst* inst);
   void bindBuffers(const RenderInst* inst, const RenderInst* previous);
   void drawElement(const RenderInst* inst, const RenderInst* previous);
   bool drawsLikePrevious(const RenderInst* inst, const RenderInst* previous) const;
   // Sends the buffer records waiting to be drawn with the current state.
   void flushPendingDraws();
   // The extra shader colours of meshes and translucent objects (the four
   // values only with withValues).
   static void applyShaderColors(const RenderInst* inst, bool withValues);
   // The element drawn without shaders, its base texture on stage 0 and its
   // primary matrix as the world matrix.
   void drawFixedFunction(const RenderInst* inst);
   void setSamplers(bool linear);
   void setCullMode();

   Vector<MainSortElem> mElementList;
   // Records of the current primitive buffer that draw with the state now
   // set up, sent together by flushPendingDraws.
   Vector<U32> mPendingDraws;
   bool mGlowPass = false;
   bool mRefractPass = false;
   // A pass of the run being drawn set the world matrix.
   bool mWorldMoved = false;
};

class RenderObjectMgr : public RenderElemMgr
{
public:
   void sort() override {}
   void render() override;

   // Called for each shadow instance of a bin before the bin draws any of
   // its instances: every shadow texture is drawn into its own target
   // first, so the frame's target is left once rather than once a shadow.
   // Set by the lighting code (null: none).
   using ShadowPrepare = void (*)(SceneObject* obj, SceneState* state);
   static ShadowPrepare sShadowPrepare;
};

class RenderMeshMgr : public RenderElemMgr
{
public:
   void render() override;

protected:
   void setupElement(RenderInst* inst, SceneRenderData& data, MatInstance* mat) override;
   bool setupWritesNothing(const RenderInst* inst) const override;
};

class RenderInteriorMgr : public RenderElemMgr
{
public:
   void render() override;

protected:
   void setupElement(RenderInst* inst, SceneRenderData& data, MatInstance* mat) override;

private:
   GFXTextureObject* mLastLightmap = nullptr;
   GFXTextureObject* mLastNormLightmap = nullptr;
};

class RenderRefractMgr : public RenderElemMgr
{
public:
   RenderRefractMgr() { mRefractPass = true; }
   void render() override;
};

class RenderGlowMgr : public RenderElemMgr
{
public:
   RenderGlowMgr() { mGlowPass = true; }
   void render() override;
};

class RenderTranslucentMgr : public RenderElemMgr
{
public:
   void addElement(RenderInst* inst) override;
   void render() override;

protected:
   void setupElement(RenderInst* inst, SceneRenderData& data, MatInstance* mat) override;

private:
   void setupFixedFunctionAlpha();
};
