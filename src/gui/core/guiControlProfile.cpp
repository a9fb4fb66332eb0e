/*
 * Keeps the look that GUI controls share, and holds the font and bitmap texture it needs only
 * while the profile is in use. A profile assigned to a control's field arrives through the console
 * type, which hands it to a GuiProfileRef; that reference takes a use and gives it back when it is
 * reassigned or destroyed. The first use loads the font and texture and the last one releases
 * them, so every addUse needs one matching dropUse. New profiles start as a copy of
 * "GuiDefaultProfile", which therefore has to exist before those that should inherit from it.
 * Separately, the bitmap can be cut into rectangles, which are kept for later calls.
 */
#include "gui/core/guiControlProfile.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/texture/gfxTextureProfile.h"
#include "math/mathTypes.h"

#include <memory>

// addUse loads profile bitmaps with this texture profile. Its flags differ from those of the
// cursor profile below only by Unnamed64.
GFXTextureProfile GFXDefaultGUIProfile("GFXDefaultGUIProfile", 0,
                                       GFXTextureProfile::KeepSize | GFXTextureProfile::Static |
                                          GFXTextureProfile::Unnamed64,
                                       0);
GFXTextureProfile GFXGuiCursorProfile("GFXGuiCursorProfile", 0,
                                      GFXTextureProfile::KeepSize | GFXTextureProfile::Static, 0);
GFXTextureProfile GFXGuiScalableProfile("GFXGuiScalableProfile", 0,
                                        GFXTextureProfile::NoMipmap | GFXTextureProfile::Static,
                                        0);

IMPLEMENT_CONOBJECT(GuiControlProfile);

namespace
{
const EnumTable::Enums kJustifyEnums[] = {
   {GuiControlProfile::LeftJustify, "left"},
   {GuiControlProfile::CenterJustify, "center"},
   {GuiControlProfile::RightJustify, "right"},
};
const EnumTable kJustifyTable = {3, kJustifyEnums};

// The number, not the word, is stored in the profile and passed to GFont::create, so renumbering a
// row changes which character set is requested.
const EnumTable::Enums kCharsetEnums[] = {
   {0, "ANSI"},      {1, "SYMBOL"},       {2, "SHIFTJIS"}, {3, "HANGEUL"}, {4, "HANGUL"},
   {5, "GB2312"},    {6, "CHINESEBIG5"},  {7, "OEM"},      {8, "JOHAB"},   {9, "HEBREW"},
   {10, "ARABIC"},   {11, "GREEK"},       {12, "TURKISH"}, {13, "VIETNAMESE"}, {14, "THAI"},
   {15, "EASTEUROPE"}, {16, "RUSSIAN"},   {17, "MAC"},     {18, "BALTIC"},
};
const EnumTable kCharsetTable = {19, kCharsetEnums};

// Keeps null strings out of the "%s" formats and the font call, since formatting a null string is
// undefined.
const char* textOf(StringTableEntry text)
{
   return text ? text : "";
}
} // namespace

// --- the console type TypeGuiProfile ---------------------------------------------------------

GuiProfileRef::~GuiProfileRef()
{
   dropHeldUse();
}

void GuiProfileRef::dropHeldUse()
{
   // The pointer is null once the profile has been deleted, and then there is no count left to
   // lower. Clearing the flag makes a second call do nothing.
   if (mHoldsUse && mProfile)
      mProfile->dropUse();
   mHoldsUse = false;
}

GuiProfileRef& GuiProfileRef::operator=(GuiControlProfile* profile)
{
   // Without this early return, reassigning the only user's own profile would drop the count to 0
   // and release the font and texture just to load them again.
   if (profile == mProfile.getObject())
      return *this;
   // Has to be worked out before dropHeldUse clears the flag. Plain assignment only carries on a
   // use that was already held: a reference without one points to the new profile but does not
   // load it.
   const bool holdsUse = mHoldsUse && mProfile && profile; // a deleted profile took its use along
   dropHeldUse();
   mProfile = profile;
   if (holdsUse)
      profile->addUse();
   mHoldsUse = holdsUse;
   return *this;
}

// Assigning a different profile from a field starts a use even if the reference held none before,
// which is the difference from operator=. Null only gives the old use back.
void GuiProfileRef::assignFromField(GuiControlProfile* profile)
{
   if (profile == mProfile.getObject())
      return;
   dropHeldUse();
   mProfile = profile;
   if (profile)
      profile->addUse();
   mHoldsUse = profile != nullptr;
}

// A text naming no profile takes "GuiDefaultProfile" (when there is one).
ConsoleType(TypeGuiProfile, sizeof(GuiProfileRef), "GuiProfile");
ConsoleSetType(TypeGuiProfile)
{
   GuiControlProfile* profile = nullptr;
   // The argument is read only when there is exactly one; any other count goes on to the default
   // profile.
   if (argc == 1)
      Sim::findObject(argv[0], profile);
   if (!profile)
      Sim::findObject("GuiDefaultProfile", profile);
   // The profile may still be null here, when the default is missing too; the reference then ends
   // up empty.
   static_cast<GuiProfileRef*>(dptr)->assignFromField(profile);
}
ConsoleGetType(TypeGuiProfile)
{
   const GuiControlProfile* stored = *static_cast<GuiProfileRef*>(dptr);
   char* text = Con::getReturnBuffer(256);
   // No profile and a profile without a name both read as an empty text. Names longer than 255
   // characters are cut.
   std::snprintf(text, 256, "%s", stored ? textOf(stored->getName()) : "");
   return text;
}

// --- construction and registration -------------------------------------------------------

GuiControlProfile::GuiControlProfile()
{
   // When no default exists yet, as for the first default profile itself, the members keep their
   // initial values. This is a one-time copy, so later changes to the default do not reach
   // profiles already built.
   GuiControlProfile* defaults = nullptr;
   if (Sim::findObject("GuiDefaultProfile", defaults))
      copyFrom(*defaults);
}

// Everything a new profile inherits from the default profile; the bitmap by
// name only, and never mouseOverSelected.
void GuiControlProfile::copyFrom(const GuiControlProfile& other)
{
   // A field added to the class is inherited only if it is also listed here. The use count, font,
   // texture and rectangles are left out, so the new profile starts unused and loads its own.
   mTabable = other.mTabable;
   mCanKeyFocus = other.mCanKeyFocus;
   mOpaque = other.mOpaque;
   mFillColor = other.mFillColor;
   mFillColorHL = other.mFillColorHL;
   mFillColorNA = other.mFillColorNA;
   mBorder = other.mBorder;
   mBorderThickness = other.mBorderThickness;
   mBorderColor = other.mBorderColor;
   mBorderColorHL = other.mBorderColorHL;
   mBorderColorNA = other.mBorderColorNA;
   mBevelColorHL = other.mBevelColorHL;
   mBevelColorLL = other.mBevelColorLL;
   mFontType = other.mFontType;
   mFontSize = other.mFontSize;
   mFontCharset = other.mFontCharset;
   for (U32 i = 0; i < NumFontColors; ++i)
      mFontColors[i] = other.mFontColors[i];
   mBitmapName = other.mBitmapName;
   mTextOffset = other.mTextOffset;
   mSoundButtonDown = other.mSoundButtonDown;
   mSoundButtonOver = other.mSoundButtonOver;
   mModal = other.mModal;
   mAlignment = other.mAlignment;
   mAutoSizeWidth = other.mAutoSizeWidth;
   mAutoSizeHeight = other.mAutoSizeHeight;
   mReturnTab = other.mReturnTab;
   mNumbersOnly = other.mNumbersOnly;
   mCursorColor = other.mCursorColor;
}

void GuiControlProfile::registerFields()
{
   Parent::registerFields();
   addField("tab", TypeBool, Offset(mTabable, GuiControlProfile));
   addField("canKeyFocus", TypeBool, Offset(mCanKeyFocus, GuiControlProfile));
   addField("mouseOverSelected", TypeBool, Offset(mMouseOverSelected, GuiControlProfile));
   addField("modal", TypeBool, Offset(mModal, GuiControlProfile));
   addField("opaque", TypeBool, Offset(mOpaque, GuiControlProfile));
   addField("fillColor", TypeColorI, Offset(mFillColor, GuiControlProfile));
   addField("fillColorHL", TypeColorI, Offset(mFillColorHL, GuiControlProfile));
   addField("fillColorNA", TypeColorI, Offset(mFillColorNA, GuiControlProfile));
   addField("border", TypeS32, Offset(mBorder, GuiControlProfile));
   addField("borderThickness", TypeS32, Offset(mBorderThickness, GuiControlProfile));
   addField("borderColor", TypeColorI, Offset(mBorderColor, GuiControlProfile));
   addField("borderColorHL", TypeColorI, Offset(mBorderColorHL, GuiControlProfile));
   addField("borderColorNA", TypeColorI, Offset(mBorderColorNA, GuiControlProfile));
   addField("bevelColorHL", TypeColorI, Offset(mBevelColorHL, GuiControlProfile));
   addField("bevelColorLL", TypeColorI, Offset(mBevelColorLL, GuiControlProfile));
   // Font type, size, character set and bitmap name are read by addUse at the first use. A change
   // made while the profile is in use shows only after the count has gone back to 0 and risen
   // again.
   addField("fontType", TypeString, Offset(mFontType, GuiControlProfile));
   addField("fontSize", TypeS32, Offset(mFontSize, GuiControlProfile));
   addField("fontCharset", TypeEnum, Offset(mFontCharset, GuiControlProfile), 1,
            &kCharsetTable);
   // The array and the six names after it share storage: fontColors[3] and fontColorSEL are the
   // same colour, and whichever is set last wins. Reordering the array means changing the indices
   // below.
   addField("fontColors", TypeColorI, Offset(mFontColors, GuiControlProfile), NumFontColors);
   addField("fontColor", TypeColorI, Offset(mFontColors[0], GuiControlProfile));
   addField("fontColorHL", TypeColorI, Offset(mFontColors[1], GuiControlProfile));
   addField("fontColorNA", TypeColorI, Offset(mFontColors[2], GuiControlProfile));
   addField("fontColorSEL", TypeColorI, Offset(mFontColors[3], GuiControlProfile));
   addField("fontColorLink", TypeColorI, Offset(mFontColors[4], GuiControlProfile));
   addField("fontColorLinkHL", TypeColorI, Offset(mFontColors[5], GuiControlProfile));
   addField("justify", TypeEnum, Offset(mAlignment, GuiControlProfile), 1, &kJustifyTable);
   addField("textOffset", TypePoint2I, Offset(mTextOffset, GuiControlProfile));
   addField("autoSizeWidth", TypeBool, Offset(mAutoSizeWidth, GuiControlProfile));
   addField("autoSizeHeight", TypeBool, Offset(mAutoSizeHeight, GuiControlProfile));
   addField("returnTab", TypeBool, Offset(mReturnTab, GuiControlProfile));
   addField("numbersOnly", TypeBool, Offset(mNumbersOnly, GuiControlProfile));
   addField("cursorColor", TypeColorI, Offset(mCursorColor, GuiControlProfile));
   addField("bitmap", TypeFilename, Offset(mBitmapName, GuiControlProfile));
   addField("soundButtonDown", TypeAudioProfilePtr, Offset(mSoundButtonDown, GuiControlProfile));
   addField("soundButtonOver", TypeAudioProfilePtr, Offset(mSoundButtonOver, GuiControlProfile));
}

// If the group is missing or is not a SimGroup, the cast gives null and the object stays where it
// was.
void Gui::fileInDataGroup(SimObject* object)
{
   if (SimGroup* group = dynamic_cast<SimGroup*>(Sim::getStandardObject("GuiDataGroup")))
      group->addObject(object);
}

bool GuiControlProfile::onAdd()
{
   // The profile is filed in the group only after the parent class has accepted it.
   if (!Parent::onAdd())
      return false;
   Gui::fileInDataGroup(this);
   return true;
}

// --- uses --------------------------------------------------------------------------------

void GuiControlProfile::addUse()
{
   // The old count is tested: going from 0 to 1 loads, going from 1 to 2 returns at once.
   if (mUseCount++ > 0)
      return;
   const char* cacheDirectory = Con::getVariable("$GUI::fontCacheDirectory");
   mFont = GFont::create(textOf(mFontType), U32(mFontSize), cacheDirectory, U32(mFontCharset));
   // A failed load is only logged and the use still counts, so loading is not tried again until
   // all uses are dropped and a new one begins.
   if (!mFont)
      Con::errorf("Failed to load/create profile font (%s/%d)", textOf(mFontType), mFontSize);
   if (!mTextureHandle.setFromFile(mBitmapName, &GFXDefaultGUIProfile))
      Con::warnf("Failed to load profile bitmap (%s)", textOf(mBitmapName));
}

void GuiControlProfile::dropUse()
{
   // The zero test comes first so that an unmatched drop does not take the count below zero. From
   // 2 to 1 nothing is released; from 1 to 0 the font and texture go.
   if (mUseCount == 0 || --mUseCount > 0)
      return;
   mFont.unlock();
   mTextureHandle = nullptr;
}

// --- the bitmap array --------------------------------------------------------------------

// The image is a grid of bands separated by rows and columns of the colour
// of its pixel (0, 0). A band starts at a row whose left-most pixel is not
// that colour; within it each run of other colours along the band's first
// row starts a rectangle, whose height is measured down the run's left
// column. Rectangles are numbered in reading order.
//
// The GUI's texture profile keeps no copy of the image, so the pixels are
// read from the bitmap file when the texture holds none.
S32 GuiControlProfile::splitBitmapArray()
{
   // Rectangles found once are reused, and dropUse does not clear them. An empty result is not
   // remembered, so a failed call reads the image again next time.
   if (!mBitmapArrayRects.empty())
      return S32(mBitmapArrayRects.size());
   // Owns a bitmap read from the file and frees it on return. The raw pointer below only borrows,
   // from this or from the texture, so it must not be deleted.
   std::unique_ptr<GBitmap> loaded;
   const GBitmap* bitmap = mTextureHandle ? mTextureHandle.getBitmap() : nullptr;
   if (!bitmap && mBitmapName && *mBitmapName)
   {
      loaded.reset(GBitmap::loadFromBaseName(mBitmapName));
      bitmap = loaded.get();
   }
   ColorI separator;
   if (!bitmap || !bitmap->getColor(0, 0, separator))
   {
      Con::errorf("Failed to create bitmap array from %s for profile %s - couldn't ascertain "
                  "seperator color!",
                  textOf(mBitmapName), textOf(getName()));
      return 0;
   }
   const U32 width = bitmap->getWidth(), height = bitmap->getHeight();
   auto isSeparator = [&](U32 x, U32 y) {
      ColorI color;
      // A pixel that cannot be read counts as not being the separator.
      return bitmap->getColor(x, y, color) && color == separator;
   };
   // Take an image 7 wide and 5 high with separators in rows 0 and 4 and in column 3. Row 0 is
   // skipped and the band starts at y = 1. The runs at x = 0 to 2 and 4 to 6 give (0, 1, 3, 3) and
   // (4, 1, 3, 3), then y moves to 4, is skipped, and the result is 2.
   for (U32 y = 0; y < height;)
   {
      if (isSeparator(0, y))
      {
         ++y;
         continue;
      }
      for (U32 x = 0; x < width;)
      {
         if (isSeparator(x, y))
         {
            ++x;
            continue;
         }
         const U32 startX = x;
         while (x < width && !isSeparator(x, y))
            ++x;
         U32 endY = y;
         // Measured for each run separately, so rectangles of one band may differ in height. The
         // bounds test ends a run that reaches the bottom edge without a separator.
         while (endY < height && !isSeparator(startX, endY))
            ++endY;
         mBitmapArrayRects.push_back(RectI(S32(startX), S32(y), S32(x - startX), S32(endY - y)));
      }
      // Column 0 alone decides where the band ends, which is the height of its first rectangle.
      // Skipping the whole band keeps its lower rows from being taken as new bands.
      while (y < height && !isSeparator(0, y))
         ++y;
   }
   return S32(mBitmapArrayRects.size());
}
