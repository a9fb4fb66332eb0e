// Shared pieces of the widget kit's tests: a page over the fixture pictures
// with the profiles the kit names, an owner object whose member operations
// count the callbacks they receive, and the click-sound count.
#pragma once

#include "../guiTestSupport.h"

#include "core/resManager.h"
#include "platform/iTickable.h"
#include "stormgild/ambience/soundManager.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

class KitCallbackOwner : public SimObject
{
public:
   void hit() { ++hits; }
   void hitWith(S32 value)
   {
      ++argHits;
      lastArg = value;
   }
   void stateChanged(bool state)
   {
      ++hits;
      lastState = state;
   }
   S32 hits = 0;
   S32 argHits = 0;
   S32 lastArg = 0;
   bool lastState = false;
};

class KitTest : public GuiDataTest
{
protected:
   void SetUp() override
   {
      GuiDataTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\"; fontSize = 14;"
           "  modal = true; };"
           "new GuiControlProfile(gui_profile_small_ml_text) { fontType = \"Arial\"; fontSize = 14; };"
           "new GuiControl(Page) { Extent = \"800 600\"; };"
           "Canvas.setContent(Page); $clicks = 0;");
   }

   // Copies fixture pictures (a file of tests/fixtures/gui, the file name
   // the kit looks for) to where the kit's controls look for their own,
   // "vexa/client/gui/images/", and makes "vexa" a mod path beside "art".
   void addKitPictures(std::initializer_list<std::pair<std::string, std::string>> pictures)
   {
      const std::filesystem::path images = mRoot / "vexa/client/gui/images";
      std::filesystem::create_directories(images);
      for (const auto& [fixture, name] : pictures)
         std::filesystem::copy_file(std::string(THAUM_FIXTURES) + "/gui/" + fixture, images / name);
      const char* mods[] = {"art", "vexa"};
      ResManager::get()->setModPaths(2, mods);
   }
   // The message box's own profiles.
   static void addMessageBoxProfiles()
   {
      eval("new GuiControlProfile(gui_profile_messagebox) { canKeyFocus = true; modal = true; };"
           "new GuiControlProfile(gui_profile_small_modal_ml_text) { fontType = \"Arial\";"
           "  fontSize = 14; };");
   }

   // Adds a control (script text of a "new" statement) to the page.
   static void add(const std::string& control) { eval("Page.add(" + control + ");"); }
   // Registers a control made in code and adds it to the page.
   template <class T> T* addToPage(T* control, const Point2I& position)
   {
      control->storePosition(position);
      EXPECT_TRUE(control->registerObject());
      find("Page")->addObject(control);
      return control;
   }

   // How often a kit button played its click sound: each play of the
   // missing "button_click" profile leaves a warning.
   static size_t clickSounds()
   {
      return size_t(Thaumarchs::SoundManager::getInstance()->getWarningCount());
   }

   // The textured draws of one control rendered at its position.
   std::vector<std::string> drawImagesOf(GuiControl* control)
   {
      mDevice->clearLog();
      control->onRender(control->getPosition(), RectI(0, 0, 800, 600));
      return drawnImages();
   }
   std::vector<std::string> texturesOf(GuiControl* control)
   {
      mDevice->clearLog();
      control->onRender(control->getPosition(), RectI(0, 0, 800, 600));
      return drawnTextures();
   }

   // Advances the 32 ms tick clock by n ticks.
   static void ticks(U32 n) { ITickable::advanceTime(n * ITickable::TickMs); }
};
