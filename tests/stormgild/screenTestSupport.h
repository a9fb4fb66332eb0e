// What the tests of the game's screens share: a data root with the shipped
// phrases, the frames of fixture files as the stand-in game server reports
// them, a window for the screens (the
// recording device at a chosen size, the canvas "Canvas" and the looks
// their texts and edits need), clicks and keys as the canvas delivers them,
// the message box shown and its texts, and the screen-change fade.
#pragma once

#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "gfx/bitmap/gBitmap.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gfx/gfxVertexTypes.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/platformInput.h"
#include "stormgild/gui/fadeManager.h"
#include "stormgild/gui/guiMessageBox.h"
#include "stormgild/utility/languageParser.h"

#include "../fileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A markup text control's text, "(none)" for no control.
inline std::string textOf(GuiMLTextCtrl* text)
{
   return text ? text->getText() : "(none)";
}

namespace screenTest
{
using namespace Thaumarchs;

// The phrase of key in the loaded language.
inline std::string phrase(const char* key)
{
   return LanguageParser::getInstance()->findPhrase(key);
}

inline std::string hexOf(const std::string& text)
{
   static const char digits[] = "0123456789abcdef";
   std::string hex;
   for (unsigned char c : text)
      hex += {digits[c >> 4], digits[c & 15]};
   return hex;
}

// The stand-in server's line for the frame in a fixture file (folder/name
// under the fixtures): "FRAME <type> <hex body>".
inline std::string fixtureFrame(const std::string& folder, const std::string& name)
{
   std::ifstream file(THAUM_FIXTURES "/" + folder + "/" + name, std::ios::binary);
   std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   if (bytes.size() < 7)
      return "missing fixture " + name;
   return "FRAME " + std::to_string(U8(bytes[2])) + " " + hexOf(bytes.substr(7));
}

// A key as the platform posts it, through the canvas to the focused control.
inline void key(U16 code, U8 action, U16 ascii = 0)
{
   InputEvent event;
   event.deviceType = KeyboardDeviceType;
   event.objType = SI_KEY;
   event.objInst = code;
   event.action = action;
   event.ascii = ascii;
   Canvas->routeInputEvent(event);
}

// Typed characters reach the focused control as key code 0 with the
// character.
inline void type(const std::string& text)
{
   for (char c : text)
      key(KEY_NULL, SI_MAKE, U16(U8(c)));
}

inline void pressKey(U16 code)
{
   key(code, SI_MAKE);
   key(code, SI_BREAK);
}

// A press and release of the left button over the control.
inline void click(GuiControl* button)
{
   GuiEventInfo event;
   button->onMouseEnter(event);
   button->onMouseDown(event);
   button->onMouseUp(event);
}

// A click as a player makes it, through the canvas: the cursor moved over
// a point of the control (its own coordinates), the left button pressed and
// let go.
inline void canvasClickAt(GuiControl* control, const Point2I& local)
{
   const Point2I at = control->localToGlobalCoord(local);
   MouseMoveEvent move;
   move.xPos = at.x;
   move.yPos = at.y;
   Canvas->routeMouseMoveEvent(move);
   for (U8 action : {U8(SI_MAKE), U8(SI_BREAK)})
   {
      InputEvent button;
      button.deviceType = MouseDeviceType;
      button.objType = SI_BUTTON;
      button.objInst = KEY_BUTTON0;
      button.action = action;
      button.fValue = action == SI_MAKE ? 1.0f : 0.0f;
      Canvas->routeInputEvent(button);
   }
}

// The click over the control's middle.
inline void canvasClick(GuiControl* control)
{
   canvasClickAt(control, Point2I(control->getExtent().x / 2, control->getExtent().y / 2));
}

inline GuiMessageBox* shownBox()
{
   GuiMessageBox* box = nullptr;
   Sim::findObject("GUI_MessageBox", box);
   return box;
}

// A message box's texts as its creator gave them (the box centres them).
inline std::string centred(GuiMLTextCtrl* text)
{
   std::string markup = text ? text->getText() : "(no text)";
   const std::string prefix = "<just:center>";
   return markup.rfind(prefix, 0) == 0 ? markup.substr(prefix.size()) : "(not centred) " + markup;
}
inline std::string titleOf(GuiMessageBox* box)
{
   return centred(box->getTitleText());
}
inline std::string messageOf(GuiMessageBox* box)
{
   return centred(box->getMessageText());
}
inline std::string okCaptionOf(GuiMessageBox* box)
{
   return box->getOkButton()->getText();
}

// A window for the screens: the recording device at the size asked for,
// the canvas "Canvas" and the looks the screens' text needs (a font; edits
// that take the keyboard), all gone with it.
class ScreenWindow
{
public:
   explicit ScreenWindow(const Point2I& size = Point2I(800, 600))
   {
      device = new GFXRecordingDevice;
      GFXDevice::setActive(S32(device->getDeviceIndex()));
      device->enumerateVideoModes();
      GFXVideoMode mode;
      mode.width = size.x;
      mode.height = size.y;
      device->init(mode);
      canvas = new GuiCanvas;
      EXPECT_TRUE(canvas->registerObject("Canvas"));
      canvas->setExtent(size);
      Canvas = canvas;
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\";"
                    "  fontSize = 14; modal = true; };"
                    "new GuiControlProfile(gui_profile_textedit) { fontType = \"Arial\";"
                    "  fontSize = 14; canKeyFocus = true; tab = true; };");
   }
   ~ScreenWindow()
   {
      if (Canvas)
         Canvas->deleteObject();
      for (const char* profile : {"gui_profile_textedit", "GuiDefaultProfile"})
         if (SimObject* object = Sim::findObject(profile))
            object->deleteObject();
      GFXDevice::destroyAll();
   }
   // The screen's resolution becomes size.
   void resize(const Point2I& size)
   {
      GFXVideoMode mode = device->getCurrentVideoMode();
      mode.width = size.x;
      mode.height = size.y;
      device->init(mode);
      canvas->setExtent(size);
   }
   // The colours of the untextured draws, in order.
   std::vector<std::string> fillColours() const
   {
      std::vector<std::string> colours;
      for (const GFXRecord& draw : device->recordsOf(GFXRecord::Draw))
         if (draw.d == GFXVertexPC::FormatCode)
         {
            const ColorI c =
                reinterpret_cast<const GFXVertexPC*>(draw.vertices.data())->color.getColor();
            colours.push_back(std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                              std::to_string(c.blue) + " " + std::to_string(c.alpha));
         }
      return colours;
   }

   GFXRecordingDevice* device = nullptr;
   GuiCanvas* canvas = nullptr;
};

// A data root in a temporary folder, the working folder while it lives,
// found through the resource manager under the mod path "vexa", with the
// shipped phrase files of both languages (the English ones loaded) and the
// font cache inside it.
class ScreenDataRoot
{
public:
   static inline const std::string Shipped = THAUM_FIXTURES "/../../data/vexa/";

   ScreenDataRoot()
   {
      mOldDir = std::filesystem::current_path();
      std::filesystem::current_path(mRoot.path());
      for (const char* language : {"en", "de"})
         copy(Shipped + "system/locale/locale_" + language + ".xml",
              std::string("vexa/system/locale/locale_") + language + ".xml");
      ResManager::create();
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      rescan();
      Con::setVariable("$GUI::fontCacheDirectory", "vexa/fonts");
      useLanguage("en");
   }
   ~ScreenDataRoot()
   {
      ResManager::destroy();
      std::filesystem::current_path(mOldDir);
   }
   ScreenDataRoot(const ScreenDataRoot&) = delete;
   ScreenDataRoot& operator=(const ScreenDataRoot&) = delete;

   static void copy(const std::string& from, const std::string& to)
   {
      std::filesystem::create_directories(std::filesystem::path(to).parent_path());
      std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
   }
   static void put(const std::string& to, const std::string& text)
   {
      std::filesystem::create_directories(std::filesystem::path(to).parent_path());
      writeFileText(to, text);
   }
   // The resource manager finds the files put there since.
   static void rescan()
   {
      const char* modPaths[] = {"vexa"};
      ResourceManager->setModPaths(1, modPaths);
   }
   static void useLanguage(const std::string& language)
   {
      ASSERT_TRUE(LanguageParser::getInstance()->loadFile("vexa/system/locale/locale_" + language +
                                                          ".xml"));
   }

private:
   TempDir mRoot;
   std::filesystem::path mOldDir;
};

// The fade laid over the canvas, or null.
inline FadeManager* shownFade()
{
   FadeManager* fade = nullptr;
   for (U32 i = 0; Canvas && i < Canvas->size() && !fade; ++i)
      fade = dynamic_cast<FadeManager*>(Canvas->getChild(i));
   return fade;
}
// Registers a control (under the name, if any) and adds it to the canvas;
// made keeps it for the test to delete afterwards.
template <class T>
T* showOnCanvas(T* control, const Point2I& extent, const char* name,
                std::vector<SimObjectPtr<SimObject>>& made)
{
   control->setExtent(extent);
   if (name)
      control->assignName(name);
   EXPECT_TRUE(control->registerObject());
   Canvas->addObject(control);
   made.push_back(control);
   return control;
}
} // namespace screenTest
