// The pages' shared base and their information box.
#include "stormgild/gui/options/guiOptionsControl.h"

#include "stormgild/gui/kit/kitChildren.h"
#include "stormgild/gui/options/guiOptionsDlg.h"

namespace Thaumarchs
{
// Builds the information box at the bottom of an options page and changes its text as the mouse
// moves. Pages pair controls with texts through addInfo; a mouse move searches that list in order
// and passes the first match to the box, which hands it on to its markup text. Registering and
// adding children can run scripts that delete the object being built, so the children are held by
// safe pointers and onAdd tests a safe pointer to itself as it goes.
IMPLEMENT_CONOBJECT(GuiOptionsInfoBox);

GuiMLTextCtrl* addOptionsText(GuiControl* parent, const char* profile, const Point2I& position,
                              const Point2I& extent, const std::string& text)
{
   auto* label = new GuiMLTextCtrl;
   label->setStaticField("Profile", profile);
   label->setPosition(position);
   label->setExtent(extent);
   label->setText(text.c_str(), U32(text.size()));
   return adoptChild(parent, label);
}

// --- the information box -------------------------------------------------------------------------

bool GuiOptionsInfoBox::onAdd()
{
   SimObjectPtr<GuiOptionsInfoBox> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* book = new GuiResizableTabbook;
   setKitTabBookFields(book);
   book->setExtent(getExtent());
   SimObjectPtr<GuiResizableTabbook> kept = registerOrDelete(book);
   if (!self || !kept)
      return bool(self);
   // The title is also how the text control finds its tab further down, so addTab and
   // addGuiControl must be given the same string.
   const std::string title = screenPhrase("options_information");
   kept->addTab(title, false, false, 0.0f, false);
   if (!self || !kept)
      return bool(self);
   addObject(kept);
   mTabBook = kept;
   auto* text = new GuiMLTextCtrl;
   text->setStaticField("Profile", "gui_profile_small_ml_text");
   text->setPosition(Point2I(15, 11));
   text->setExtent(getExtent() - Point2I(30, 30));
   SimObjectPtr<GuiMLTextCtrl> made = registerOrDelete(text);
   if (self && made && mTabBook)
      mTabBook->addGuiControl(title, made);
   if (self)
      mText = made;
   return bool(self);
}

void GuiOptionsInfoBox::onRemove()
{
   deleteParts(mText, mTabBook);
   Parent::onRemove();
}

void GuiOptionsInfoBox::setText(const std::string& text)
{
   if (GuiMLTextCtrl* shown = mText)
      shown->setText(text.c_str(), U32(text.size()));
}

// --- the page base -------------------------------------------------------------------------------

bool GuiOptionsControl::onAdd()
{
   SimObjectPtr<GuiOptionsControl> self = this;
   if (!Parent::onAdd())
      return false;
   if (!self)
      return true;
   auto* box = new GuiOptionsInfoBox;
   // The size has to be set before the box is registered, because its onAdd takes the extents of
   // the book and the text from its own: 540 x 100 gives a text of 510 x 70.
   box->setExtent(Point2I(InfoWidth, InfoHeight));
   box->setPosition(Point2I(InfoX, InfoY));
   GuiOptionsInfoBox* added = adoptChild(this, box);
   if (self)
      mInfoBox = added;
   return bool(self);
}

// Order matters when listed controls overlap: the earlier entry wins, so list an inner control
// before the one around it. An entry whose control was deleted stays in the list with a null
// pointer and is skipped.
void GuiOptionsControl::addInfo(GuiControl* control, const std::string& text)
{
   mInfoEntries.emplace_back(text, control);
}

// The first listed control under the mouse decides the text shown; none
// empties the box.
void GuiOptionsControl::onMouseMove(const GuiEventInfo& event)
{
   SimObjectPtr<GuiOptionsControl> self = this;
   Parent::onMouseMove(event);
   if (!self)
      return;
   for (const auto& [text, control] : mInfoEntries)
      if (control && control->isMouseOver())
      {
         // The text is set only when the control changes, not on each move within the same one.
         if (control != mShownInfoControl)
         {
            mShownInfoControl = control.getObject();
            if (GuiOptionsInfoBox* box = mInfoBox)
               box->setText(text);
         }
         return;
      }
   if (mShownInfoControl)
   {
      mShownInfoControl = nullptr;
      if (GuiOptionsInfoBox* box = mInfoBox)
         box->setText("");
   }
}
} // namespace Thaumarchs
