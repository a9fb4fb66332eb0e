// Dynamic-range lighting (DRL) of a 3D view: the view draws its world into
// an off-screen target (level 0); the chain reduces it by 4 x 4 per level
// down to one texel that follows the scene's average brightness over time,
// blurs a bright-pass of level 2 into a bloom texture, and a last
// full-screen pass combines the scene, the bloom and the average brightness
// through a tone-map or gray-map lookup.
//
// Every GuiTSCtrl owns one lxDRLSystem and brackets its world's drawing with
// beginFrame and endFrame. The sun publishes the switches and parameters
// (params); $pref::LightManager::lxUseDynamicRangeLighting and the GUI
// editor switch it off. The chain is built on the first frame through the
// gate and rebuilt when the back buffer's size or the high-range mode
// changes; a missing or uncompiled shader leaves the view drawing straight
// to the screen.
//
// The same room holds the lighting kit's render-target format choice,
// made once when the canvas is created (selectFormats), and lxGuiTexTestCtrl
// (a control showing the chain's level 1). Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/vector.h"
#include "gfx/gfxEnums.h"
#include "gfx/materials/shaderData.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"
#include "lighting/lxDRLParams.h"
#include "math/mPoint.h"

class lxDRLSurfaceChain
{
public:
   // The chain's shaders by role, found by these names.
   enum ShaderRole : U32
   {
      DownSample4x4,
      DownSample4x4Final,
      DownSample4x4BloomClamp,
      BloomBlur,
      DRLFull,
      DRLOnlyBloomTone,
      ShaderCount
   };
   static const char* const ShaderNames[ShaderCount];
   static constexpr const char* ToneMapName = "common/lighting/lxToneMap";
   static constexpr const char* GrayMapName = "common/lighting/lxGrayMap";
   static constexpr const char* ViewMapName = "common/lighting/lxDRLViewMap";

   virtual ~lxDRLSurfaceChain();

   // Outside the DRL gate: releases everything. Otherwise keeps the
   // viewport, drops a chain built for another back-buffer size or range
   // mode and builds one when there is none.
   void build(const Point2I& offset, const Point2I& extent);
   void release();

   // Level 0 is the back buffer's size; each next level a quarter in both
   // directions (at least 1) until a level of one texel.
   static void computeLevelSizes(const Point2I& backBuffer, Vector<Point2I>& out);

   U32 getLevelCount() const { return mLevels.size(); }
   GFXTextureObject* getLevel(U32 index) const
   {
      return index < mLevels.size() ? mLevels[index].get() : nullptr;
   }
   const Vector<Point2I>& getLevelSizes() const { return mLevelSizes; }
   GFXTextureObject* getBloom(U32 index) const { return index ? mBloomB.get() : mBloomA.get(); }
   bool isHighRange() const { return mHighRange; }

protected:
   // The back buffer's size now.
   static Point2I backBufferSize();
   // Finds the shaders, makes the levels, the bloom targets and loads the
   // lookup pictures; false when any is missing.
   bool makeChain(const Point2I& size, bool highRange);

   Point2I mOffset{0, 0};
   Point2I mExtent{0, 0};
   SimObjectPtr<ShaderData> mShaders[ShaderCount];
   Vector<Point2I> mLevelSizes;
   Vector<GFXTexHandle> mLevels;
   GFXTexHandle mBloomA;
   GFXTexHandle mBloomB;
   GFXTexHandle mToneMap;
   GFXTexHandle mGrayMap;
   GFXTexHandle mViewMap;
   Point2I mBuiltSize{0, 0};
   bool mHighRange = false;
   bool mFailed = false;
   Point2I mFailedSize{0, 0};
   bool mFailedHighRange = false;
};

class lxDRLSystem : public lxDRLSurfaceChain
{
public:
   ~lxDRLSystem() override;

   // Builds; when the gate is open and a chain exists, clears level 0 and
   // makes it the render target, so the view draws its world into it.
   void beginFrame(const Point2I& offset, const Point2I& extent);
   // When the frame was redirected: the normal target back, the chain and
   // the composite onto the screen.
   void endFrame();
   bool isActive() const { return mActive; }

   // The shaders the last endFrame drew with, in order (for tests and the
   // console's inspection).
   const Vector<U32>& getLastFramePasses() const { return mLastPasses; }

   // The gates, re-evaluated on every use.
   static bool gateOpen();
   static bool toneAdaptation();
   static bool highRange();
   static bool toneMapping();
   static bool bloom();

   static lxDRLParams& params();

   // The lighting kit's render-target formats, chosen once when the canvas
   // is created: each the first of its candidates the device accepts.
   struct Formats
   {
      GFXFormat shadowTarget = GFXFormatR8G8B8A8;
      GFXFormat shadowColor = GFXFormatR8G8B8A8;
      GFXFormat shadowDepth = GFXFormatD24X8;
      GFXFormat drlTarget = GFXFormatR8G8B8A8;
      GFXFormat drlHighRangeTarget = GFXFormatR8G8B8A8;
      // Neither R16F nor G16R16F.
      bool shadowTargetNotFloat = true;
   };
   static void selectFormats();
   static const Formats& getFormats();

   // Level 1 of the most recently built chain (lxGuiTexTestCtrl shows it).
   static GFXTextureObject* getPublishedLevel();

private:
   friend class lxDRLSurfaceChain;
   void processChain();
   void composite();
   void useShader(U32 role);
   static void drawQuad();

   bool mActive = false;
   Vector<U32> mLastPasses;
};

// Shows the level-1 texture of the most recent DRL chain stretched over its
// rectangle, then its children.
class lxGuiTexTestCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(lxGuiTexTestCtrl);
   static void registerFields();
   void onRender(Point2I offset, const RectI& updateRect) override;

   S32 mTextureLevel = 0; // kept for scripts; the drawing shows level 1
};
