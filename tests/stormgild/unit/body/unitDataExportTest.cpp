// The data export tools on the battle-unit world: effect scripts written into
// its data root define particle and emitter datablocks; the particle export
// is read by Python's xml.etree (tests/stormgild/unit/body/dumpXmlTree.py),
// and the unit-image export is read back by the unit-resource registry.
#include "../unitWorld.h"

#include "core/fileStream.h"
#include "stormgild/unit/body/unitResources.h"
#include "stormgild/utility/xmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>

namespace
{

// The element outline xml.etree reads from path (only the subtrees named by
// names, when given).
std::string exportedOutline(const std::string& path, const std::string& names = "")
{
   // The path is quoted and stays one argument, while names is left bare so that the shell splits
   // "Turned Unscaled" into two. THAUM_FIXTURES is a string literal joined to its neighbours at
   // compile time.
   const std::string command = "python3 " THAUM_FIXTURES "/../stormgild/unit/body/dumpXmlTree.py '" + path +
                               "' " + names;
   return commandOutput(command);
}

// The effect scripts are written once for the suite but do not run then; the export functions run
// them. Each script appends a word to $FxOrder, which lets a test see which scripts an export ran
// and in what order.
class DataExportTest : public UnitWorld
{
protected:
   static void SetUpTestSuite()
   {
      // This function hides the one in UnitWorld, and the test framework calls only the one it
      // finds here, so the world has to be set up by hand, and before the first script is written
      // and compiled.
      UnitWorld::SetUpTestSuite();
      // The values lie on both sides of the export's limit of 0.0001. inheritedVelFactor and
      // sizes[0] at 0.00005 fall below it and vanish, while sizes[2] at -3 stays because its
      // magnitude counts. Of the colours, key 2 stays for its alpha of 0.25 alone, and keys 1 and
      // 3 are all zero and go.
      writeEffectScript("ThaumarchItem.cs",
                        "$FxOrder = $FxOrder @ \"item \";"
                        // A definition over the old one would keep its picture names.
                        "if (isObject(DragHalf)) DragHalf.delete();"
                        "datablock ParticleData(DragHalf) { dragCoefficient = 0.5; gravityCoefficient = -0.25;"
                        " inheritedVelFactor = 0.00005; constantAcceleration = 3; lifetimeMS = 700;"
                        " lifetimeVarianceMS = 100; useInvAlpha = true; spinRandomMin = -90; spinRandomMax = 90.5;"
                        " colors[0] = \"1 0.5 0 1\"; colors[1] = \"0 0 0 0\"; colors[2] = \"0 0 0 0.25\";"
                        " colors[3] = \"0 0 0 0\"; sizes[0] = 0.00005; sizes[1] = 2; sizes[2] = -3; sizes[3] = 0;"
                        " times[1] = 0.25; times[2] = 0.5; times[3] = 1; };"
                        // Named after the preload, which would load the pictures.
                        "DragHalf.textureName[0] = \"fx/spark\"; DragHalf.textureName[7] = \"fx/smoke\";");
      // Everything set here falls under the limit, so DragTiny is exported with an empty "colors"
      // and without a drag element. Its lifetime, sizes and times are the defaults of the class.
      writeEffectScript("BuildingEmitterImages.cs",
                        "$FxOrder = $FxOrder @ \"building \";"
                        "datablock ParticleData(DragTiny) { dragCoefficient = 0.00005; colors[0] = \"0 0 0 0\";"
                        " colors[1] = \"0 0 0 0\"; colors[2] = \"0 0 0 0\"; colors[3] = \"0 0 0 0\"; };");
      // DragHalf is deleted and defined again whenever its script runs, so an emitter kept from an
      // earlier run would not refer to the new particle. Deleting the emitter makes it look both
      // names up again. This script therefore has to run after the two that define its particles.
      writeEffectScript("emitterImages.cs",
                        "$FxOrder = $FxOrder @ \"images \";"
                        // Its particles are new objects of the old names.
                        "if (isObject(SparkEmitter)) SparkEmitter.delete();"
                        "datablock ParticleEmitterData(SparkEmitter) { ejectionPeriodMS = 20; periodVarianceMS = 5;"
                        " ejectionVelocity = 0; velocityVariance = 0.00005; thetaMin = 10; thetaMax = 0;"
                        " particles = \"DragHalf DragTiny\"; };");
      // BareEmitter names no particles, so its element must end without a "particles" line. The
      // other values exported for it are the defaults of the class.
      writeEffectScript("unitemitters.cs", "$FxOrder = $FxOrder @ \"units \";"
                                           "datablock ParticleEmitterData(BareEmitter) { phiVariance = 180; };");
   }
   void SetUp() override
   {
      // The registry is a single shared object. Without the release, images read in by one test
      // would still be there in the next and would change the number of images it finds.
      UnitResources::release();
      // The scripts only append to this variable, so it has to be emptied before each test or it
      // would also list the runs of earlier ones.
      eval("$FxOrder = \"\";");
   }
   // The function returns void because ASSERT_TRUE leaves it with a plain return. A failure here
   // ends only this function, and the caller goes on to the next script.
   static void writeEffectScript(const char* name, const std::string& text)
   {
      const std::string path = std::string("vexa/server/scripts/fx/") + name;
      FileStream file;
      ASSERT_TRUE(ResManager::openFileForWrite(file, path.c_str()));
      file.writeBytes(U32(text.size()), text.data());
      // The file is closed before it is compiled, so that the compiler finds the complete text on
      // disk.
      file.close();
      // exec runs compiled scripts only.
      eval("compile(\"" + path + "\");");
   }
};

TEST_F(DataExportTest, ParticleExportReadByAnotherReader)
{
   eval("ExportParticleData(\"vexa/export/particles.xml\");");
   // The order matters: both particles must exist before the emitter script that names them runs.
   // The particle export also runs the unit emitter script, which the unit-image export does not.
   EXPECT_EQ("item building images units ", eval("return $FxOrder;"));
   // Floats count when their magnitude exceeds 0.0001; all-zero colour keys
   // leave an empty "colors"; an emitter without particles has no "particles".
   const std::string unitWorldKeys = "      textures\n"
                                     "      colors\n"
                                     "        color r=1.000000 g=1.000000 b=1.000000 a=1.000000\n"
                                     "        color r=1.000000 g=1.000000 b=1.000000 a=1.000000\n"
                                     "        color r=1.000000 g=1.000000 b=1.000000 a=1.000000\n"
                                     "        color r=1.000000 g=1.000000 b=1.000000 a=1.000000\n";
   // There are four sizes but only three times, as a time of 0 is under the limit and gets no
   // line. The same happens to DragHalf, whose script leaves times[0] unset.
   const std::string defaultSizesAndTimes = "      sizes\n"
                                            "        size value=1.000000\n"
                                            "        size value=1.000000\n"
                                            "        size value=1.000000\n"
                                            "        size value=1.000000\n"
                                            "      times\n"
                                            "        times value=1.000000\n"
                                            "        times value=2.000000\n"
                                            "        times value=2.000000\n";
   // BareEmitter sets none of these four, so they are defaults, and the world's own two emitters
   // export the same values.
   const std::string unitWorldEmitter = "      ejectionPeriodMS time=100\n"
                                        "      ejectionVelocity value=2.000000\n"
                                        "      velocityVariance value=1.000000\n"
                                        "      thetaMax value=90.000000\n";
   // Particles and emitters are each listed by name and not in the order of their definition:
   // BareEmitter comes first although its script runs last. Empty slots leave no gap either, so
   // the pictures in slots 0 and 7 of DragHalf follow each other directly. A switch such as
   // useInvAlpha is an element without a value, present only when set.
   const std::string expected = "particlesData\n"
                                "  particles\n"
                                "    particle name=DragHalf\n"
                                "      dragCoefficient value=0.500000\n"
                                "      gravityCoefficient value=-0.250000\n"
                                "      constantAcceleration value=3.000000\n"
                                "      lifetimeMS value=700\n"
                                "      lifetimeVarianceMS value=100\n"
                                "      useInvAlpha\n"
                                "      spinRandomMin value=-90.000000\n"
                                "      spinRandomMax value=90.500000\n"
                                "      textures\n"
                                "        texture name=fx/spark\n"
                                "        texture name=fx/smoke\n"
                                "      colors\n"
                                "        color r=1.000000 g=0.500000 b=0.000000 a=1.000000\n"
                                "        color r=0.000000 g=0.000000 b=0.000000 a=0.250000\n"
                                "      sizes\n"
                                "        size value=2.000000\n"
                                "        size value=-3.000000\n"
                                "      times\n"
                                "        times value=0.250000\n"
                                "        times value=0.500000\n"
                                "        times value=1.000000\n"
                                "    particle name=DragTiny\n"
                                "      lifetimeMS value=1000\n"
                                "      textures\n"
                                "      colors\n" +
                                defaultSizesAndTimes +
                                "    particle name=UnitTestParticle\n"
                                "      lifetimeMS value=1000\n" +
                                unitWorldKeys + defaultSizesAndTimes +
                                "  emitters\n"
                                "    emitter name=BareEmitter\n" +
                                unitWorldEmitter +
                                "    emitter name=GlowEmitter\n" + unitWorldEmitter +
                                "      particles data=UnitTestParticle\n"
                                "    emitter name=PuffEmitter\n" +
                                unitWorldEmitter +
                                "      particles data=UnitTestParticle\n"
                                "    emitter name=SparkEmitter\n"
                                "      ejectionPeriodMS time=20\n"
                                "      periodVarianceMS time=5\n"
                                "      thetaMin value=10.000000\n"
                                "      particles data=DragHalf DragTiny\n";
   EXPECT_EQ(expected, exportedOutline("vexa/export/particles.xml"));
}

TEST_F(DataExportTest, FilesAreWrittenOnlyBelowTheWorkingDirectory)
{
   // The relative and the absolute path used below name this same file, so one existence check
   // covers both spellings.
   const std::string outside = (std::filesystem::current_path().parent_path() / "escapedExport.xml").string();
   // A file left over from elsewhere would make the checks below fail for the wrong reason, so the
   // test stops here if there is one.
   ASSERT_FALSE(std::filesystem::exists(outside));
   for (const char* function : {"ExportParticleData", "ExportUnitImageData"})
      for (const std::string& path : {std::string("../escapedExport.xml"), outside})
      {
         // A new capture for each call ties the refusal to this function and this path; one
         // capture for all four calls would let a single refusal satisfy every check.
         ConsoleCapture capture;
         eval(std::string(function) + "(\"" + path + "\");");
         EXPECT_FALSE(std::filesystem::exists(outside)) << function << " " << path;
         const std::vector<std::string> errors = capture.errors();
         // A line that contains the words is enough, because the export may log other errors as
         // well, such as the one about the fixture's unloadable shape.
         EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
            return line.find("refused to write") != std::string::npos;
         })) << function << " " << path;
      }
}

void expectSameDescription(const UnitImageData& written, const UnitImageData& read)
{
   SCOPED_TRACE(written.name);
   EXPECT_EQ(written.shapeFile, read.shapeFile);
   EXPECT_EQ(written.mountPoint, read.mountPoint);
   // The offset matrix also holds the rotation, which is exported as angles with six decimals.
   // Comparing matrix elements accepts other angles that give the same turn, and the tolerance
   // takes up the rounding.
   for (U32 i = 0; i < 16; ++i)
      EXPECT_NEAR(written.offset[i], read.offset[i], 1e-5f) << "offset element " << i;
   EXPECT_EQ(written.sequenceName, read.sequenceName);
   EXPECT_EQ(written.lifeTime, read.lifeTime);
   EXPECT_EQ(written.maleScale, read.maleScale);
   EXPECT_EQ(written.femaleScale, read.femaleScale);
   EXPECT_EQ(written.maleOffset, read.maleOffset);
   EXPECT_EQ(written.femaleOffset, read.femaleOffset);
   EXPECT_EQ(written.subImages, read.subImages);
   EXPECT_EQ(written.textureFile, read.textureFile);
   EXPECT_EQ(written.textureSlot, read.textureSlot);
   // Only the position of the mount transform is compared; a difference in its rotation would go
   // unnoticed here.
   EXPECT_EQ(written.mountTransform.getPosition(), read.mountTransform.getPosition());
}

TEST_F(DataExportTest, TheRegistryReadsTheUnitImageExportBack)
{
   UnitResources& registry = UnitResources::getInstance();
   // Angles past a quarter turn come back as other angles of the same turn.
   TiXmlDocument tilted;
   // The x and z angles, 2 and 3, are both beyond a quarter turn of about 1.571, which is what
   // brings out the different but equal angles.
   tilted.Parse("<unitResources><effect type=\"Image\" name=\"Tilted\"><offset x=\"-1\" y=\"0.5\" z=\"2\"/>"
                "<rotate x=\"2\" y=\"-1\" z=\"3\"/><maleOffset x=\"0.1\" y=\"0\" z=\"0\"/></effect>"
                "</unitResources>");
   // Tilted joins the images that the registry already holds and is one of the seven counted
   // below.
   ASSERT_TRUE(registry.readFile(tilted));
   eval("ExportUnitImageData(\"vexa/export/unitImages.xml\");");
   EXPECT_EQ("item building images ", eval("return $FxOrder;"));

   const std::shared_ptr<TiXmlDocument> document = Thaumarchs::loadXmlDocument("vexa/export/unitImages.xml");
   ASSERT_TRUE(document);
   // A separate registry takes the export, so nothing it finds can come from the shared one that
   // wrote the file.
   UnitResources read;
   ConsoleCapture capture; // the fixture's unloadable shape complains again
   ASSERT_TRUE(read.readFile(*document));
   // Equal sizes, together with finding each name of the first registry in the second, mean that
   // no image was lost and none was added.
   ASSERT_EQ(registry.getImages().size(), read.getImages().size());
   ASSERT_EQ(7u, read.getImages().size());
   for (const auto& [name, image] : registry.getImages())
   {
      const UnitImageData* again = read.findImage(name);
      ASSERT_TRUE(again) << name;
      expectSameDescription(*image, *again);
   }
   EXPECT_EQ(nullptr, read.findEntry("SelectRing")); // rings are not exported
}

TEST_F(DataExportTest, UnitImageElementsAreWrittenOnlyWhenTheyCarrySomething)
{
   TiXmlDocument extra;
   // Each value has a partner on the other side of its limit. An offset of 0.005 is dropped and
   // one of 0.02 written; a life of -5 is dropped and 250 written; a scale of all ones is dropped,
   // but one axis at 1.5 brings the whole element, with its 1.005. A texture needs both file and
   // slot, so neither effect gets one. A mount point of -1 is written, as it differs from what
   // Turned has without naming any.
   extra.Parse("<unitResources>"
               "<effect type=\"Image\" name=\"Unscaled\"><maleScale x=\"1\" y=\"1\" z=\"1\"/>"
               "<femaleScale x=\"1.5\" y=\"1.005\" z=\"1\"/><maleOffset x=\"0\" y=\"0\" z=\"0\"/>"
               "<femaleOffset x=\"0\" y=\"-0.02\" z=\"0\"/><offset x=\"0\" y=\"0\" z=\"0.005\"/>"
               "<texture file=\"skin\" slot=\"\"/><mount point=\"-1\"/><life time=\"-5\"/>"
               "<subImage name=\"a\"/><subImage name=\"b\"/></effect>"
               "<effect type=\"Image\" name=\"Turned\"><offset x=\"0\" y=\"0\" z=\"0.02\"/>"
               "<rotate x=\"0.5\" y=\"0\" z=\"0\"/><animation sequence=\"spin\"/><life time=\"250\"/>"
               "<shape file=\"common/shapes/unitImage.dts\"/><texture file=\"\" slot=\"body\"/></effect>"
               "</unitResources>");
   ASSERT_TRUE(UnitResources::getInstance().readFile(extra));
   eval("ExportUnitImageData(\"vexa/export/sparse.xml\");");
   // The two names pick these effects out of the export, which also holds the world's own images.
   // Within an effect the elements come in the exporter's fixed order and not in that of the
   // source, where Turned has its shape near the end.
   EXPECT_EQ("effect name=Turned type=Image\n"
             "  shape file=common/shapes/unitImage.dts\n"
             "  offset x=0.000000 y=0.000000 z=0.020000\n"
             "  rotate x=0.500000 y=0.000000 z=0.000000\n"
             "  animation sequence=spin\n"
             "  life time=250\n"
             "effect name=Unscaled type=Image\n"
             "  mount point=-1\n"
             "  femaleScale x=1.500000 y=1.005000 z=1.000000\n"
             "  femaleOffset x=0.000000 y=-0.020000 z=0.000000\n"
             "  subImage name=a\n"
             "  subImage name=b\n",
             exportedOutline("vexa/export/sparse.xml", "Turned Unscaled"));
}

} // namespace
