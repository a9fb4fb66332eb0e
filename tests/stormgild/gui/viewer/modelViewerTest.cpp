// The model viewer on the soldier world: its set-up runs the scripts of its
// list that the data root holds (a model table of two models, the metrics
// functions) and reports the others; "Set model" reads the panel's fields
// and places the models in two rows; unit images fill the lowest free slot;
// the ground square comes and goes with its check box; scripts that delete
// the viewer or a model are survived.
#include "stormgild/gui/viewer/guiModelViewer.h"

#include "../../clientSceneSupport.h"
#include "../../screenTestSupport.h"
#include "../../unit/soldierWorld.h"

#include "gfx/bitmap/gBitmap.h"
#include "gfx/renderInstance/renderElemMgr.h"
#include "gfx/renderInstance/renderInstMgr.h"
#include "gui/controls/guiPopUpCtrl.h"
#include "stormgild/gui/buttons/guiCallbackButtons.h"
#include "stormgild/gui/kit/guiExScrollDummy.h"
#include "stormgild/gui/kit/guiExTextEditCtrl.h"
#include "stormgild/gui/viewer/grid.h"
#include "stormgild/gui/viewer/viewerPanels.h"
#include "stormgild/unit/unitType.h"

#include <cstdlib>
#include <memory>

using namespace Thaumarchs;
using namespace Thaumarchs::Viewer;

namespace
{
// The model table names "Soldier" (the soldier's datablock) and "Ghost",
// which the datablock method makes nothing for; the model "Doom" deletes
// the viewer while its datablock is made.
const char* const kModelTable =
    "if (!isObject(ModelMap)) new ModelMap(ModelMap);"
    "ModelMap.addModel(\"Soldier\", \"common/shapes/soldier.dts\");"
    "ModelMap.addModel(\"Ghost\", \"common/shapes/none.dts\");"
    "ModelMap.addModel(\"Doom\", \"common/shapes/soldier.dts\");";
const char* const kDatablockMethod =
    "function UnitType::createUnitDataBlock(%this)"
    "{"
    "   %name = %this.getDatablockPrefix() @ \"UnitDataBlock\" @ %this.getUnitId();"
    "   if (%this.getUnitModel() $= \"doom\") { GUI_ModelViewer.delete(); return; }"
    "   if (%this.getUnitModel() $= \"soldier\" && !isObject(%name))"
    "      eval(\"datablock UnitData(\" @ %name @ \" : TestSoldierData) { category = \\\"Units\\\"; };\");"
    "}";
const char* const kMetrics = "function fpsMetricsCallback() { return \"fps 60\"; }"
                             "function particleMetricsCallback() { return \"particles \" @ $viewerParticles; }";

class ModelViewerTest : public SoldierWorld
{
protected:
   static void SetUpTestSuite()
   {
      SoldierWorld::SetUpTestSuite();
      const std::string base = root->path();
      screenTest::ScreenDataRoot::put(base + "/vexa/server/scripts/avatars/modelmap.cs", kModelTable);
      screenTest::ScreenDataRoot::put(base + "/common/client/metrics.cs", kMetrics);
      const std::string command = std::string("python3 '") + THAUM_TOOLS + "/makeViewerArt.py' '" + base + "'";
      ASSERT_EQ(0, std::system(command.c_str()));
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths);
      // The client runs compiled scripts only.
      eval("compile(\"vexa/server/scripts/avatars/modelmap.cs\"); compile(\"common/client/metrics.cs\");");
      ResourceManager->setModPaths(2, paths);
      eval(kDatablockMethod);
   }
   void SetUp() override
   {
      window = std::make_unique<screenTest::ScreenWindow>(Point2I(1024, 768));
      viewer = new GuiModelViewer;
      viewer->setExtent(Point2I(1024, 768));
      ASSERT_TRUE(viewer->registerObject("GUI_ModelViewer"));
      // The viewer leaves its ground registered when it goes.
      keep(viewer->getGrid());
   }
   void TearDown() override
   {
      if (GuiModelViewer* held = viewer)
      {
         for (Unit* unit : held->getModels())
            unit->deleteObject();
         held->deleteObject();
      }
      if (SimObject* map = Sim::findObject("ModelMap"))
         map->deleteObject();
      if (SimObject* block = Sim::findObject("ModelviewModelUnitDataBlock0"))
         block->deleteObject();
      window.reset();
      SoldierWorld::TearDown();
   }
   ModelCtrl* models() const { return viewer->getModelCtrl(); }
   // Chooses the model in the menu, fills the number fields and presses
   // "Set model".
   void setModel(const char* model, const char* count, const char* spread, const char* scale = "1")
   {
      GuiPopUpMenuCtrl* menu = models()->getModelMenu();
      ASSERT_NE(nullptr, menu);
      menu->setSelected(menu->findText(model));
      models()->getNumModelsField()->setText(count);
      models()->getSpreadField()->setText(spread);
      models()->getScaleField()->setText(scale);
      models()->onSetModel();
   }
   static void expectAt(const Point3F& wanted, const Point3F& actual)
   {
      EXPECT_NEAR(wanted.x, actual.x, 1e-4f);
      EXPECT_NEAR(wanted.y, actual.y, 1e-4f);
      EXPECT_NEAR(wanted.z, actual.z, 1e-4f);
   }

   std::unique_ptr<screenTest::ScreenWindow> window;
   SimObjectPtr<GuiModelViewer> viewer;
};
} // namespace

TEST_F(ModelViewerTest, PlacesModelsInTwoRowsOfColumnsCentredOnTheOrigin)
{
   struct Case
   {
      S32 count;
      F32 spread;
      std::vector<Point3F> places;
   } cases[] = {
       {1, 5.0f, {{1.25f, -2.5f, 0.0f}}},
       {1, 2.0f, {{0.5f, -1.0f, 0.0f}}},
       {4, 5.0f, {{-2.5f, -2.5f, 0.0f}, {-2.5f, 2.5f, 0.0f}, {2.5f, -2.5f, 0.0f}, {2.5f, 2.5f, 0.0f}}},
       {6, 1.0f, {{-1.0f, -0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f},
                  {1.0f, -0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.count << " models " << c.spread << " apart");
      viewer->setNumModels(c.count);
      viewer->setSpread(c.spread);
      for (size_t i = 0; i < c.places.size(); ++i)
         expectAt(c.places[i], viewer->getModelPosition(S32(i)));
   }
}

TEST_F(ModelViewerTest, SetModelReadsTheFieldsWhoseSpreadStartsAtFive)
{
   EXPECT_EQ(1, viewer->getNumModels());
   EXPECT_FLOAT_EQ(2.0f, viewer->getSpread());
   EXPECT_EQ("1", models()->getScaleField()->getText());
   EXPECT_EQ("1", models()->getNumModelsField()->getText());
   EXPECT_EQ("5", models()->getSpreadField()->getText());
   // The fields as they start: one model at a spread of 5.
   GuiPopUpMenuCtrl* menu = models()->getModelMenu();
   menu->setSelected(menu->findText("soldier"));
   models()->onSetModel();
   ASSERT_EQ(1u, viewer->getModels().size());
   EXPECT_FLOAT_EQ(5.0f, viewer->getSpread());
   expectAt(Point3F(1.25f, -2.5f, 0.0f), viewer->getModels()[0]->getPosition());

   // A new "Set model" replaces the models.
   SimObjectPtr<Unit> first = viewer->getModels()[0];
   setModel("soldier", "4", "3", "2");
   EXPECT_FALSE(first);
   const std::vector<Unit*> shown = viewer->getModels();
   ASSERT_EQ(4u, shown.size());
   const F32 x[4] = {-1.5f, -1.5f, 1.5f, 1.5f}, y[4] = {-1.5f, 1.5f, -1.5f, 1.5f};
   for (size_t i = 0; i < 4; ++i)
   {
      expectAt(Point3F(x[i], y[i], 0.0f), shown[i]->getPosition());
      EXPECT_FLOAT_EQ(2.0f, shown[i]->getScale().x);
   }
   // The model's sequences fill the animation menu.
   EXPECT_FALSE(models()->getAnimationNames().empty());
   EXPECT_EQ(models()->getAnimationNames().size(), models()->getAnimationMenu()->getEntryCount());
}

TEST_F(ModelViewerTest, SetUpRunsTheListedScriptsAndReportsTheMissingOnes)
{
   // The table's names, lower-cased and sorted in the menu.
   const std::vector<std::string>& names = models()->getModelNames();
   EXPECT_EQ(3u, names.size());
   GuiPopUpMenuCtrl* menu = models()->getModelMenu();
   ASSERT_EQ(3u, menu->getEntryCount());
   EXPECT_STREQ("doom", menu->getEntry(0).text);
   EXPECT_STREQ("ghost", menu->getEntry(1).text);
   EXPECT_STREQ("soldier", menu->getEntry(2).text);

   ConsoleCapture capture;
   viewer->deleteObject();
   viewer = new GuiModelViewer;
   ASSERT_TRUE(viewer->registerObject("GUI_ModelViewer"));
   keep(viewer->getGrid());
   EXPECT_TRUE(logged(capture, "Model viewer: skipped the script common/client/mission.cs"));
   EXPECT_TRUE(logged(capture, "Model viewer: skipped the script vexa/server/scripts/fx/water.cs"));
   EXPECT_FALSE(logged(capture, "skipped the script common/client/metrics.cs"));
   EXPECT_FALSE(logged(capture, "skipped the script vexa/server/scripts/avatars/modelmap.cs"));
   // The statistics show the metrics functions' texts.
   Con::setVariable("$viewerParticles", "7");
   viewer->getStatisticsCtrl()->tick();
   EXPECT_EQ("fps 60\nparticles 7", textOf(viewer->getStatisticsCtrl()->getText()));
}

TEST_F(ModelViewerTest, AModelWithoutDatablockShowsNothing)
{
   setModel("soldier", "2", "5");
   ASSERT_EQ(2u, viewer->getModels().size());
   SimObjectPtr<Unit> old = viewer->getModels()[0];
   // The soldier's datablock does not stand in for the next model's.
   setModel("ghost", "2", "5");
   EXPECT_TRUE(viewer->getModels().empty());
   EXPECT_FALSE(old);
   // The type made for the figures is gone again.
   EXPECT_EQ(nullptr, Sim::findObject("ViewedModel"));
}

TEST_F(ModelViewerTest, ImagesTakeTheLowestFreeSlotAndRemovedSlotsAreReused)
{
   setModel("soldier", "2", "5");
   ImagesCtrl* images = viewer->getImagesCtrl();
   ASSERT_FALSE(images->getImageNames().empty());
   const std::string image = images->getImageNames()[0];
   for (S32 i = 0; i < 5; ++i)
      images->addImage(image);
   EXPECT_EQ((std::vector<S32>{0, 1, 2, 3, 4}), images->getSlots());
   for (Unit* unit : viewer->getModels())
      EXPECT_TRUE(unit->getMountedSlotMask() & (1u << 3));

   // Its own button removes a row; the rows below move up.
   ASSERT_NE(nullptr, images->getRow(3));
   SimObjectPtr<GuiControl> fourth = images->getRow(4);
   const S32 fourthTop = fourth->getPosition().y;
   screenTest::click(images->getRow(3)->getRemoveButton());
   EXPECT_EQ((std::vector<S32>{0, 1, 2, 4}), images->getSlots());
   for (Unit* unit : viewer->getModels())
      EXPECT_FALSE(unit->getMountedSlotMask() & (1u << 3));
   EXPECT_EQ(fourthTop - ImagesCtrl::RowHeight, fourth->getPosition().y);
   EXPECT_EQ(4 * ImagesCtrl::RowHeight, images->getList()->getExtent().y);

   images->addImage(image);
   EXPECT_EQ((std::vector<S32>{0, 1, 2, 3, 4}), images->getSlots());
   EXPECT_EQ(image, images->getRow(3)->getNameField()->getText());
   // The panel ends a row below the list.
   GuiExScrollDummy* list = images->getList();
   EXPECT_EQ(list->getPosition().y + list->getExtent().y + ImagesCtrl::RowHeight, images->getExtent().y);

   for (S32 i = 0; i < 6; ++i)
      images->addImage(image);
   EXPECT_EQ(10u, images->getSlots().size());
   EXPECT_EQ(9, images->getSlots().back());
}

TEST_F(ModelViewerTest, TheCheckBoxShowsAndHidesTheGround)
{
   Grid* grid = viewer->getGrid();
   ASSERT_NE(nullptr, grid);
   EXPECT_EQ(nullptr, grid->getTexture());
   GuiCallbackCheckBox* box = viewer->getGroundCheckBox();
   EXPECT_FALSE(box->isStateOn());
   viewer->showGround(true);
   EXPECT_TRUE(box->isStateOn());
   ASSERT_NE(nullptr, grid->getTexture());
   EXPECT_EQ(256u, grid->getTexture()->getBitmapWidth());
   viewer->showGround(false);
   EXPECT_FALSE(box->isStateOn());
   EXPECT_EQ(nullptr, grid->getTexture());
}

TEST_F(ModelViewerTest, ScriptsThatDeleteTheViewerOrAModelAreSurvived)
{
   setModel("soldier", "4", "5");
   ASSERT_EQ(4u, viewer->getModels().size());
   viewer->getModels()[1]->deleteObject();
   viewer->advanceModels(0.1f);
   viewer->setAnimation("root");
   EXPECT_EQ(3u, viewer->getModels().size());

   // The datablock method of "Doom" deletes the viewer on the way.
   setModel("doom", "4", "5");
   EXPECT_FALSE(viewer);

   // A panel deleted by its own script while the set-up makes it: the
   // viewer goes on without it.
   eval("package ViewerPanelGone { function ImagesCtrl::onAdd(%this) { %this.delete(); } };"
        "activatePackage(ViewerPanelGone);");
   viewer = new GuiModelViewer;
   ASSERT_TRUE(viewer->registerObject("GUI_ModelViewer"));
   eval("deactivatePackage(ViewerPanelGone);");
   keep(viewer->getGrid());
   EXPECT_EQ(nullptr, viewer->getImagesCtrl());
   ASSERT_NE(nullptr, viewer->getStatisticsCtrl());
   ASSERT_NE(nullptr, viewer->getGroundCheckBox());
   setModel("soldier", "1", "5");
   EXPECT_EQ(1u, viewer->getModels().size());
}

TEST_F(ModelViewerTest, WithoutTheModelTableTheMenusStayEmptyAndTheButtonsDoNothing)
{
   viewer->deleteObject();
   // The table's script runs again with the next viewer: a ModelMap of
   // another class under the name keeps it from being one.
   Sim::findObject("ModelMap")->deleteObject();
   eval("new ScriptObject(ModelMap);");
   viewer = new GuiModelViewer;
   ASSERT_TRUE(viewer->registerObject("GUI_ModelViewer"));
   keep(viewer->getGrid());
   EXPECT_EQ(0u, models()->getModelMenu()->getEntryCount());
   EXPECT_EQ(0u, viewer->getImagesCtrl()->getImageMenu()->getEntryCount());
   models()->onSetModel();
   models()->onSetAnimation();
   viewer->getImagesCtrl()->onSetImage();
   EXPECT_TRUE(viewer->getModels().empty());
   EXPECT_TRUE(viewer->getImagesCtrl()->getSlots().empty());
}

// The grid's render instances filed since the last call (the bins emptied).
static int gridInstancesFiled(const Grid* grid)
{
   int filed = 0;
   for (U32 bin = 0; bin < RenderInstManager::NumBins; ++bin)
      if (RenderElemMgr* elements = gRenderInstManager.getBin(bin))
         for (const auto& element : elements->getElements())
            filed += element.inst->obj == grid;
   gRenderInstManager.clear();
   return filed;
}

TEST_F(ModelViewerTest, TheGroundIsOneSquareOfTwentyDrawnOnlyWithItsTexture)
{
   auto scene = std::make_unique<ClientSceneForTest>();
   SceneState& state = scene->state;
   gRenderInstManager.init();
   auto* grid = new Grid;
   grid->makeClientOnly();
   ASSERT_TRUE(grid->registerObject());
   keep(grid);

   grid->prepareRender(&state, 1, 0, false);
   const int bare = gridInstancesFiled(grid);
   grid->setTexture(GuiModelViewer::GroundTexture);
   grid->prepareRender(&state, 2, 0, false);
   grid->prepareRender(&state, 2, 0, false);
   const int textured = gridInstancesFiled(grid);
   window->device->clearLog();
   grid->renderObject(&state, nullptr);
   const std::vector<GFXRecord> draws = window->device->recordsOf(GFXRecord::Draw);
   grid->setTexture("");
   grid->prepareRender(&state, 3, 0, false);
   const int hidden = gridInstancesFiled(grid);

   grid->deleteObject();
   scene.reset();

   EXPECT_EQ(0, bare);
   EXPECT_EQ(1, textured) << "once per pass";
   EXPECT_EQ(0, hidden);
   ASSERT_EQ(1u, draws.size());
   EXPECT_EQ(U32(GFXTriangleFan), draws[0].a);
   EXPECT_EQ(2u, draws[0].c);
   ASSERT_EQ(GFXVertexPCT::FormatCode, draws[0].d);
   ASSERT_EQ(4 * sizeof(GFXVertexPCT), draws[0].vertices.size());
   const auto* corners = reinterpret_cast<const GFXVertexPCT*>(draws[0].vertices.data());
   const Point3F wanted[4] = {{-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}};
   const Point2F uv[4] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
   for (int i = 0; i < 4; ++i)
   {
      EXPECT_EQ(wanted[i], corners[i].point) << i;
      EXPECT_EQ(uv[i].x, corners[i].texCoord.x) << i;
      EXPECT_EQ(uv[i].y, corners[i].texCoord.y) << i;
   }
   EXPECT_NE(std::string::npos, draws[0].textureName.find("test_ground")) << draws[0].textureName;
}
