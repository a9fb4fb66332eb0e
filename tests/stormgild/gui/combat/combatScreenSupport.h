// What the tests of the battle screen's read-outs share (the victory bar,
// the tribute counter, the objectives box): a data root with the shipped
// phrases, a 1024 x 768 window on the recording device with the canvas, and
// the profiles a test makes, deleted after it.
#pragma once

#include "../../recordSupport.h"
#include "../../screenTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class CombatScreenSuite : public records::RecordSuite
{
protected:
   void SetUp() override
   {
      data = std::make_unique<screenTest::ScreenDataRoot>();
      window = std::make_unique<screenTest::ScreenWindow>(Point2I(1024, 768));
   }
   void TearDown() override
   {
      for (const std::string& name : profiles)
         if (SimObject* profile = Sim::findObject(name.c_str()))
            profile->deleteObject();
      profiles.clear();
      window.reset();
      data.reset();
   }
   // A profile of the name with the fields of the script body ("" for none).
   void makeProfile(const char* name, const char* fields = "")
   {
      Con::evaluate((std::string("new GuiControlProfile(") + name + ") {" + fields + "};").c_str());
      profiles.emplace_back(name);
   }
   // The small text the screen's texts are set in.
   void makeSmallTextProfile() { makeProfile("gui_profile_small_ml_text", "fontType = \"Arial\"; fontSize = 12;"); }

   std::unique_ptr<screenTest::ScreenDataRoot> data;
   std::unique_ptr<screenTest::ScreenWindow> window;
   std::vector<std::string> profiles;
};
