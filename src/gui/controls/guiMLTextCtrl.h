// GuiMLTextCtrl: a multi-line text in the markup of guiMLTextMarkup.h. The
// control keeps the raw markup as UTF-16 code units, lays it out (reflow)
// into lines of positioned runs whenever it is dirty, at most once a frame,
// sets its own height to the laid-out text and tells scripts ("onResize").
//
// The layout flows text around placed bitmaps (obstacles) between the left
// and right margins, wraps at spaces, clips with an ellipsis, honours tab
// stops and justification, and keeps line tags that scripts scroll to. All
// records of one layout live in mLayoutArena and are freed together when
// the next layout starts; fonts and bitmaps loaded by tags are cached in
// mResourceArena until the control sleeps. Positions are in pixels from the
// control's top-left corner; text indices count UTF-16 code units.
//
// Files: guiMLTextCtrl.cpp (text and its editing, resources, life,
// scrolling, script interface), guiMLTextCtrlLayout.cpp (tags and layout),
// guiMLTextCtrlInput.cpp (hit tests, the cursor, mouse and keys) and
// guiMLTextCtrlRender.cpp (drawing). GuiMLTextEditCtrl makes the text
// editable. Main thread only.
#pragma once

#include "core/chunkedAllocator.h"
#include "core/resManager.h"
#include "core/utf16Buffer.h"
#include "gfx/texture/gfxTextureHandle.h"
#include "gui/core/guiControl.h"

#include <string>

class AudioProfile;
class GFont;
class GFXTextureProfile;

// The texture profile of bitmaps placed by markup.
extern GFXTextureProfile GFXMLTextureProfile;

class GuiMLTextCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   static constexpr S32 ArenaBlockSize = 16376;
   static constexpr U32 MaxBitmapNameLength = 1024;

   // --- records -----------------------------------------------------------------------
   struct MLFont
   {
      char* faceName; // own heap copy
      U32 faceNameLen;
      U32 size;
      Resource<GFont> fontRes;
      MLFont* next;
   };
   struct MLBitmap
   {
      char bitmapName[MaxBitmapNameLength];
      U32 bitmapNameLen;
      GFXTexHandle bitmapObject;
      MLBitmap* next;
   };
   struct MLLink
   {
      bool mouseDown;
      U32 textStart; // of the link's target in the text
      U32 len;
      bool isGameLink; // the target begins with "gamelink": drawn without an underline
   };
   struct MLStyle
   {
      ColorI color, shadowColor, linkColor, linkColorHL;
      Point2I shadowOffset; // (0, 0): no shadow
      MLFont* font;
      bool used; // a run refers to it: copied before it changes
      MLStyle* next; // below it on the style stack
   };
   struct MLRun
   {
      U32 textStart, len;
      S32 x, y, width;
      S32 baseline, descent;
      MLStyle* style;
      bool clipped; // cut, and followed by "..."
      MLLink* link;
      MLRun* next;
   };
   struct MLLine
   {
      S32 y, height;
      S32 divStyle;
      U32 textStart, len;
      MLRun* run;
      MLLine* next;
   };
   // A rectangle that text flows around.
   struct MLObstacle
   {
      S32 x, y, width, height;
      MLObstacle* next;
   };
   // A placed bitmap, also an obstacle.
   struct MLBitmapRef : MLObstacle
   {
      MLBitmap* bitmap;
      MLBitmapRef* nextPlacement;
   };
   struct MLLineTag
   {
      U32 id;
      S32 y;
      MLLineTag* next;
   };
   enum Justification
   {
      LeftJustify = 0,
      RightJustify = 1,
      CenterJustify = 2,
   };

   GuiMLTextCtrl();
   ~GuiMLTextCtrl() override;
   DECLARE_CONOBJECT(GuiMLTextCtrl);
   static void registerFields();

   // --- SimObject and GuiControl ----------------------------------------------------------
   bool onAdd() override;
   void afterFieldEdit() override;
   void onParentResized(const Point2I& oldParentExtent, const Point2I& newParentExtent) override;
   void onRender(Point2I offset, const RectI& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   // Presses, drags and releases select text and click links; Ctrl+C copies
   // (guiMLTextCtrlInput.cpp).
   void onMouseDown(const GuiEventInfo& event) override;
   void onMouseDragged(const GuiEventInfo& event) override;
   void onMouseUp(const GuiEventInfo& event) override;
   bool onKeyDown(const GuiEventInfo& event) override;

   // --- hit tests (control coordinates; lay the text out first when dirty) ----------------
   // The run under the point, or null.
   const MLRun* findHitRun(const Point2I& point);
   // The text index the point falls on (the text length - 1 below the text).
   S32 getTextIndexAt(const Point2I& point);
   // Copies units [start, end) to the clipboard as UTF-8.
   void copyToClipboard(U32 start, U32 end);
   bool isSelectionActive() const { return mSelectionActive; }
   U32 getSelectionStart() const { return mSelectionStart; }
   U32 getSelectionEnd() const { return mSelectionEnd; }
   U32 getCursorPosition() const { return mCursorPosition; }

   // --- the cursor (control coordinates; on the current layout) ----------------------------
   // The laid-out line holding a text index: the first whose end is at or
   // after it, else the last; null without lines.
   const MLLine* findLineOfIndex(U32 index) const;
   // The cursor's top and bottom points and its colour: the line's height
   // at the cursor's x (the profile font's height at 0, 0 without lines),
   // in the colour of the run it stands in (the profile's cursorColor
   // outside runs).
   void getCursorPositionAndColor(Point2I& top, Point2I& bottom, ColorI& color) const;

   // Lays the text out now (also a hook for subclasses).
   virtual void reflow();

   // --- the text --------------------------------------------------------------------------
   // Replaces the text with the first count bytes of UTF-8 text (at most
   // maxChars when that is set).
   void setText(const char* text, U32 count);
   // Appends the first count bytes; reformat resets the cursor and selection.
   void addText(const char* text, U32 count, bool reformat);
   // The text as UTF-8 in a script return buffer.
   const char* getText();
   // Writes the text as UTF-8 into the buffer; the smaller of size and the length.
   U32 copyText(char* buffer, U32 size);
   // True when the index had to be clamped to 0 .. length.
   bool setCursorPosition(S32 index);
   U32 getTextLength() const { return mTextBuffer.length(); }
   // Inserts the UTF-8 text before index (clamped to the length). With
   // maxChars set the text never grows past maxChars - 1 characters: what
   // does not fit is cut, and when nothing fits the denied sound plays. A
   // cursor at or after index moves on by what was inserted.
   void insertChars(const char* text, U32 index);
   // Removes [start, end); the cursor inside or at the end of the range
   // goes to start, a cursor after it moves back with the text.
   void deleteChars(U32 start, U32 end);
   // Removes the selected characters, when there are any, and puts the
   // cursor where they began.
   void deleteSelection();
   const UTF16Buffer& getTextBuffer() const { return mTextBuffer; }

   // --- scrolling a parent scroll control ---------------------------------------------------
   void scrollToTag(U32 id);
   void scrollToTop();
   void scrollToBottom();

   // --- the layout (valid until the next reflow) --------------------------------------------
   const MLLine* getLines() const { return mLineList; }
   const MLBitmapRef* getPlacedBitmaps() const { return mBitmapRefList; }
   const MLLineTag* getLineTags() const { return mTagList; }
   bool isDirty() const { return mDirty; }

   F32 mAlpha = 1.0f;
   bool mDirty = true;
   bool mPreserveScrollPosition = false;

protected:
   // --- resources and layout records (guiMLTextCtrl.cpp) -----------------------------------
   void freeResources();
   void freeLayout();
   MLFont* allocFont(const char* face, U32 faceLength, U32 size);
   MLBitmap* allocBitmap(const char* name, U32 length);
   void allocLineTag(U32 id);
   template <typename T>
   T* layoutNew()
   {
      return new (mLayoutArena.alloc(sizeof(T))) T{};
   }

   // --- the layout (guiMLTextCtrlLayout.cpp) ---------------------------------------------------
   bool processTag();
   void emitTextToken(U32 textStart, U32 len);
   void processEmitAtoms();
   MLRun* fitRunsIntoSpan(MLRun* list, S32 span, bool& placedAny);
   void emitNewLine(U32 textStart);
   void emitBitmapToken(MLBitmap* bitmap, U32 textStart, bool bitmapBreak);
   MLStyle* writableStyle();
   S32 runTextWidth(GFont* font, U32 start, U32 count) const;
   // At most maxUnits of the run's text as UTF-8 into out; its byte count.
   U32 runUtf8(const MLRun& run, U32 maxUnits, std::string& out) const;
   // --- drawing (guiMLTextCtrlRender.cpp) -------------------------------------------------------
   void drawRun(const MLLine& line, const MLRun& run, const Point2I& offset);
   void drawRunPart(const MLLine& line, const MLRun& run, const Point2I& offset, U32 start,
                    U32 end, bool selected);

   // Remembers the parent scroll control's state / scrolls it after a layout.
   void rememberScroll(bool& barWasInUse, bool& wasAtBottom);
   void adjustScrollAfterLayout(bool barWasInUse, bool wasAtBottom);
   void scrollCursorIntoView();
   // Lays the text out when it is dirty; false when the layout's "onResize"
   // script deleted the control.
   bool layOutIfDirty();

   bool mIsEditCtrl = false;
   // Tab stops of the current layout and the next one to use on the line.
   S32* mTabStops = nullptr;
   U32 mTabStopCount = 0;
   U32 mCurTabStop = 0;

   ChunkedAllocator mLayoutArena{ArenaBlockSize};
   ChunkedAllocator mResourceArena{ArenaBlockSize};
   MLLine* mLineList = nullptr;
   MLBitmap* mBitmapList = nullptr;
   MLBitmapRef* mBitmapRefList = nullptr;
   MLFont* mFontList = nullptr;
   MLLineTag* mTagList = nullptr;

   // Layout state.
   MLStyle* mCurStyle = nullptr;
   S32 mCurLMargin = 0;
   S32 mCurRMargin = 0;
   S32 mCurJustify = LeftJustify;
   S32 mCurDiv = 0;
   S32 mCurY = 0;
   S32 mCurClipX = 0; // 0: no clip
   MLRun* mEmitList = nullptr; // pending runs, not yet placed
   MLRun** mEmitTail = &mEmitList;
   MLRun* mLineRuns = nullptr; // placed runs of the current line
   MLRun** mLineRunTail = &mLineRuns;
   MLObstacle mSentinel{};
   MLLine** mLineInsert = &mLineList;
   MLObstacle* mBlockList = &mSentinel;
   U32 mScanPos = 0;
   S32 mCurX = 0;
   S32 mMaxY = 0;
   MLLink* mCurLink = nullptr;
   U32 mLineStart = 0;

   MLLink* mHitLink = nullptr;
   U32 mCursorPosition = 0;
   UTF16Buffer mTextBuffer;
   S32 mMaxChars = -1;
   StringTableEntry mInitialText;
   bool mSelectionActive = false;
   U32 mSelectionStart = 0;
   U32 mSelectionEnd = 0;
   S32 mVertMoveAnchor = 0;
   bool mVertMoveAnchorValid = false;
   U32 mSelectionAnchor = 0;
   Point2I mSelectionAnchorDropped{0, 0};
   S32 mLineSpacing = 2;
   bool mAllowColorChars = false;
   AudioProfile* mDeniedSound = nullptr;
};
