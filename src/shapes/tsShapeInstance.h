// TSShapeInstance: one object's view of a shared TSShape: its own node
// transforms, per-object visibility and frames, animation threads, its
// material list (the shape's own or a private copy for skins), the detail
// level chosen for the frame and the drawing of that detail.
//
// Where things are:
//   tsShapeInstance.cpp   construction, materials and skins, detail
//                         selection
//   tsShapeInstanceRender.cpp  drawing with cross-fades, detail statics,
//                         snapshots
//   tsAnimate.cpp         the animate pass (node transforms, visibility,
//                         frames, IFL frames), node controls, transitions
//   tsThread.cpp          threads: keyframes, advancing, triggers, ground
//   tsCollision.cpp       polygon lists and ray casts of the posed shape
//
// Main thread only. Animation, drawing and collision share process-wide
// working arrays and mesh statics: one instance at a time, never nested.
#pragma once

#include "core/resManager.h"
#include "core/vector.h"
#include "gfx/gfxVertexBuffer.h"
#include "math/mMatrix.h"
#include "sceneGraph/detailManager.h"
#include "shapes/tsShape.h"
#include "shapes/tsTransform.h"

class AbstractPolyList;
struct ConvexFeature;
class GBitmap;
class TSMaterialList;
class TSMesh;
class TSThread;
struct RayInfo;

// The picture snapshot builds from the instance drawn over black and over
// white (same size and layout, 3 or 4 bytes a pixel), factor x factor
// source pixels per picture pixel.
GBitmap* tsCombineSnapshot(const GBitmap& black, const GBitmap& white, U32 factor);

// The detail manager keeps each instance's choice for the frame through the
// DetailInstance interface.
class TSShapeInstance : public DetailInstance
{
public:
   // ---- Object records -------------------------------------------------
   struct ObjectInstance
   {
      virtual ~ObjectInstance() = default;

      virtual void render(S32 objectDetail, TSMaterialList* materials);
      // Drawing hooks of the other object kinds; nothing here.
      virtual void renderEnvironmentMap(S32, TSMaterialList*) {}
      virtual void renderDetailMap(S32, TSMaterialList*) {}

      virtual bool buildPolyList(S32 objectDetail, AbstractPolyList* list, U32& surfaceKey);
      virtual void getFeatures(S32 objectDetail, const MatrixF& mat, const Point3F& scale,
                               ConvexFeature* feature, TSMaterialList* materials);
      virtual void support(S32 objectDetail, const Point3F& v, F32* currMaxDP,
                           Point3F* currSupport);
      virtual bool castRay(S32 objectDetail, const Point3F& start, const Point3F& end,
                           RayInfo* info);

      S32 nodeIndex = -1; // -1: not attached
   };

   struct MeshObjectInstance : ObjectInstance
   {
      void render(S32 objectDetail, TSMaterialList* materials) override;
      bool buildPolyList(S32 objectDetail, AbstractPolyList* list, U32& surfaceKey) override;
      void getFeatures(S32 objectDetail, const MatrixF& mat, const Point3F& scale,
                       ConvexFeature* feature, TSMaterialList* materials) override;
      void support(S32 objectDetail, const Point3F& v, F32* currMaxDP,
                   Point3F* currSupport) override;
      bool castRay(S32 objectDetail, const Point3F& start, const Point3F& end,
                   RayInfo* info) override;
      bool castRayRendered(S32 objectDetail, const Point3F& start, const Point3F& end,
                           RayInfo* info);

      // The mesh of an object detail when the object takes part in drawing
      // and queries at it (visible above 0.01, a mesh there), else null.
      TSMesh* getMesh(S32 objectDetail) const;
      // The frame and material frame the mesh has (0 for one it lacks).
      S32 meshFrame(const TSMesh* mesh) const;
      S32 meshMatFrame(const TSMesh* mesh) const;

      TSMesh* const* meshList = nullptr; // one per object detail; null: none
      const TSShape::Object* object = nullptr;
      S32 frame = 0;
      S32 matFrame = 0;
      F32 visible = 1.0f;
      // A skin's deformed vertices for this instance.
      GFXVertexBufferHandle skinBuffer;
   };

   // Decals are carried for their frames only: they never draw or collide.
   struct DecalObjectInstance : ObjectInstance
   {
      void render(S32, TSMaterialList*) override {}
      bool buildPolyList(S32, AbstractPolyList*, U32&) override { return false; }
      void getFeatures(S32, const MatrixF&, const Point3F&, ConvexFeature*,
                       TSMaterialList*) override
      {
      }
      void support(S32, const Point3F&, F32*, Point3F*) override {}
      bool castRay(S32, const Point3F&, const Point3F&, RayInfo*) override { return false; }

      // The decal's meshes; null where the target object has no mesh.
      Vector<TSMesh*> meshList;
      MeshObjectInstance* targetObject = nullptr;
      const TSShape::Decal* decal = nullptr;
      S32 frame = 0;
   };

   struct IflMaterialInstance
   {
      const TSShape::IflMaterial* iflMaterial;
      S32 frame;
   };

   // ---- Node controls and dirty flags ------------------------------------
   enum NodeControl : U32
   {
      MaskNodeRotation = 0x01,
      MaskNodePosX = 0x02,
      MaskNodePosY = 0x04,
      MaskNodePosZ = 0x08,
      MaskNodeBlend = 0x10,
      MaskNodeHandsOff = 0x20,
      MaskNodeCallback = 0x40,
      MaskNodeAllPos = MaskNodePosX | MaskNodePosY | MaskNodePosZ,
      MaskNodeAll = 0x7F,
   };
   enum DirtyFlags : U32
   {
      TransformDirty = 0x01,
      VisDirty = 0x02,
      FrameDirty = 0x04,
      MatFrameDirty = 0x08,
      DecalDirty = 0x10,
      IflDirty = 0x20,
      ThreadDirty = 0x40,
      AllDirtyMask = 0x7F,
   };
   // Called on callback nodes with their local transform, which it may change.
   typedef void (*NodeCallback)(TSShapeInstance* instance, MatrixF& transform, S32 node,
                                void* userData);

   // ---- Life ----------------------------------------------------------
   // A lock on the shape's resource is held while the instance lives.
   TSShapeInstance(const Resource<TSShape>& shape, bool loadMaterials = true);
   // Over a shape the caller keeps alive (tests, generated shapes).
   TSShapeInstance(TSShape* shape, bool loadMaterials = true);
   virtual ~TSShapeInstance();
   TSShapeInstance(const TSShapeInstance&) = delete;
   TSShapeInstance& operator=(const TSShapeInstance&) = delete;

   // Start-up of the shape system: registers the $pref::TS:: settings.
   static void init();

   TSShape* getShape() const { return mShape; }

   // ---- Materials ---------------------------------------------------
   TSMaterialList* getMaterialList() const { return mMaterialList; }
   void setMaterialList(TSMaterialList* list);
   void cloneMaterialList();
   bool ownMaterialList() const { return mOwnMaterialList; }
   // Materials named "base.<x>" turn into "<skin>.<x>" where that file
   // exists. skinHandle is a network string table id (0: "base"); the skin
   // must be a plain name (letters, digits, '_' and '-'), anything else
   // leaves the materials unchanged.
   void reSkin(U32 skinHandle);
   // The same with the skin's text.
   void reSkinName(const char* skin);
   S32 setAlphaMaterials(bool alpha);
   void setAlphaAlways(F32 alpha)
   {
      mAlphaAlwaysValue = alpha;
      mAlphaAlways = alpha < 0.99f;
   }
   bool getAlphaAlways() const { return mAlphaAlways; }
   F32 getAlphaAlwaysValue() const { return mAlphaAlwaysValue; }

   // ---- Detail levels -------------------------------------------------
   S32 getCurrentDetail() const override { return mCurrentDetailLevel; }
   F32 getCurrentIntraDetail() const override { return mCurrentIntraDetailLevel; }
   void setCurrentDetail(S32 detail, F32 intra = 1.0f) override;
   // By the device's current world matrix and viewport.
   S32 selectCurrentDetail(bool ignoreScale = false);
   // By distance; never culls.
   S32 selectCurrentDetail(F32 distance) override;
   S32 getDetailPolyCount(S32 detail) const override;
   S32 selectCurrentDetail2(F32 pixelSize);
   S32 selectCurrentDetailEx(F32 errorTolerance);

   // ---- Drawing ---------------------------------------------------------
   // The current detail, cross-faded into the next where the shape's fades
   // say so; nothing for detail -1.
   virtual void render(const Point3F* objectScale = nullptr);
   virtual void render(S32 detail, F32 intraDetail, const Point3F* objectScale = nullptr);
   // Brackets every drawing and every bounds or collision walk that needs the
   // detail's merge vertices blended by the intra-detail.
   void beginDetailStatics(S32 detail, F32 intraDetail, const Point3F* objectScale);
   void endDetailStatics();

   // The instance drawn at its current detail into a w x h RGBA picture
   // (owned by the caller; null without a screen): an orthographic view of
   // the shape's radius from 10 radii back along camera's forward axis
   // (camera is turned into that view in place), drawn over black and over
   // white, whose difference gives each pixel's alpha. High quality draws
   // at twice the size where the screen allows and averages 2 x 2 blocks.
   GBitmap* snapshot(U32 width, U32 height, bool mip, MatrixF& camera, bool hiQuality);
   GBitmap* snapshot(S32 detail, F32 intra, U32 width, U32 height, bool mip, MatrixF& camera,
                     bool hiQuality);

   void incDebrisRefCount() { ++mDebrisRefCount; }
   void decDebrisRefCount()
   {
      if (mDebrisRefCount > 0)
         --mDebrisRefCount;
   }
   S32 getDebrisRefCount() const { return mDebrisRefCount; }

   // ---- Collision (shape space) -----------------------------------------
   bool buildPolyList(AbstractPolyList* list, S32 detail);
   bool castRay(const Point3F& start, const Point3F& end, RayInfo* info, S32 detail);
   // Against the front faces the detail draws, not the meshes' hulls (a
   // picture's ground is seldom convex): t, point, normal, material, texture
   // coordinate of the nearest along the segment.
   bool castRayRendered(const Point3F& start, const Point3F& end, RayInfo* info, S32 detail);

   // ---- Threads -----------------------------------------------------
   // Null for a shape without sequences.
   TSThread* addThread();
   void removeThread(TSThread* thread);
   U32 threadCount() const { return mThreadList.size(); }
   void setSequence(TSThread* thread, U32 seq, F32 pos);
   void transitionToSequence(TSThread* thread, U32 seq, F32 pos, F32 duration, bool continuePlay);
   void endTransition(TSThread* thread);
   void advanceTime(F32 delta, TSThread* thread);
   // Asks the caches for what advancing the threads reads
   // (platform/prefetch.h): at depth 0 the instance, 1 its list of threads,
   // 2 the threads; each depth reads only what the one before asked for.
   // Changes nothing.
   void prefetchThreads(U32 depth) const;
   void advanceAllThreads(F32 delta);
   void setPos(TSThread* thread, F32 pos);
   F32 getPos(TSThread* thread) const;
   F32 getThreadTime(TSThread* thread) const;
   F32 getThreadDuration(TSThread* thread) const;
   F32 getThreadScaledDuration(TSThread* thread) const;
   F32 getThreadTimeScale(TSThread* thread) const;
   void setTimeScale(TSThread* thread, F32 scale);
   bool isThreadInTransition(TSThread* thread) const;
   U32 getSequence(TSThread* thread) const;

   // Trigger n (1 and up); with clear, the bit is cleared after the test.
   bool testTriggerState(U32 n, bool clear = true);
   void applyTriggerBits(U32 bits, bool on);
   U32 getTriggerStateMask() const { return mTriggerStates; }

   void setNodeControl(S32 node, U32 flags);
   U32 getNodeControl(S32 node) const;
   void setNodeCallback(NodeCallback callback, void* userData)
   {
      mNodeCallback = callback;
      mNodeCallbackData = userData;
   }

   void raiseDirtyFlags(U32 mask);
   void lowerDirtyFlags(U32 mask);
   // After flags of mask were lowered in some subshape: neither the instance
   // nor its threads take them for raised any more.
   void forgetRaisedFlags(U32 mask);
   U32 getDirtyFlags(S32 subShape) const { return mDirtyFlags[subShape]; }

   // ---- Animation -----------------------------------------------------
   void animate() { animateDetail(mCurrentDetailLevel); }
   void animateDetail(S32 detail);
   void updateSubshapeTransforms(bool force);
   void updateAllSubshapes(bool force);
   void computeGroundTransform();
   const MatrixF& getGroundTransform() const { return mGroundTransform; }
   // mat = ground(to) x ground(from)^-1 x mat (the instance's ground
   // transform for null).
   void accumulateGroundMotion(TSThread* thread, F32 from, F32 to, MatrixF* mat = nullptr);
   void getThreadGroundMotion(TSThread* thread, F32 from, F32 to, MatrixF& out);
   bool poseChanged() const { return mPoseChanged; }
   void clearPoseChanged() { mPoseChanged = false; }

   // ---- Settings ------------------------------------------------------
   static F32 smDetailAdjust;         // $pref::TS::detailAdjust
   static S32 smNumSkipRenderDetails; // $pref::TS::skipRenderDLs
   static F32 smScreenError;          // $pref::TS::screenError

   // ---- Per-instance state (public as the game objects read it) ----------
   Vector<MeshObjectInstance> mMeshObjects;
   Vector<DecalObjectInstance> mDecalObjects;
   Vector<IflMaterialInstance> mIflMaterialInstances;
   Vector<MatrixF> mNodeTransforms;

private:
   friend class TSThread;

   void buildInstanceData(bool loadMaterials);
   void initMeshObjects();
   void initDecalObjects();
   bool meshObjectsAt(S32 detail, S32& first, S32& count, S32& objectDetail) const;
   // The nearest hit of the detail's mesh objects, each cast in its node's space.
   bool castRayThrough(const Point3F& a, const Point3F& b, RayInfo* info, S32 detail,
                       bool (MeshObjectInstance::*cast)(S32, const Point3F&, const Point3F&,
                                                        RayInfo*));
   void clampToSkipCutoff();
   F32 pixelSizeAt(F32 distance) const;
   bool usesErrorMetric() const;
   F32 errorToleranceAt(F32 distance) const;

   // Animation (tsAnimate.cpp).
   struct NodeControlSet
   {
      U32 bit;
      TSIntegerSet TSShapeInstance::*set;
   };
   // The seven node-control sets with their bits.
   static const NodeControlSet (&nodeControlSets())[7];
   void sortThreads();
   void setScaleAnimated(const TSShape::Sequence& seq);
   void updateScaleAnimated();
   void refreshTransitionReference();
   void rebuildTransitionNodes();
   void animateSubShape(S32 subShape);
   void animateNodes(S32 subShape);
   void composeLocalTransforms(S32 start, S32 end);
   void clearToDefaults(S32 start, S32 end, TSIntegerSet& rotations, TSIntegerSet& translations,
                        TSIntegerSet& scales, const TSIntegerSet& posMask);
   void applyThreadRotations(const TSThread* thread, S32 start, S32 end, TSIntegerSet& done);
   void applyThreadTranslations(const TSThread* thread, S32 start, S32 end, TSIntegerSet& done,
                                const TSIntegerSet& posMask);
   void applyThreadScales(const TSThread* thread, S32 start, S32 end, TSIntegerSet& done);
   void handleTransitionNodes(S32 start, S32 end);
   void handleBlendSequence(const TSThread* thread, S32 start, S32 end);
   template <class Set>
   void animateObjectStates(S32 subShape, const TSIntegerSet TSShape::Sequence::*matters, Set set);
   void animateVisibility(S32 subShape);
   void animateFrames(S32 subShape);
   void animateMatFrames(S32 subShape);
   void animateDecals(S32 subShape);
   void animateIfls();

   Resource<TSShape> mShapeResource;
   TSShape* mShape = nullptr;
   TSMaterialList* mMaterialList = nullptr;
   bool mOwnMaterialList = false;
   bool mAlphaAlways = false;
   F32 mAlphaAlwaysValue = 1.0f;
   F32 mFadeAlpha = -1.0f; // the alpha of a cross-fade being drawn; -1: none
   S32 mDebrisRefCount = 0;
   S32 mCurrentDetailLevel = 0;
   F32 mCurrentIntraDetailLevel = 1.0f;

   Vector<TSThread*> mThreadList;        // owns the threads
   Vector<TSThread*> mTransitionThreads; // those in transition
   Vector<U32> mDirtyFlags;              // per subshape
   // Bits known to be raised in every entry of mDirtyFlags (a subset of
   // their AND): a raise of bits all already up leaves the per-subshape
   // flags untouched. Every write that lowers a flag lowers it here and in
   // the threads' own record of it (forgetRaisedFlags).
   U32 mDirtyOnAll = 0;
   TSIntegerSet mTransitionRotationNodes, mTransitionTranslationNodes, mTransitionScaleNodes;
   TSIntegerSet mMaskRotationNodes, mMaskPosXNodes, mMaskPosYNodes, mMaskPosZNodes;
   TSIntegerSet mDisableBlendNodes, mHandsOffNodes, mCallbackNodes;
   U32 mTriggerStates = 0;
   NodeCallback mNodeCallback = nullptr;
   void* mNodeCallbackData = nullptr;
   // The pose transitions fade from, captured when they begin or change.
   Vector<Quat16> mNodeReferenceRotations;
   Vector<Point3F> mNodeReferenceTranslations;
   Vector<F32> mNodeReferenceUniformScales;
   Vector<Point3F> mNodeReferenceScaleFactors;
   Vector<Quat16> mNodeReferenceArbitraryScaleRots;
   MatrixF mGroundTransform;
   TSThread* mGroundThread = nullptr;
   bool mScaleCurrentlyAnimated = false;
   bool mPoseChanged = false;
};
