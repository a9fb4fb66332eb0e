// GameTSCtrl, DebugView and GuiNoMouseCtrl.
#include "game/gameTSCtrl.h"

#include "console/console.h"
#include "game/connection/gameConnection.h"
#include "game/gameFunctions.h"
#include "gfx/gfxDevice.h"
#include "gui/core/guiControlProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// These make the three classes creatable by name from scripts.
IMPLEMENT_CONOBJECT(GameTSCtrl);
IMPLEMENT_CONOBJECT(DebugView);
IMPLEMENT_CONOBJECT(GuiNoMouseCtrl);

namespace
{
constexpr F32 kTestRayLength = 10000.0f;

// True only when all three numbers parse. On failure the output may be partly written ("1 0.5"
// sets red and green), so callers use it only on true; alpha is left alone.
bool parseColor(const char* text, ColorF& out)
{
   return std::sscanf(text, "%f %f %f", &out.red, &out.green, &out.blue) == 3;
}

bool parsePoint(const char* text, Point3F& out)
{
   return std::sscanf(text, "%f %f %f", &out.x, &out.y, &out.z) == 3;
}
} // namespace

// --- GameTSCtrl -----------------------------------------------------------------------------------

bool GameTSCtrl::queryCamera(CameraSetup& query)
{
   // The zoom is stepped before the query so that the camera returned already has this frame's
   // field of view.
   updateCameraFov();
   return processGameCameraQuery(query);
}

void GameTSCtrl::drawWorld(const RectI& updateRect)
{
   renderGameWorld();
   // The world pass may leave another clip rectangle on the device, so this control's area is put
   // back for what is drawn next.
   if (GFXDevice* device = GFXDevice::getActive())
      device->setClipRect(updateRect);
}

void GameTSCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   GameConnection* connection = GameConnection::getConnectionToServer();
   // Rendering may delete this control; the guarded pointer turns null then, and the function
   // stops.
   SimObjectPtr<GameTSCtrl> self(this);
   if (connection && connection->getDamageFlash() < 1.0f && connection->getWhiteOut() < 1.0f &&
       connection->getBlackOut() < 1.0f)
      Parent::onRender(offset, updateRect);
   if (!self)
      return;
   if (GFXDevice* device = GFXDevice::getActive())
      device->setViewport(updateRect);
}

void GameTSCtrl::onMouseMove(const GuiEventInfo& event)
{
   DebugTestRay& ray = debugTestRay();
   MatrixF camera;
   Point3F velocity;
   // A snapped ray keeps its last start and end, and without a camera the ray is left as it was.
   if (ray.snapped || !getCameraTransformAndVelocity(&camera, &velocity))
      return;
   Point3F world;
   screenToWorld(Point3F(F32(event.mousePoint.x), F32(event.mousePoint.y), -1.0f), world);
   ray.start = camera.getPosition();
   Point3F direction = world - ray.start;
   // A mouse point that falls on the camera leaves the direction zero, so the ray ends where it
   // starts.
   if (!direction.isZero())
      direction.normalize();
   ray.end = ray.start + direction * kTestRayLength;
}

// --- DebugView --------------------------------------------------------------------------------------

void DebugView::setTextLine(S32 line, const char* text, const ColorF* color)
{
   if (line < 0 || line >= S32(LineCount))
      return;
   TextLine& entry = mTextLines[line];
   // The text must not be null. One of 300 characters keeps its first 255.
   entry.text.assign(text, std::min(std::strlen(text), MaxLineLength));
   // With neither a colour nor a profile the line keeps the colour it had.
   if (color)
      entry.color = ColorF(color->red, color->green, color->blue, 1.0f);
   else if (GuiControlProfile* profile = getControlProfile())
      entry.color = profile->mFontColor.toColorF();
}

void DebugView::clearTextLine(S32 line)
{
   if (line >= 0 && line < S32(LineCount))
      mTextLines[line].text.clear();
}

void DebugView::clearAllText()
{
   for (TextLine& entry : mTextLines)
      entry.text.clear();
}

void DebugView::addWorldLine(const Point3F& start, const Point3F& end, const ColorF& color)
{
   ColorF stored = ColorI(color).toColorF();
   stored.alpha = 1.0f;
   mLines.push_back({start, end, stored});
}

// The counts include the method name and the object, so the line number is argv[2]. A colour that
// does not parse is treated as absent, without a message.
ConsoleMethod(DebugView, setText, void, 4, 5, "(line, text, [r g b])")
{
   ColorF color;
   const bool hasColor = argc > 4 && parseColor(argv[4], color);
   object->setTextLine(std::atoi(argv[2]), argv[3], hasColor ? &color : nullptr);
}

ConsoleMethod(DebugView, clearText, void, 2, 3, "([line])")
{
   if (argc > 2)
      object->clearTextLine(std::atoi(argv[2]));
   else
      object->clearAllText();
}

ConsoleMethod(DebugView, clearLines, void, 2, 2, "()")
{
   object->clearWorldLines();
}

ConsoleMethod(DebugView, addLine, void, 5, 5, "(start, end, color)")
{
   Point3F start, end;
   ColorF color;
   // The arguments are checked in order, only the first bad one is reported, and nothing is added
   // unless all three parse.
   if (!parsePoint(argv[2], start))
      Con::printf("%s() - invalid start point.", argv[0]);
   else if (!parsePoint(argv[3], end))
      Con::printf("%s() - invalid end point.", argv[0]);
   else if (!parseColor(argv[4], color))
      Con::printf("%s() - invalid color.", argv[0]);
   else
      object->addWorldLine(start, end, color);
}
