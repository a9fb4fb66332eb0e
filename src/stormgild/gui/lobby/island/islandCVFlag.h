// IslandCVFlag: the flag of a convergence over a territory it owns on the
// world map: a 35 x 18 patch in the convergence's colour, the tag picture
// ("vexa/client/gui/lobby/images/cv_tag", which fixes the flag's size) over
// it and the first three characters of the convergence's name, brackets
// left out, in large shadowed letters. The world map creates, places and
// deletes it; its children go with it.
#pragma once

#include "core/color.h"
#include "gui/core/guiControl.h"

#include <string>

namespace Thaumarchs
{
class IslandCVFlag : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(IslandCVFlag);

   static constexpr const char* TagBitmap = "vexa/client/gui/lobby/images/cv_tag";
   static constexpr U32 MaxLabelLength = 3;
   // The patch, relative to the flag's corner.
   static constexpr S32 PatchLeft = 5;
   static constexpr S32 PatchTop = 4;
   static constexpr S32 PatchRight = 40;
   static constexpr S32 PatchBottom = 22;

   // For creation by class name: black, no name.
   IslandCVFlag() : IslandCVFlag(ColorF(0.0f, 0.0f, 0.0f, 1.0f), std::string()) {}
   IslandCVFlag(const ColorF& colour, std::string convergenceName);

   // Builds the tag picture and the label.
   bool onAdd() override;
   // The patch, then the picture and the label over it.
   void onRender(Point2I offset, const RectI& updateRect) override;

   // Up to three characters of the name, "[" and "]" left out.
   static std::string labelFor(const std::string& convergenceName);

   const std::string& getConvergenceName() const { return mConvergenceName; }
   const ColorF& getFlagColor() const { return mFlagColor; }
   // The 3D point the world map places the flag over.
   Point3F mAnchor{0.0f, 0.0f, 0.0f};

private:
   std::string mConvergenceName;
   ColorF mFlagColor;
};
} // namespace Thaumarchs
