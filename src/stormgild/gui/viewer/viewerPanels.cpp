/*
 * Builds the model viewer's three panels and turns clicks on their buttons into calls on the
 * viewer, which each handler finds as the panel's parent. Every panel's onAdd makes a collapsible
 * section with a container and fills that with controls; the menus are then filled from name lists
 * the panels keep, and a choice is read back as an index into the same list. Adding or deleting a
 * control can run scripts that delete the panel, so the builders hold safe pointers, test them
 * between steps and give up once their panel or container is gone. Image rows and the viewer share
 * slot numbers, so a row and the image it stands for are added and removed together. The
 * statistics panel polls two script functions on its own tick.
 */
#include "stormgild/gui/viewer/viewerPanels.h"

#include "console/console.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiPopUpCtrl.h"
#include "shapes/tsShape.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiCollapseCtrl.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"
#include "stormgild/gui/kit/guiExTextEditCtrl.h"
#include "stormgild/gui/lobby/panes/paneText.h"
#include "stormgild/gui/screenBuilding.h"
#include "stormgild/gui/viewer/guiModelViewer.h"
#include "stormgild/unit/body/modelMap.h"
#include "stormgild/unit/body/unitResources.h"
#include "stormgild/unit/soldier/unit.h"

#include <clocale>
#include <cstdlib>
#include <sstream>

namespace Thaumarchs
{
namespace Viewer
{
IMPLEMENT_CONOBJECT(ModelCtrl);
IMPLEMENT_CONOBJECT(ImagesCtrl);
IMPLEMENT_CONOBJECT(StatisticsCtrl);
using ImageInstance = ImagesCtrl::ImageInstance;
// The alias lets the nested class be named without its scope, here and in the method definitions
// below.
IMPLEMENT_CONOBJECT(ImageInstance);

namespace
{
constexpr const char* kButtonBitmap = "vexa/client/gui/images/button";
// A section: its header above a container of (width x height - 40) at (0, 23).
constexpr S32 kSectionHeight = 64;
constexpr S32 kContainerTop = 23;
// With the top at 23 the container ends at 23 + height - 40, which is 17 pixels above the panel's
// bottom.
constexpr S32 kContainerShorter = 40;
// The number fields of the model panel.
const Point2I kFieldExtent(45, 16);
// A menu placed at x = 8 ends at 136, just left of the buttons at 138 and 141.
const Point2I kMenuExtent(128, 16);
const ScreenFields kNumberField = {{"profile", "gui_profile_default"}, {"maxLength", "5"}, {"historySize", "10"}};
const ScreenFields kNameField = {{"profile", "gui_profile_default"}, {"maxLength", "45"}, {"historySize", "10"}};

// The name at the menu's selected id; "" when the id indexes no name (an
// empty menu, or nothing chosen in one).
std::string chosenName(GuiPopUpMenuCtrl* menu, const std::vector<std::string>& names)
{
   const S32 id = menu ? menu->getSelected() : 0;
   // The selected id is range checked before it is cast, as a negative one would become a huge
   // index. The name is returned as a copy, so it outlives the panel and its list.
   return id >= 0 && id < S32(names.size()) ? names[size_t(id)] : std::string();
}

void fillMenu(GuiPopUpMenuCtrl* menu, const std::vector<std::string>& names)
{
   if (!menu)
      return;
   menu->clear();
   // Each entry's id is its index in names, given before the sort. With names {"b", "a"} the entry
   // "a" keeps id 1 wherever the sort puts it, and chosenName still returns names[1]. So names
   // must not be reordered or changed without filling the menu again.
   for (size_t i = 0; i < names.size(); ++i)
      menu->appendEntry(names[i].c_str(), S32(i), 0);
   menu->sort();
}

GuiPopUpMenuCtrl* makeMenu(GuiControl* container, const Point2I& at)
{
   auto* menu = new GuiPopUpMenuCtrl;
   menu->resize(at, kMenuExtent);
   // The menus all get the same object name, so reach them through the panels' members and not by
   // a lookup of the name.
   return buildScreenChild<GuiPopUpMenuCtrl>(container, menu, MenuName,
                                             {{"profile", "gui_profile_dropdown"}});
}

// The parent and the owner are separate because a panel's buttons sit in its container while the
// handler belongs to the panel; for an image row both are the row itself.
template <class Owner>
GuiCallbackButton* makeButton(GuiControl* parent, Owner* owner, void (Owner::*handler)(), const char* phrase,
                              const Point2I& at)
{
   auto* button = new GuiCallbackButton(owner, handler);
   button->setPosition(at);
   button->setStaticField("Bitmap", kButtonBitmap);
   button->setText(screenPhrase(phrase).c_str());
   return buildScreenChild<GuiCallbackButton>(parent, button, nullptr);
}

GuiDynamicTextEdit* makeField(GuiControl* parent, const Point2I& at, const Point2I& extent,
                              ScreenFields fields, const std::string& text)
{
   auto* field = new GuiDynamicTextEdit;
   field->resize(at, extent);
   GuiDynamicTextEdit* made = buildScreenChild<GuiDynamicTextEdit>(parent, field, nullptr, fields);
   // The text goes in only after the field has been built, and only if it survived that.
   if (made)
      made->setText(text);
   return made;
}

// A collapsible section headed by the phrase over the whole panel, with a
// plain container in it; null when scripts deleted the panel meanwhile.
GuiControl* makeSection(GuiControl* panel, const char* phrase, SimObjectPtr<GuiCollapseCtrl>& section,
                        const Point2I& containerExtent)
{
   SimObjectPtr<GuiControl> self = panel;
   auto* made = new GuiCollapseCtrl;
   made->setExtent(Point2I(panel->getExtent().x, kSectionHeight));
   section = adoptChild<GuiCollapseCtrl>(panel, made);
   // Adopting the section may have deleted the panel or the section, and both are needed from here
   // on.
   if (!self || !section)
      return nullptr;
   section->setTitle(screenPhrase(phrase));
   auto* container = new GuiControl;
   container->resize(Point2I(0, kContainerTop), containerExtent);
   GuiControl* inner = adoptChild<GuiControl>(section, container);
   return self ? inner : nullptr;
}

void updateSection(SimObjectPtr<GuiCollapseCtrl>& section)
{
   if (GuiCollapseCtrl* held = section)
      held->updateHeight();
}
} // namespace

// Reads leading decimal digits and ignores what follows: "12abc" gives 12 and "3.7" gives 3. Text
// without a number gives 0.
S32 readInteger(const std::string& text)
{
   return S32(std::strtol(text.c_str(), nullptr, 10));
}

F32 readFloat(const std::string& text)
{
   std::istringstream in(text);
   // The classic locale keeps the point as the decimal sign whatever the program's locale is, so
   // "1.5" is never read as 1. Text that is no number gives 0.
   in.imbue(std::locale::classic());
   double value = 0.0;
   in >> value;
   return in.fail() ? 0.0f : F32(value);
}

// --- the model panel -----------------------------------------------------------------------------

bool ModelCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<ModelCtrl> self = this;
   setExtent(Point2I(Width, Height));
   GuiControl* container =
       makeSection(this, "viewer_models", mSection, Point2I(Width, Height - kContainerShorter));
   if (!self)
      return false;
   // Losing only the container ends the set-up without failing the registration; the result is
   // false only when the panel itself is gone.
   if (container && !fillContainer(container))
      return self != nullptr;
   listModels();
   return true;
}

bool ModelCtrl::fillContainer(GuiControl* container)
{
   SimObjectPtr<ModelCtrl> self = this;
   SimObjectPtr<GuiControl> inside = container;
   mModelMenu = makeMenu(inside, Point2I(8, 12));
   updateSection(mSection);
   if (!self || !inside)
      return false;
   auto* label = new GuiMLTextCtrl;
   label->resize(Point2I(5, 41), Point2I(128, 70));
   mLabel = buildScreenChild<GuiMLTextCtrl>(inside, label, nullptr);
   setPaneMarkup(mLabel, screenPhrase("viewer_model_fields"));
   updateSection(mSection);
   if (!self || !inside)
      return false;
   // The fields are 16 pixels high and stand at 40, 56 and 72, so they stack without a gap. They
   // end at x = 93 + 45 = 138, where the set button begins.
   mScale = makeField(inside, Point2I(93, 40), kFieldExtent, kNumberField, "1");
   mNumModels = makeField(inside, Point2I(93, 56), kFieldExtent, kNumberField, "1");
   // The viewer starts with a spread of 2; this 5 reaches it only when onSetModel reads the field.
   mSpread = makeField(inside, Point2I(93, 72), kFieldExtent, kNumberField, "5");
   updateSection(mSection);
   if (!self || !inside)
      return false;
   mSetModel = makeButton(inside, this, &ModelCtrl::onSetModel, "viewer_set_model", Point2I(138, 66));
   mAnimationMenu = makeMenu(inside, Point2I(8, 99));
   mSetAnimation =
       makeButton(inside, this, &ModelCtrl::onSetAnimation, "viewer_set_animation", Point2I(138, 93));
   updateSection(mSection);
   return self != nullptr;
}

// The model table's names (the first set-up script fills it), sorted.
void ModelCtrl::listModels()
{
   ModelMap* map = findModelMap();
   // Without a model map the list is emptied, so chosenName finds nothing and onSetModel does
   // nothing.
   mModelNames = map ? map->getNames() : std::vector<std::string>();
   fillMenu(mModelMenu, mModelNames);
}

void ModelCtrl::onRemove()
{
   deleteParts(mModelMenu);
   Parent::onRemove();
}

// The viewer calls this for every unit it makes, so the list starts afresh each time and ends up
// as the last unit's. A null unit, or one without a shape, leaves the menu empty.
void ModelCtrl::listAnimations(Unit* unit)
{
   mAnimationNames.clear();
   // A shape's name table also holds names of nodes and objects; only those that findSequence
   // knows are animations.
   if (TSShape* shape = unit ? unit->getShape() : nullptr)
      for (StringTableEntry name : shape->names)
         if (name && shape->findSequence(shape->findName(name)) != -1)
            mAnimationNames.push_back(name);
   fillMenu(mAnimationMenu, mAnimationNames);
}

void ModelCtrl::onSetModel()
{
   GuiModelViewer* viewer = GuiModelViewer::ofChild(this);
   const std::string model = chosenName(mModelMenu, mModelNames);
   if (!viewer || model.empty())
      return;
   // The scale is read before setModel, whose scripts may delete this panel and its fields.
   const std::string scale = mScale ? mScale->getText() : "1";
   // The count and spread must be set before setModel, which places the units by them. With 4 and
   // 5 the models stand at x = -2.5 and 2.5, y = -2.5 and 2.5. A count of 0 or less removes the
   // old models and makes no new ones.
   viewer->setNumModels(readInteger(mNumModels ? mNumModels->getText() : "1"));
   viewer->setSpread(readFloat(mSpread ? mSpread->getText() : "5"));
   SimObjectPtr<GuiModelViewer> held = viewer;
   viewer->setModel(model);
   // setModel makes its units at scale 1, so the scale can only be applied afterwards, and only if
   // the viewer is still there.
   if (held)
      held->setModelScale(readFloat(scale));
}

void ModelCtrl::onSetAnimation()
{
   GuiModelViewer* viewer = GuiModelViewer::ofChild(this);
   const std::string animation = chosenName(mAnimationMenu, mAnimationNames);
   if (viewer && !animation.empty())
      viewer->setAnimation(animation);
}

// --- the image panel -----------------------------------------------------------------------------

bool ImagesCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<ImagesCtrl> self = this;
   setExtent(Point2I(Width, Height));
   mContainer = makeSection(this, "viewer_unit_images", mSection, Point2I(Width, Height - kContainerShorter));
   if (!self)
      return false;
   if (GuiControl* container = mContainer; container && !fillContainer(container))
      return self != nullptr;
   // Without a model map no image names are fetched.
   if (findModelMap())
      mImageNames = UnitResources::getInstance().getImageNames();
   fillMenu(mImageMenu, mImageNames);
   return true;
}

bool ImagesCtrl::fillContainer(GuiControl* container)
{
   SimObjectPtr<ImagesCtrl> self = this;
   SimObjectPtr<GuiControl> inside = container;
   mImageMenu = makeMenu(inside, Point2I(8, 12));
   updateSection(mSection);
   if (!self || !inside)
      return false;
   mSetImage = makeButton(inside, this, &ImagesCtrl::onSetImage, "viewer_set_image", Point2I(141, 6));
   updateSection(mSection);
   if (!self || !inside)
      return false;
   auto* list = new GuiExScrollDummy;
   // The list starts with no height; fitToList later sizes the panel from what its rows make of
   // it.
   list->resize(Point2I(5, 51), Point2I(Width, 0));
   mList = buildScreenChild<GuiExScrollDummy>(inside, list, nullptr, {{"profile", "gui_profile_scroll_content"}});
   updateSection(mSection);
   return self != nullptr;
}

void ImagesCtrl::onRemove()
{
   deleteParts(mImageMenu);
   Parent::onRemove();
}

// Returns the lowest slot without an entry in mRows, or -1 when all are taken. With slots 0 and 2
// in use it gives 1, so a removed image's slot is used again first.
S32 ImagesCtrl::freeSlot() const
{
   for (S32 slot = 0; slot < Slots; ++slot)
      if (!mRows.count(slot))
         return slot;
   return -1;
}

std::vector<S32> ImagesCtrl::getSlots() const
{
   std::vector<S32> slots;
   for (const auto& [slot, row] : mRows)
      slots.push_back(slot);
   return slots;
}

ImageInstance* ImagesCtrl::getRow(S32 slot) const
{
   auto found = mRows.find(slot);
   return found == mRows.end() ? nullptr : static_cast<ImageInstance*>(found->second);
}

void ImagesCtrl::onSetImage()
{
   const std::string name = chosenName(mImageMenu, mImageNames);
   if (!name.empty())
      addImage(name);
}

void ImagesCtrl::addImage(const std::string& name)
{
   const S32 slot = freeSlot();
   // With every slot taken the request is dropped.
   if (slot < 0)
      return;
   SimObjectPtr<ImagesCtrl> self = this;
   auto* row = new ImageInstance(this, slot);
   row->setExtent(Point2I(getExtent().x, RowHeight));
   SimObjectPtr<ImageInstance> made = registerOrDelete(row);
   // The row enters mRows only once it is fully built, so a failure here deletes it and leaves the
   // slot free.
   if (!made || !self || !made->build(name) || !self)
      return deleteIfSet(made);
   mRows[slot] = made;
   if (GuiExScrollDummy* list = mList)
      list->addObject(made);
   updateSection(mSection);
   if (GuiModelViewer* viewer = GuiModelViewer::ofChild(this))
      viewer->addImage(name, slot);
   // Mounting goes through the viewer, which may delete this panel, so the members are used again
   // only after this test.
   if (self)
      fitToList();
}

void ImagesCtrl::removeImage(S32 slot)
{
   SimObjectPtr<ImagesCtrl> self = this;
   if (GuiModelViewer* viewer = GuiModelViewer::ofChild(this))
      viewer->removeImage(slot);
   // The viewer has unmounted the slot by now, even if no row stands for it. The lookup comes
   // after that call because the panel may be gone.
   auto found = self ? mRows.find(slot) : mRows.end();
   if (!self || found == mRows.end())
      return;
   // The row's pointer is copied out before the erase destroys the map's own. Erasing first means
   // that scripts run by the deletions already find the slot free.
   SimObjectPtr<ImageInstance> row = found->second;
   mRows.erase(found);
   if (ImageInstance* held = row)
      held->deleteParts();
   deleteIfSet(row);
   if (!self)
      return;
   if (GuiExScrollDummy* list = mList)
      list->restack();
   updateSection(mSection);
   if (self)
      fitToList();
}

// The panel ends a row below the list; the container takes its extent.
void ImagesCtrl::fitToList()
{
   GuiExScrollDummy* list = mList;
   if (!list)
      return;
   // For a list at y = 51 that is 100 high, the panel becomes 151 + RowHeight high.
   const S32 height = list->getPosition().y + list->getExtent().y + RowHeight;
   setExtent(Point2I(getExtent().x, height));
   if (GuiControl* container = mContainer)
      container->setExtent(getExtent());
}

ImageInstance::~ImageInstance() = default;

bool ImageInstance::build(const std::string& name)
{
   SimObjectPtr<ImageInstance> self = this;
   mName = makeField(this, Point2I(0, 6), Point2I(128, 16), kNameField, name);
   // The field only shows the image's name, so it is made inactive.
   if (GuiDynamicTextEdit* field = mName)
      field->setActive(false);
   if (!self)
      return false;
   mRemove = makeButton(this, this, &ImageInstance::onRemoveImage, "viewer_remove_image", Point2I(133, 0));
   return self != nullptr;
}

void ImageInstance::onRemoveImage()
{
   // removeImage deletes this row along with the button whose click led here, so no member may be
   // touched after the call.
   if (ImagesCtrl* owner = mOwner)
      owner->removeImage(mSlot);
}

void ImageInstance::deleteParts()
{
   // The qualified name is needed because this method hides the namespace's function of the same
   // name.
   Thaumarchs::deleteParts(mName, mRemove);
}

// --- the statistics panel ------------------------------------------------------------------------

bool StatisticsCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   SimObjectPtr<StatisticsCtrl> self = this;
   setExtent(Point2I(Width, Height));
   GuiControl* container = makeSection(this, "viewer_stats", mSection, getExtent());
   if (!self)
      return false;
   if (container)
   {
      auto* text = new GuiMLTextCtrl;
      text->resize(Point2I(0, 5), getExtent());
      mText = buildScreenChild<GuiMLTextCtrl>(container, text, nullptr);
   }
   updateSection(mSection);
   if (!self)
      return false;
   // Ticking starts last, when the text control has been built.
   setTicking(true);
   return true;
}

void StatisticsCtrl::onRemove()
{
   // Ticking stops before the base's removal, so that no tick reaches a removed panel.
   setTicking(false);
   Parent::onRemove();
}

void StatisticsCtrl::tick()
{
   SimObjectPtr<StatisticsCtrl> self = this;
   std::string text = Con::evaluatef("%s;", "fpsMetricsCallback()");
   // The first function may delete the panel; the second is then not run, and the text, a local,
   // is dropped.
   if (!self)
      return;
   text += "\n";
   text += Con::evaluatef("%s;", "particleMetricsCallback()");
   if (self)
      setPaneMarkup(mText, text);
}
} // namespace Viewer
} // namespace Thaumarchs
