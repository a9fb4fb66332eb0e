// GuiControlProfile: the shared, script-defined look and behaviour of a
// family of controls: colours, border, font, text alignment, a bitmap (often
// a strip of sub-images, the bitmap array), button sounds and the tab stop,
// keyboard focus and modality flags.
//
// Many controls point at one profile. The profile holds its font and bitmap
// only while it has uses: every awake control takes one (from onWake to
// onSleep) and every profile-typed field takes one for as long as it names
// the profile. The first use loads, the last one releases; the bitmap array's
// rectangles, once split, stay.
//
// Profiles register into the group "GuiDataGroup", which owns them. A new
// profile starts as a copy of the object named "GuiDefaultProfile" (when one
// exists); the script's own field values then override the copies.
//
// The console type TypeGuiProfile names a profile by object name; its
// storage is a GuiProfileRef (below). Main thread only.
#pragma once

#include "console/simObjects/simObject.h"
#include "core/color.h"
#include "core/vector.h"
#include "gfx/font/gFont.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "math/mRect.h"

class AudioProfile;
class GFXTextureProfile;

// The texture profiles of the GUI's images: profile bitmaps and full-screen
// bitmaps, cursor images, and images drawn scaled.
extern GFXTextureProfile GFXDefaultGUIProfile;
extern GFXTextureProfile GFXGuiCursorProfile;
extern GFXTextureProfile GFXGuiScalableProfile;

extern S32 TypeGuiProfile;

namespace Gui
{
// Files a registered profile or cursor in the group "GuiDataGroup".
void fileInDataGroup(SimObject* object);
} // namespace Gui

class GuiControlProfile;

// The storage of a profile-typed field (TypeGuiProfile). A script's write of
// the field names a profile and holds one use of it; code that stores
// another profile (a control resolving or changing its profile) moves that
// use along, and the use ends with the field. A deleted profile leaves the
// field empty, never dangling.
class GuiProfileRef
{
public:
   GuiProfileRef() = default;
   ~GuiProfileRef();
   GuiProfileRef(const GuiProfileRef&) = delete;
   GuiProfileRef& operator=(const GuiProfileRef&) = delete;

   // Stores the profile; a use the field holds moves to it.
   GuiProfileRef& operator=(GuiControlProfile* profile);
   // A script's write: stores the profile and holds a use of it (nothing
   // when it is already the stored one).
   void assignFromField(GuiControlProfile* profile);

   operator GuiControlProfile*() const { return mProfile; }
   GuiControlProfile* operator->() const { return mProfile; }
   GuiControlProfile* getObject() const { return mProfile; }

private:
   void dropHeldUse();
   SimObjectPtr<GuiControlProfile> mProfile;
   bool mHoldsUse = false;
};

class GuiControlProfile : public SimObject
{
public:
   typedef SimObject Parent;

   enum AlignmentType
   {
      LeftJustify = 0,
      RightJustify = 1,
      CenterJustify = 2,
   };
   // The colour table of in-text colour codes; entries 0-5 have names.
   static constexpr U32 NumFontColors = 10;

   GuiControlProfile();
   DECLARE_CONOBJECT(GuiControlProfile);
   static void registerFields();
   bool onAdd() override;

   // The first use loads the font and the bitmap; the last drop releases them.
   void addUse();
   void dropUse();
   S32 getUseCount() const { return mUseCount; }

   // Splits the bitmap into the rectangles of its sub-images, once; answers
   // their number (0 when the bitmap cannot be read). See the .cpp.
   S32 splitBitmapArray();

   // --- behaviour ---------------------------------------------------------------------
   bool mTabable = false;     // a control with this profile is a Tab stop
   bool mCanKeyFocus = false; // ... can take the keyboard focus
   bool mModal = false;       // hit tests stop at it; a click reaches it even inactive
   bool mOpaque = false;      // GuiControl::onRender fills it
   bool mMouseOverSelected = false;
   bool mAutoSizeWidth = false;
   bool mAutoSizeHeight = false;
   bool mReturnTab = false;
   bool mNumbersOnly = false;

   // --- look --------------------------------------------------------------------------
   ColorI mFillColor{0, 0, 0, 0};
   ColorI mFillColorHL{0, 0, 0, 0};
   ColorI mFillColorNA{0, 0, 0, 0};
   S32 mBorder = 0; // 0 none, 1-4 the styles of drawProfileBorder
   S32 mBorderThickness = 1;
   ColorI mBorderColor{0, 0, 0, 0};
   ColorI mBorderColorHL{0, 0, 0, 0};
   ColorI mBorderColorNA{0, 0, 0, 0};
   ColorI mBevelColorHL{0, 0, 0, 0};
   ColorI mBevelColorLL{0, 0, 0, 0};
   ColorI mCursorColor{0, 0, 0, 0};
   Point2I mTextOffset;
   S32 mAlignment = LeftJustify;

   // --- font --------------------------------------------------------------------------
   StringTableEntry mFontType = nullptr;
   S32 mFontSize = 0;
   S32 mFontCharset = 0; // 0 "ANSI" .. 18 "BALTIC", handed to the font loader
   ColorI mFontColors[NumFontColors] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                                        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                                        {0, 0, 0, 0}, {0, 0, 0, 0}};
   ColorI& mFontColor = mFontColors[0];
   ColorI& mFontColorHL = mFontColors[1];
   ColorI& mFontColorNA = mFontColors[2];
   ColorI& mFontColorSEL = mFontColors[3];
   ColorI& mFontColorLink = mFontColors[4];
   ColorI& mFontColorLinkHL = mFontColors[5];
   Resource<GFont> mFont; // held while used

   // --- bitmap and sounds -----------------------------------------------------------------
   StringTableEntry mBitmapName = nullptr;
   GFXTexHandle mTextureHandle; // held while used
   Vector<RectI> mBitmapArrayRects;
   AudioProfile* mSoundButtonDown = nullptr;
   AudioProfile* mSoundButtonOver = nullptr;

private:
   void copyFrom(const GuiControlProfile& other);
   S32 mUseCount = 0;
};
