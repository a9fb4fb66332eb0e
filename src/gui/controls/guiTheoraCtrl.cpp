/*
 * Ties a video texture to the life of a control. setFile stores the path and hands it to the
 * texture, onRender services the texture and draws its picture with the children on top, and stop
 * ends playback. Waking, field edits and script calls start a video through setFile, while a loop
 * restart goes straight to the texture. In a draw, service has to run before the texture's state
 * is read.
 */
#include "gui/controls/guiTheoraCtrl.h"

#include "console/consoleTypes.h"
#include "core/stringTable.h"
#include "gfx/gfxDevice.h"

IMPLEMENT_CONOBJECT(GuiTheoraCtrl);

GuiTheoraCtrl::GuiTheoraCtrl()
{
   mTheoraFile = StringTable::insert("");
}

GuiTheoraCtrl::~GuiTheoraCtrl() = default;

void GuiTheoraCtrl::registerFields()
{
   Parent::registerFields();
   addGroup("Playback");
   addField("theoraFile", TypeFilename, Offset(mTheoraFile, GuiTheoraCtrl));
   addField("done", TypeBool, Offset(mDone, GuiTheoraCtrl));
   addField("stopOnSleep", TypeBool, Offset(mStopOnSleep, GuiTheoraCtrl));
   addField("loop", TypeBool, Offset(mLoop, GuiTheoraCtrl));
   addField("backgroundColor", TypeColorI, Offset(mBackgroundColor, GuiTheoraCtrl));
   endGroup("Playback");
}

bool GuiTheoraCtrl::setFile(const char* path)
{
   mDone = false;
   mTheoraFile = StringTable::insert(path ? path : "");
   if (!*mTheoraFile)
      return false;
   return mTheoraTexture.setFile(mTheoraFile, true, true);
}

void GuiTheoraCtrl::stop()
{
   mTheoraTexture.stop();
   mDone = true;
}

void GuiTheoraCtrl::afterFieldEdit()
{
   SimObjectPtr<GuiControl> self = this; // the base may run scripts
   Parent::afterFieldEdit();
   if (!self)
      return;
   // Any field edit opens the video again, whichever field changed; setFile also clears the mDone
   // that stop has just set.
   stop();
   setFile(mTheoraFile);
}

bool GuiTheoraCtrl::onWake()
{
   SimObjectPtr<GuiControl> self = this; // the onWake script may delete it
   if (!Parent::onWake() || !self)
      return false;
   // A video still loaded from an earlier wake is not opened a second time.
   if (!mTheoraTexture.isLoaded())
      setFile(mTheoraFile);
   return true;
}

void GuiTheoraCtrl::onSleep()
{
   Parent::onSleep();
   if (mStopOnSleep)
      stop();
}

void GuiTheoraCtrl::drawTexture(Point2I offset)
{
   GFXDevice* device = GFXDevice::getActive();
   GFXTexHandle& texture = mTheoraTexture.getTexture();
   if (!device || !texture)
      return;
   device->mBitmapModulation = ColorI(255, 255, 255, 255);
   device->drawBitmapSubRect(texture, RectI(offset, mBounds.extent),
                             RectI(0, 0, S32(texture.getWidth()), S32(texture.getHeight())));
}

void GuiTheoraCtrl::onRender(Point2I offset, const RectI& updateRect)
{
   mTheoraTexture.service(); // starts the sound, or finishes a thread that ended
   if (!mTheoraTexture.isLoaded())
      return;
   if (mTheoraTexture.isPlaying())
   {
      mTheoraTexture.refreshTexture();
      drawTexture(offset);
      drawChildren(offset, updateRect);
   }
   else if (mLoop)
   {
      drawTexture(offset);
      drawChildren(offset, updateRect);
      // The draw that restarts the video still shows the old picture and the children, as the file
      // is opened again only after both are drawn.
      mTheoraTexture.setFile(mTheoraFile, true, true);
   }
}

// --- script methods ------------------------------------------------------------------------------

ConsoleMethod(GuiTheoraCtrl, setFile, bool, 3, 3, "")
{
   return object->setFile(argv[2]);
}

ConsoleMethod(GuiTheoraCtrl, stop, void, 2, 2, "")
{
   object->stop();
}

ConsoleMethod(GuiTheoraCtrl, getCurrentTime, F32, 2, 2, "")
{
   return F32(object->getTheoraTexture().getTime());
}
