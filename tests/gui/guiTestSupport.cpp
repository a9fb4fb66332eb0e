/*
 * Lets GUI tests read drawing back as text from a recording device. The environment starts the
 * console and simulation once for the program, while the fixtures build a device and canvas around
 * each test and delete the script objects afterwards, since the simulation outlives them. Input
 * helpers fill event structures and hand them to the canvas, and probe controls write what reaches
 * them into one shared log that takeLog empties. The drawing helpers walk the device log's Draw
 * records and tell textured from untextured ones by vertex format, so a test clears that log
 * before the draw it wants to examine.
 */
#include "guiTestSupport.h"

#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/gfxVertexTypes.h"
#include "gfx/texture/gfxTextureManager.h"
#include "platform/platformFont.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace
{
// Initialising this variable is what registers the environment, ahead of the test run. GoogleTest
// takes ownership of the object, so nothing here deletes it.
testing::Environment* const gEnvironment =
   testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Deletes from the back until the group is empty, which relies on deleteObject taking the object
// out of the group. A result that is not a SimGroup casts to null and the loop is skipped.
void emptyGroup(const char* name)
{
   auto* group = dynamic_cast<SimGroup*>(Sim::getStandardObject(name));
   while (group && !group->empty())
      group->last()->deleteObject();
}
} // namespace

// The string table comes up first and TearDown takes it down last, so it is there for as long as
// the console and the simulation are.
void GuiEnvironment::SetUp()
{
   StringTable::create();
   Con::init();
   Sim::init();
   GFXTextureManager::init();
}

void GuiEnvironment::TearDown()
{
   Sim::shutdown();
   Con::shutdown();
   StringTable::destroy();
}

// --- the probe ---------------------------------------------------------------------------------

IMPLEMENT_CONOBJECT(GuiProbeCtrl);

// One list shared by the probes, built on first use. Entries from different controls therefore
// stand in the order in which they arrived.
std::vector<std::string>& GuiProbeCtrl::log()
{
   static std::vector<std::string> entries;
   return entries;
}

// A control without a name logs as "?", so a probe A pressed once gives "A:down1".
void GuiProbeCtrl::note(const std::string& what) const
{
   log().push_back(std::string(getName() ? getName() : "?") + ":" + what);
}

// The click count is part of the entry: a second click in quick succession can be told from a
// first one as "down2" against "down1".
void GuiProbeCtrl::onMouseDown(const GuiEventInfo& e)
{
   mLastEvent = e;
   note("down" + std::to_string(e.mouseClickCount));
}

void GuiProbeCtrl::onMouseUp(const GuiEventInfo& e)
{
   mLastEvent = e;
   note("up");
}

void GuiProbeCtrl::onMouseMove(const GuiEventInfo& e)
{
   mLastEvent = e;
   note("move");
}

void GuiProbeCtrl::onMouseDragged(const GuiEventInfo& e)
{
   mLastEvent = e;
   note("drag");
}

// The base class runs first, so anything it causes to be logged comes before "enter". mLastEvent
// is left alone here, as it is in onMouseLeave.
void GuiProbeCtrl::onMouseEnter(const GuiEventInfo& e)
{
   Parent::onMouseEnter(e);
   note("enter");
}

void GuiProbeCtrl::onMouseLeave(const GuiEventInfo& e)
{
   Parent::onMouseLeave(e);
   note("leave");
}

void GuiProbeCtrl::onMouseEnterArea(const GuiEventInfo&)
{
   note("enterArea");
}

void GuiProbeCtrl::onMouseLeaveArea(const GuiEventInfo&)
{
   note("leaveArea");
}

void GuiProbeCtrl::onRightMouseDown(const GuiEventInfo& e)
{
   mLastEvent = e;
   note("rdown" + std::to_string(e.mouseClickCount));
}

// Unlike the press, this leaves mLastEvent unchanged, so after a right click it still holds the
// press.
void GuiProbeCtrl::onRightMouseUp(const GuiEventInfo&)
{
   note("rup");
}

void GuiProbeCtrl::onRightMouseDragged(const GuiEventInfo&)
{
   note("rdrag");
}

// The probe only notes the wheel; the base class's answer is passed on as the result.
bool GuiProbeCtrl::onMouseWheelUp(const GuiEventInfo& e)
{
   note("wheelUp");
   return Parent::onMouseWheelUp(e);
}

bool GuiProbeCtrl::onMouseWheelDown(const GuiEventInfo& e)
{
   note("wheelDown");
   return Parent::onMouseWheelDown(e);
}

// The result is mConsumeKeys, false unless a test sets it, so by default a key is logged but
// reported as not consumed.
bool GuiProbeCtrl::onKeyDown(const GuiEventInfo& e)
{
   mLastEvent = e;
   note("key" + std::to_string(e.keyCode));
   return mConsumeKeys;
}

bool GuiProbeCtrl::onKeyUp(const GuiEventInfo& e)
{
   mLastEvent = e;
   note("keyUp" + std::to_string(e.keyCode));
   return mConsumeKeys;
}

void GuiProbeCtrl::onFocusLost()
{
   Parent::onFocusLost();
   note("focusLost");
}

// Logged before the base class acts, so entries that its handling causes follow "accDown".
void GuiProbeCtrl::onAcceleratorDown(S32 index)
{
   note("accDown" + std::to_string(index));
   Parent::onAcceleratorDown(index);
}

void GuiProbeCtrl::onAcceleratorUp(S32 index)
{
   note("accUp" + std::to_string(index));
}

void GuiProbeCtrl::onPreRender()
{
   note("preRender");
}

// With mFailWake set the base class's onWake is not called at all, so the refusal leaves none of
// its work half done.
bool GuiProbeCtrl::onWake()
{
   return !mFailWake && Parent::onWake();
}

void GuiProbeCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEventInfo&)
{
   cursor = mCursor;
   showCursor = true;
}

// --- the fixture -------------------------------------------------------------------------------

void GuiTest::SetUp()
{
   // The fixture keeps a plain pointer and does not delete it; TearDown ends the device through
   // GFXDevice::destroyAll.
   mDevice = new GFXRecordingDevice;
   GFXDevice::setActive(S32(mDevice->getDeviceIndex()));
   mDevice->enumerateVideoModes();
   GFXVideoMode mode;
   mode.width = 800;
   mode.height = 600;
   {
      // The inner block ends the capture as soon as the device is initialised, so later console
      // output is not caught by it.
      ConsoleCapture quiet;
      mDevice->init(mode);
   }
   mCanvas = new GuiCanvas;
   // A failed registration returns from SetUp here, before the global Canvas is set.
   ASSERT_TRUE(mCanvas->registerObject("Canvas"));
   Canvas = mCanvas;
   // Drops whatever probes logged earlier, so a test starts from an empty log.
   takeLog();
}

void GuiTest::TearDown()
{
   // Undoes useFixedTicks, whose source would otherwise stay in force for the tests that follow.
   Platform::setTickCountSource(nullptr);
   ConsoleCapture quiet;
   if (Canvas)
      Canvas->deleteObject();
   // The simulation runs on between tests, so objects left here would carry their names, such as
   // "T", into the next one. They are deleted while the device still exists.
   emptyGroup("GuiGroup");
   emptyGroup("GuiDataGroup");
   GFXDevice::destroyAll();
   takeLog();
}

std::string GuiTest::eval(const std::string& script)
{
   return Con::evaluate(script.c_str());
}

// Swapping hands the entries over and leaves the shared log empty in one step, so two calls in a
// row give the entries and then nothing.
std::vector<std::string> GuiTest::takeLog()
{
   std::vector<std::string> taken;
   taken.swap(GuiProbeCtrl::log());
   return taken;
}

// Neither useFixedTicks nor TearDown resets this, so a test that depends on the starting value
// sets it itself.
U32 GuiTest::sTicks = 0;

void GuiTest::useFixedTicks()
{
   // The source reads sTicks at each call, so a test moves time forward just by changing the
   // variable.
   Platform::setTickCountSource([] { return sTicks; });
}

namespace
{
// Fills only what the device kinds have in common; key adds the modifier and character, and pad
// adds the device instance.
InputEvent inputEvent(U8 deviceType, U16 objType, U16 objInst, U8 action, F32 value = 0.0f)
{
   InputEvent event;
   event.deviceType = deviceType;
   event.objType = objType;
   event.objInst = objInst;
   event.action = action;
   event.fValue = value;
   return event;
}
} // namespace

// Sends a single event, a press by default, so a full keystroke takes a second call with the
// release action.
bool GuiTest::key(U16 code, U8 action, U8 modifier, U16 ascii)
{
   InputEvent event = inputEvent(KeyboardDeviceType, SI_KEY, code, action);
   event.modifier = modifier;
   event.ascii = ascii;
   return mCanvas->routeInputEvent(event);
}

bool GuiTest::mouseButton(U16 button, bool press)
{
   return mCanvas->routeInputEvent(
      inputEvent(MouseDeviceType, SI_BUTTON, button, press ? SI_MAKE : SI_BREAK, press ? 1.0f : 0.0f));
}

bool GuiTest::mouseAxis(U16 axis, F32 value)
{
   return mCanvas->routeInputEvent(inputEvent(MouseDeviceType, axis, 0, SI_MOVE, value));
}

// Both coordinates travel in one MouseMoveEvent through routeMouseMoveEvent, while mouseAxis sends
// a single axis through routeInputEvent.
void GuiTest::moveTo(S32 x, S32 y)
{
   MouseMoveEvent event;
   event.xPos = x;
   event.yPos = y;
   mCanvas->routeMouseMoveEvent(event);
}

bool GuiTest::pad(U16 objType, U16 code, U8 action, F32 value, U32 instance)
{
   InputEvent event = inputEvent(GamepadDeviceType, objType, code, action, value);
   event.deviceInst = instance;
   return mCanvas->routeInputEvent(event);
}

// The matches are copied, so the returned list keeps its entries after the device log is cleared.
std::vector<GFXRecord> GuiTest::records(std::initializer_list<GFXRecord::Kind> kinds) const
{
   std::vector<GFXRecord> found;
   for (const GFXRecord& record : mDevice->mLog)
      if (std::find(kinds.begin(), kinds.end(), record.kind) != kinds.end())
         found.push_back(record);
   return found;
}

// --- the data root -------------------------------------------------------------------------------

void GuiDataTest::SetUp()
{
   // Comes first because the mod path "art" below is relative and has to resolve inside the
   // temporary root.
   mCwd = std::make_unique<WorkingDirectory>(mRoot.path());
   ResManager::create();
   ResManager::get()->registerExtension(".png", constructBitmapPNG);
   std::filesystem::create_directories(mRoot / "art");
   for (const auto& entry :
        std::filesystem::directory_iterator(std::string(THAUM_FIXTURES) + "/gui"))
      if (entry.path().extension() == ".png")
         std::filesystem::copy_file(entry.path(), mRoot / "art" / entry.path().filename());
   // The pictures are already in the folder when it is named as a mod path, and the canvas is
   // built only after that.
   const char* mods[] = {"art"};
   ResManager::get()->setModPaths(1, mods);
   GuiTest::SetUp();
}

// Goes the opposite way to SetUp: controls are deleted while the resource manager still exists,
// and the working directory is given back before mRoot is destroyed.
void GuiDataTest::TearDown()
{
   GuiTest::TearDown();
   ResManager::destroy();
   mCwd.reset();
}

std::vector<std::string> GuiDataTest::drawnTextures() const
{
   std::vector<std::string> names;
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      if (draw.d == GFXVertexPCT::FormatCode && draw.texture)
         names.push_back(draw.textureName);
   return names;
}

std::vector<std::string> GuiDataTest::drawnImages() const
{
   std::vector<std::string> images;
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
   {
      if (draw.d != GFXVertexPCT::FormatCode || !draw.texture)
         continue;
      // The box is taken over the whole vertex list, so corner order does not matter. A draw
      // holding several quads gives one entry that spans them together.
      const auto* verts = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
      const U32 count = U32(draw.vertices.size() / sizeof(GFXVertexPCT));
      F32 left = verts[0].point.x, top = verts[0].point.y, right = left, bottom = top;
      for (U32 i = 1; i < count; ++i)
      {
         left = std::min(left, verts[i].point.x);
         right = std::max(right, verts[i].point.x);
         top = std::min(top, verts[i].point.y);
         bottom = std::max(bottom, verts[i].point.y);
      }
      // The source's top-left texel, from the first corner's coordinates.
      const auto* texture = static_cast<const GFXTextureObject*>(draw.texture);
      // The first and last vertices are opposite corners, so the smaller coordinate is the left or
      // top one even for a mirrored quad. Multiplied by the texture size it becomes a texel: 0.5
      // on a texture 32 wide prints as 16.
      const F32 u = std::min(verts[0].texCoord.x, verts[count - 1].texCoord.x);
      const F32 v = std::min(verts[0].texCoord.y, verts[count - 1].texCoord.y);
      char text[200];
      std::snprintf(text, sizeof(text), "%s %g,%g %gx%g <- %g,%g", draw.textureName.c_str(), left,
                    top, right - left, bottom - top, u * F32(texture->getTextureWidth()),
                    v * F32(texture->getTextureHeight()));
      images.push_back(text);
   }
   return images;
}

// Calls onRender directly, so no parent or sibling draws. The log keeps this control's draws
// afterwards, and a following drawnColors sees only those. The name must exist, as the result of
// find is used unchecked.
std::vector<std::string> GuiDataTest::imagesOf(const char* name)
{
   mDevice->clearLog();
   GuiControl* control = find(name);
   control->onRender(control->localToGlobalCoord(Point2I(0, 0)), RectI(0, 0, 800, 600));
   return drawnImages();
}

// The text goes inside the call's parentheses, so it must not end with a semicolon.
void GuiDataTest::addToPage(const std::string& control)
{
   eval("Page.add(" + control + ");");
}

Point2I GuiTest::firstGlyphAt() const
{
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
      if (draw.d == GFXVertexPCT::FormatCode)
      {
         const auto* v = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
         return Point2I(S32(std::lround(v[0].point.x)), S32(std::lround(v[0].point.y)));
      }
   // Records a failure without stopping the test; the caller's comparison then sees -1,-1.
   ADD_FAILURE() << "no text drawn";
   return Point2I(-1, -1);
}

std::vector<std::string> GuiTest::drawnColors() const
{
   std::vector<std::string> colors;
   for (const GFXRecord& draw : mDevice->recordsOf(GFXRecord::Draw))
   {
      if (draw.d != GFXVertexPC::FormatCode)
         continue;
      // Only the first vertex is read, so a draw counts as having one colour.
      const ColorI c = reinterpret_cast<const GFXVertexPC*>(draw.vertices.data())->color.getColor();
      colors.push_back(std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                       std::to_string(c.blue) + " " + std::to_string(c.alpha));
   }
   return colors;
}

// --- the fixed font ------------------------------------------------------------------------------

namespace
{
// At size 16 a character is a solid block 8 wide and 12 high, with its top at the top of the line.
// Baselines are stored in a signed byte, which holds sizes up to 169 (169 - 42 = 127).
class FixedPlatformFont : public PlatformFont
{
public:
   explicit FixedPlatformFont(U32 size) : mSize(size) {}
   U32 getFontHeight() const override { return mSize; }
   U32 getFontBaseline() const override { return mSize - mSize / 4; }
   bool create(const char*, U32, U32) override { return true; }
   const char* getActualFaceName() const override { return "Fixed"; }
   const CharInfo& getCharInfo(UTF16 code) override
   {
      // The same record and pixel buffer serve each request, so a returned reference describes its
      // character only until the next call.
      mInfo = CharInfo();
      mInfo.xIncrement = S8(mSize / 2);
      if (code == ' ')
      {
         // A space advances like other characters but gets no pixels.
         mInfo.bitmapIndex = 0;
         return mInfo;
      }
      mInfo.width = U8(mSize / 2);
      mInfo.height = U8(getFontBaseline());
      mInfo.yOrigin = S8(getFontBaseline());
      mPixels.assign(size_t(mInfo.width) * mInfo.height, 255);
      mInfo.bitmapData = mPixels.data();
      return mInfo;
   }

private:
   U32 mSize;
   CharInfo mInfo;
   std::vector<U8> mPixels;
};
} // namespace

void installFixedFont(U32 size)
{
   Con::setVariable("$GUI::fontCacheDirectory", "fonts");
   // The font is registered under the cache file name for this face and size, which is how a later
   // lookup finds it without a file.
   const std::string path = GFont::getCacheFileName("fonts", "Fixed", size, 0);
   GFont* font = GFont::createFromPlatform(new FixedPlatformFont(size), "Fixed", size, 0);
   font->setCacheFilePath(nullptr); // made here, never written to the cache
   if (!ResourceManager->add(path.c_str(), font, true))
      delete font; // already installed
}

// --- the clipboard ---------------------------------------------------------------------------------

void GuiClipboardTest::SetUpTestSuite()
{
   // SDL picks its video driver when the subsystem starts, so the variable has to be set before
   // that call.
   setenv("SDL_VIDEODRIVER", "offscreen", 1);
   SDL_InitSubSystem(SDL_INIT_VIDEO);
}

void GuiClipboardTest::TearDownTestSuite()
{
   SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// --- drawn shapes ----------------------------------------------------------------------------------

std::vector<std::string> drawnShapes(const GFXRecordingDevice& device)
{
   std::vector<std::string> shapes;
   char text[128];
   for (const GFXRecord& draw : device.recordsOf(GFXRecord::Draw))
   {
      if (draw.d == GFXVertexPCT::FormatCode)
      {
         shapes.push_back("image " + draw.textureName);
         // Fills drawn with waiting text: two triangles on one texel.
         const auto* t = reinterpret_cast<const GFXVertexPCT*>(draw.vertices.data());
         // A vertex count that is not a multiple of six cannot be a list of triangle pairs, so
         // such a draw adds only its image line. Glyph quads differ in their texture coordinates
         // and are skipped below.
         const size_t vertices = draw.vertices.size() / sizeof(GFXVertexPCT);
         for (size_t i = 0; i + 6 <= vertices && vertices % 6 == 0; i += 6)
         {
            bool oneTexel = true;
            for (size_t k = 1; k < 6; ++k)
               oneTexel = oneTexel && t[i + k].texCoord == t[i].texCoord;
            if (!oneTexel)
               continue;
            // Vertices 0 and 5 are the top-left and bottom-right corners, half a pixel outside the
            // fill: 9.5 and 14.5 read as 10 and 14.
            const ColorI c = t[i].color.getColor();
            std::snprintf(text, sizeof(text), "fill %d,%d-%d,%d %d,%d,%d",
                          S32(std::lround(t[i].point.x + 0.5f)), S32(std::lround(t[i].point.y + 0.5f)),
                          S32(std::lround(t[i + 5].point.x - 0.5f)),
                          S32(std::lround(t[i + 5].point.y - 0.5f)), c.red, c.green, c.blue);
            shapes.push_back(text);
         }
         continue;
      }
      const auto* v = reinterpret_cast<const GFXVertexPC*>(draw.vertices.data());
      const size_t count = draw.vertices.size() / sizeof(GFXVertexPC);
      const ColorI c = v[0].color.getColor();
      // Rounding also absorbs the overshoot of line ends, so 14.1 reads as 14.
      auto at = [](F32 value) { return S32(std::lround(value)); };
      auto whole = [](F32 value) { return value == std::floor(value); };
      // Filled rectangles lie on half pixels; lines end 0.1 pixel past their ends.
      if (count == 4 && whole(v[0].point.x + 0.5f) && whole(v[0].point.y + 0.5f))
         std::snprintf(text, sizeof(text), "fill %d,%d-%d,%d %d,%d,%d", at(v[0].point.x + 0.5f),
                       at(v[0].point.y + 0.5f), at(v[3].point.x - 0.5f), at(v[3].point.y - 0.5f),
                       c.red, c.green, c.blue);
      else if (count == 4) // a line: its ends lie midway between the quad's corner pairs
         std::snprintf(text, sizeof(text), "line %d,%d-%d,%d %d,%d,%d",
                       at((v[0].point.x + v[2].point.x) / 2), at((v[0].point.y + v[2].point.y) / 2),
                       at((v[1].point.x + v[3].point.x) / 2), at((v[1].point.y + v[3].point.y) / 2),
                       c.red, c.green, c.blue);
      else if (count == 10)
         std::snprintf(text, sizeof(text), "outline %d,%d-%d,%d %d,%d,%d", at(v[0].point.x - 0.5f),
                       at(v[0].point.y - 0.5f), at(v[4].point.x - 0.5f), at(v[4].point.y - 0.5f),
                       c.red, c.green, c.blue);
      else
         std::snprintf(text, sizeof(text), "strip %zu", count);
      // Other vertex counts arrive here as "strip" with their number, so an unexpected draw shows
      // up in a comparison instead of vanishing.
      shapes.push_back(text);
   }
   return shapes;
}
