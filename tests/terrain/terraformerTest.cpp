// The terraformer through its script methods: every noise, operation and
// mask at size 16 against the plain reference tools/terraformerReference.py,
// the seed formula, the edge cases of the words and counts, the guards
// against flat data and bad sizes, and its terrain, file and bitmap output.
#include "terrainTestSupport.h"

#include "core/fileStream.h"
#include "editor/guiTerrPreviewCtrl.h"
#include "editor/terraformer.h"
#include "gfx/bitmap/gBitmap.h"
#include "platform/platformTimer.h"

#include <cmath>
#include <sstream>

namespace
{
// The trailing space lets callers append a subcommand directly, such as "batch" or "seed 0 1". The
// single quotes keep a tools path with spaces as one shell word.
std::string referenceCommand()
{
   return std::string("python3 '") + THAUM_TOOLS + "/terraformerReference.py' ";
}

// "method|a|b" as the script call TF.method("a", "b");
std::string scriptCall(const std::string& call)
{
   // Empty fields between separators count, so "mergeMasks||1" becomes TF.mergeMasks("", "1"). A
   // trailing separator adds no argument, because getline finds nothing after it. Nothing is
   // escaped, so an argument must not hold a quote or a bar.
   std::istringstream parts(call);
   std::string name, arg, script;
   std::getline(parts, name, '|');
   script = "TF." + name + "(";
   for (bool first = true; std::getline(parts, arg, '|'); first = false)
      script += (first ? "\"" : ", \"") + arg + "\"";
   return script + ");";
}

std::vector<double> numbers(const std::string& text)
{
   // Reading stops at the first word that is not a number, so an error text from the script gives
   // a short list. Callers therefore check the count before they compare values.
   std::istringstream in(text);
   std::vector<double> out;
   for (double v; in >> v;)
      out.push_back(v);
   return out;
}

// Fixture around one script object named TF. Tests drive it with script calls, as the editor's
// scripts would, and read the resulting registers through mTf.
class TerraformerTest : public TerrainWorld
{
protected:
   void SetUp() override
   {
      // The base class creates the resource manager, so it must run before the PNG extension can
      // be registered.
      TerrainWorld::SetUp();
      ResourceManager->registerExtension(".png", constructBitmapPNG);
      Con::evaluate("new Terraformer(TF);");
      mTf = dynamic_cast<Terraformer*>(Sim::findObject("TF"));
      ASSERT_TRUE(mTf);
   }
   void TearDown() override
   {
      // Found by name and not through mTf, because expectReference replaces the object. It goes
      // before the base class takes down the scene graphs and the resource manager.
      if (SimObject* tf = Sim::findObject("TF"))
         tf->deleteObject();
      TerrainWorld::TearDown();
   }

   // Return values are dropped; a test that needs one evaluates the call itself. Order matters,
   // since the calls share TF's registers and its terrain settings.
   void run(const std::vector<std::string>& calls)
   {
      for (const std::string& call : calls)
         Con::evaluate(scriptCall(call).c_str());
   }
   // Returns a copy, so a result kept from one call survives a later call that overwrites the
   // register. Asking for an unused register creates it with zeros at the current size.
   std::vector<F32> values(S32 reg) { return mTf->getRegister(reg)->values; }

   // The reference's answers to cases (an output and the calls), one line each.
   std::vector<std::string> referenceAnswers(const std::vector<std::pair<std::string, std::vector<std::string>>>& cases)
   {
      std::string input;
      for (const auto& [output, calls] : cases)
      {
         // One line per case, split by tabs because the calls themselves hold bars and spaces: 16,
         // the output wanted, then the calls, as in 16, values:1, setTerrainInfo|16|8|100|300|0,
         // fBm|1|2|0.5|Normal|7.
         input += "16\t" + output;
         for (const std::string& call : calls)
            input += "\t" + call;
         input += "\n";
      }
      // The batch goes through a file so that Python starts once for the whole list and not once
      // per case.
      const std::filesystem::path file = mRoot / "cases.txt";
      writeFileText(file.string(), input);
      std::istringstream lines(commandOutput(referenceCommand() + "batch < '" + file.string() + "'"));
      std::vector<std::string> answers;
      for (std::string line; std::getline(lines, line);)
         answers.push_back(line);
      return answers;
   }

   // Runs each case's calls here, at size 16, on a fresh terraformer and in
   // the reference; the case's register must agree within 1e-4 and vary.
   void expectReference(const std::vector<std::pair<std::vector<std::string>, S32>>& cases)
   {
      std::vector<std::pair<std::string, std::vector<std::string>>> batch;
      for (const auto& [calls, reg] : cases)
      {
         // Both sides get the same starting settings. A case that needs others, such as a water
         // level of 0.4, calls setTerrainInfo again and so overrides these.
         std::vector<std::string> all = {"setTerrainInfo|16|8|100|300|0"};
         all.insert(all.end(), calls.begin(), calls.end());
         batch.emplace_back("values:" + std::to_string(reg), all);
      }
      const std::vector<std::string> answers = referenceAnswers(batch);
      // Answers are matched to cases by position alone, so a script that stopped early must end
      // the test here, before answers[c] reads past the end.
      ASSERT_EQ(cases.size(), answers.size());
      for (size_t c = 0; c < cases.size(); ++c)
      {
         SCOPED_TRACE(cases[c].first.back());
         // A new object keeps registers, shifts and noise tables of one case out of the next. This
         // leaves mTf dangling until it is looked up again just below.
         Con::evaluate("TF.delete(); new Terraformer(TF);");
         mTf = dynamic_cast<Terraformer*>(Sim::findObject("TF"));
         run(batch[c].second);
         const std::vector<double> expected = numbers(answers[c]);
         const std::vector<F32> actual = values(cases[c].second);
         ASSERT_EQ(256u, expected.size());
         ASSERT_EQ(256u, actual.size());
         // The largest distance of a reference value from the first one. Two results that are both
         // constant would agree without testing the method, so the spread must exceed ten times
         // the tolerance.
         double spread = 0.0;
         for (size_t k = 0; k < actual.size(); ++k)
         {
            EXPECT_NEAR(expected[k], actual[k], 1e-4) << "point " << k;
            spread = std::max(spread, std::fabs(expected[k] - expected[0]));
         }
         EXPECT_GT(spread, 1e-3) << "a flat result proves little";
      }
   }

   Terraformer* mTf = nullptr;
};

// The usual source for other operations: noise in register 1 with seed 7.
const std::string Fbm = "fBm|1|2|0.5|Normal|7";

TEST_F(TerraformerTest, NoiseMatchesTheReference)
{
   // Each entry pairs the calls with the register to compare, which must be the one the last call
   // writes.
   expectReference({
      {{Fbm}, 1},
      {{"fBm|1|3|0.8|very high|11"}, 1},
      {{"fBm|1|5|0.2|Very Low|-4"}, 1},
      {{"fBm|1|2|0.5|Low|0"}, 1}, // a first seed of 0 builds the tables
      {{"rigidMultiFractal|2|2|0.6|High|5"}, 2},
      {{"rigidMultiFractal|2|1|1|Normal|0"}, 2},
      {{"sinus|3|0.2 0.8 0.5 1|9"}, 3},
      {{"canyon|4|3|0.4|13"}, 4},
   });
}

TEST_F(TerraformerTest, OperationsMatchTheReference)
{
   // For blend, the canyon call first fills register 2 as the second operand and register 3 takes
   // the result. The words subtract, Multiply and MAX differ in case on purpose, as the operation
   // is matched without regard to it.
   const std::vector<std::pair<std::vector<std::string>, S32>> cases = {
      {{Fbm, "scale|1|2|-5|20"}, 2},
      {{Fbm, "smooth|1|1|0.7|3"}, 1}, // source and destination in one register
      {{"setTerrainInfo|16|8|100|300|0.4", Fbm, "smoothWater|1|2|0.9|2"}, 2},
      {{"rigidMultiFractal|1|2|0.6|High|5", "smoothRidges|1|2|0.5|2"}, 2},
      {{Fbm, "filter|1|2|0 0.8 0.3 1"}, 2},
      {{Fbm, "canyon|2|3|0.4|13", "blend|1|2|3|0.3|subtract"}, 3},
      {{Fbm, "canyon|2|3|0.4|13", "blend|1|2|3|0.6|Multiply"}, 3},
      {{Fbm, "canyon|2|3|0.4|13", "blend|1|2|3|0.5|MAX"}, 3},
      {{Fbm, "turbulence|1|2|0.6|3"}, 2},
      {{Fbm, "erodeHydraulic|1|2|4|0 1"}, 2},
      {{Fbm, "erodeThermal|1|2|20|30|3"}, 2},
   };
   expectReference(cases);
}

TEST_F(TerraformerTest, MasksMatchTheReference)
{
   // Flags are given both as words and as digits, since scripts may use either. Where the flag is
   // on, an earlier call fills the register that the last argument names.
   const std::vector<std::pair<std::vector<std::string>, S32>> cases = {
      {{Fbm, "maskFBm|2|4|0.5|21|0 0.5 1|false|0"}, 2},
      {{"canyon|1|2|0.3|3", "maskFBm|2|4|0.5|21|0 0.5 1|true|1"}, 2},
      {{Fbm, "maskHeight|1|2|1 0.2 0.7|false|0"}, 2},
      {{Fbm, "setTerrainInfo|16|8|100|30|0", "maskSlope|1|2|0 0.6 1|0|0"}, 2},
      {{Fbm, "canyon|5|2|0.3|3", "maskSlope|1|2|0 1|1|5"}, 2},
      {{"setTerrainInfo|16|8|100|300|0.35", Fbm, "maskWater|1|2|0|0"}, 2},
      {{Fbm, "maskHeight|1|2|0 1|0|0", "maskFBm|3|2|0.4|9|1 0|0|0", "mergeMasks|2 3 1|4"}, 4},
   };
   expectReference(cases);
}

TEST_F(TerraformerTest, GenerateSeedIsThe32BitFormulaOfVirtualTime)
{
   // The last time is above 2147483647, so a formula that treats the time as signed would give
   // itself away.
   const U32 times[] = {0, 1, 32, 1000, 123456, 4000000000u};
   std::string command = referenceCommand() + "seed";
   for (U32 t : times)
      command += " " + std::to_string(t);
   // A double holds 32-bit integers exactly, so reading the seeds through numbers() loses nothing.
   const std::vector<double> expected = numbers(commandOutput(command));
   ASSERT_EQ(std::size(times), expected.size());
   for (size_t k = 0; k < expected.size(); ++k)
   {
      const S32 seed = Terraformer::generateSeed(times[k]);
      EXPECT_EQ(S64(expected[k]), seed) << times[k];
      EXPECT_GE(seed, 0);
   }
   // The script call takes its time from the platform. The comparison below relies on virtual time
   // standing still between the two statements.
   const S32 now = std::stoi(Con::evaluate("return TF.generateSeed();"));
   EXPECT_EQ(Terraformer::generateSeed(Platform::getVirtualTime()), now);
}

// Pairs of call lists that must leave register 1 equal, and one that must not.
TEST_F(TerraformerTest, WordsCountsAndIntervalsFollowTheirRules)
{
   struct Case
   {
      // Two calls that both write register 1, and whether their results must be identical.
      std::string a, b;
      bool same;
   };
   // The number after the register is held between 1 and 128: 0 acts as 1 and 500 as 128, while
   // the pair 128 and 64 shows that the ceiling is not lower. An unknown word falls back to a
   // default, steep to Normal and divide to add.
   const Case cases[] = {
      {"fBm|1|0|0.5|Normal|3", "fBm|1|1|0.5|Normal|3", true},
      {"fBm|1|500|0.5|Normal|3", "fBm|1|128|0.5|Normal|3", true},
      {"fBm|1|128|0.5|Normal|3", "fBm|1|64|0.5|Normal|3", false},
      {"fBm|1|2|0.5|high|3", "fBm|1|2|0.5|HIGH|3", true},
      {"fBm|1|2|0.5|high|3", "fBm|1|2|0.5|Normal|3", false},
      {"fBm|1|2|0.5|steep|3", "fBm|1|2|0.5|Normal|3", true},
      {"fBm|1|2|0.5|Very High|3", "fBm|1|2|0.5|High|3", false},
      {"blend|2|3|1|0.4|divide", "blend|2|3|1|0.4|add", true},
   };
   // At size 256 every octave and interval samples between lattice points.
   run({"setTerrainInfo|256|8|100|300|0", "fBm|2|2|0.5|Normal|5", "canyon|3|2|0.5|8"});
   for (const Case& c : cases)
   {
      run({c.a});
      // Must be copied before the second call, which overwrites the same register. The blend
      // inputs in registers 2 and 3 are left alone by the cases, so they stay valid throughout.
      const std::vector<F32> first = values(1);
      run({c.b});
      EXPECT_EQ(c.same, first == values(1)) << c.a << " / " << c.b;
   }
   // min and max together make the sum, point by point.
   run({"blend|2|3|4|0.4|min", "blend|2|3|5|0.4|max", "blend|2|3|6|0.4|add"});
   // For any two numbers the smaller plus the larger is their sum, as 3 and 5 give 8 either way.
   // This holds here only if the three operations weight their operands alike.
   const std::vector<F32> low = values(4), high = values(5), sum = values(6);
   for (size_t k = 0; k < sum.size(); ++k)
   {
      EXPECT_LE(low[k], high[k]);
      EXPECT_NEAR(sum[k], low[k] + high[k], 1e-3);
   }
}

TEST_F(TerraformerTest, CopiesClearsAndWaterMarks)
{
   run({"setTerrainInfo|16|8|100|300|0", "fBm|1|2|0.5|Normal|5"});
   // Kept aside because the last call of the next list clears register 1.
   const std::vector<F32> source = values(1);
   // The order counts: mergeMasks with no sources writes zeros into register 1, which the four
   // calls before it still read.
   run({"smooth|1|2|0.7|0", "smooth|1|3|0|4", "filter|1|4|0 1", "maskWater|1|5|0|0", "mergeMasks||1"});
   EXPECT_EQ(source, values(2)); // 0 iterations copy
   EXPECT_EQ(source, values(3)); // factor 0 keeps every value
   // With a water level of 0 only points at the lowest height are under water, so the mask is 1
   // exactly there.
   const F32 lowest = *std::min_element(source.begin(), source.end());
   for (size_t k = 0; k < 256; ++k)
   {
      // The curve from 0 to 1 is a straight line and maps each height to itself, apart from
      // rounding in the trip through the normalised range.
      EXPECT_NEAR(source[k], values(4)[k], 1e-5) << k;
      EXPECT_EQ(source[k] == lowest ? 1.0f : 0.0f, values(5)[k]) << k;
      EXPECT_EQ(0.0f, values(1)[k]);
   }
   // Factor 1: the centre does not count, so a single peak spreads to its ring.
   run({"clearRegister|6"});
   // A peak of 12 gives whole numbers: the four direct neighbours receive 2 each and the four
   // diagonal ones 1 each, and 4 * 2 + 4 * 1 is 12 again, so the total height is kept.
   mTf->getRegister(6)->at(5, 5) = 12.0f;
   run({"smooth|6|7|1|1"});
   EXPECT_EQ(0.0f, mTf->getRegister(7)->at(5, 5));
   EXPECT_FLOAT_EQ(2.0f, mTf->getRegister(7)->at(5, 6));
   EXPECT_FLOAT_EQ(1.0f, mTf->getRegister(7)->at(4, 4));
}

TEST_F(TerraformerTest, FlatDataNewRegistersAndBadSizesAreSafe)
{
   run({"setTerrainInfo|16|8|100|300|0"});
   EXPECT_EQ(std::vector<F32>(256, 0.0f), values(40)); // created zero-filled
   // The source has no height range, so normalising it would divide zero by zero. A NaN would fail
   // the comparisons below, because it equals nothing, not even itself.
   run({"scale|40|41|3|9", "blend|40|40|42|0.5|add", "filter|40|43|0 1", "maskHeight|40|44|0 1|0|0"});
   // With no range to stretch, scale answers its lower bound, 3.
   EXPECT_EQ(std::vector<F32>(256, 3.0f), values(41));
   EXPECT_EQ(std::vector<F32>(256, 0.0f), values(42));
   EXPECT_EQ(std::vector<F32>(256, 0.0f), values(43));
   EXPECT_EQ(std::vector<F32>(256, 0.0f), values(44));
   for (const char* size : {"0", "-3", "5000"})
   {
      ConsoleCapture capture;
      Con::evaluate((std::string("TF.setTerrainInfo(") + size + ", 8, 100, 300, 0);").c_str());
      EXPECT_EQ(1u, capture.errors().size()) << size;
      // A refused size leaves the previous one in force.
      EXPECT_EQ(16, mTf->getSize());
   }
   // Huge shifts and radii wrap like any other coordinate.
   run({"fBm|46|2|0.5|Normal|5", "setShift|1e30|-1e30", "turbulence|46|47|1|1e30", "saveHeightField|46|game/big.raw"});
   // 16 * 16 points of two bytes each. The file also shows that the calls with shifts and a radius
   // of 1e30 came to an end.
   EXPECT_EQ(512u, readFileBytes(mRoot / "game/big.raw").size());
   // A register made at size 16 stays safe under size 32's loops.
   run({"setTerrainInfo|32|8|100|300|0", "fBm|40|2|0.5|Normal|5", "smooth|40|45|0.5|2"});
   // A register keeps the size it was created with, so 40 still has 16 * 16 values after fBm ran
   // at size 32. Register 45 is first used here and gets 32 * 32.
   EXPECT_EQ(256u, values(40).size());
   EXPECT_EQ(1024u, values(45).size());
}

// --- terrain and files ---------------------------------------------------------------------------

TEST_F(TerraformerTest, SetTerrainWritesHeightWordsThatTerrainDataReadsBack)
{
   TerrainBlock* block = makeBlock(install("hills.ter"));
   ASSERT_TRUE(block);
   // No setTerrainInfo is needed: a new terraformer already has size 256, minimum height 100 and
   // range 300, which the expected values below rely on.
   run({"fBm|1|4|0.5|Normal|17", "setTerrain|1", "terrainData|2"});
   const TerrainFile& file = *block->getFile();
   const Terraformer::Range range = mTf->getMinMax(*mTf->getRegister(1));
   // Start at the opposite ends so that the first point replaces both.
   U16 lowest = 65535, highest = 0;
   F64 wordError = 0.0, readError = 0.0;
   for (S32 y = 0; y < 256; ++y)
      for (S32 x = 0; x < 256; ++x)
      {
         const F32 v = mTf->getRegister(1)->at(x, y);
         // The register's own range is mapped to 0 to 1, then to heights 100 to 400, and stored in
         // steps of 1/32. The lowest point becomes 3200, the middle 32 * 250 = 8000 and the
         // highest 12800.
         const F64 expected = 32.0 * (100.0 + (F64(v) - range.min) * 300.0 / (F64(range.max) - range.min));
         wordError = std::max(wordError, std::fabs(expected - file.getHeight(x, y)));
         readError = std::max(readError, std::fabs(file.getHeight(x, y) / 32.0 - mTf->getRegister(2)->at(x, y)));
         lowest = std::min(lowest, file.getHeight(x, y));
         highest = std::max(highest, file.getHeight(x, y));
      }
   // Dropping the fraction can cost almost one whole word, and the rest of the margin covers float
   // rounding.
   EXPECT_LT(wordError, 1.01);
   EXPECT_LE(readError, 1.0 / 32.0);
   EXPECT_EQ(3200, lowest);
   // The top may land one word short of 12800 when rounding leaves it just below the whole number.
   EXPECT_GE(highest, 12799);
   EXPECT_LE(highest, 12800);
   // A flat register gives the minimum height; heights clamp to 16 bits.
   run({"clearRegister|3", "setTerrain|3"});
   EXPECT_EQ(3200, file.getHeight(17, 99));
   run({"setTerrainInfo|256|8|2000|3000|0", "setTerrain|1"});
   // The lowest height, 2000, still fits as 64000. The highest, 5000, would need 160000 and is
   // held at 65535.
   EXPECT_EQ(64000, *std::min_element(file.mHeightMap, file.mHeightMap + 65536));
   EXPECT_EQ(65535, *std::max_element(file.mHeightMap, file.mHeightMap + 65536));
   run({"setTerrainInfo|256|8|-50|20|0", "setTerrain|1"});
   // Heights from -50 to -30 are all negative. The words are unsigned, so a maximum of 0 proves
   // that each of them is 0.
   EXPECT_EQ(0, *std::max_element(file.mHeightMap, file.mHeightMap + 65536));
}

TEST_F(TerraformerTest, TerrainReadsNeedABlockOfTheTerrainsSize)
{
   {
      // The inner block ends this capture before the file cases begin. The noise put into register
      // 1 first makes it visible that terrainData clears its destination when it finds no terrain.
      ConsoleCapture capture;
      EXPECT_EQ(std::string("0"), Con::evaluate("return TF.setTerrain(1);")); // no terrain
      run({"fBm|1|4|0.5|Normal|17", "terrainData|1"});
      EXPECT_EQ(std::vector<std::string>{"Terraformer::terrainData - TerrainBlock 'terrain' not found."},
                capture.warnings());
      EXPECT_EQ(std::vector<F32>(65536, 0.0f), values(1));
   }
   const std::string file = install("hills.ter");
   std::unique_ptr<TerrainFile> expected = loadTerrainFixture("hills.ter");
   run({"fBm|1|4|0.5|Normal|17", "terrainFile|1|" + file});
   // Dividing a 16-bit word by 32 is exact in a float, so equality can be asked for without a
   // tolerance.
   EXPECT_EQ(expected->getHeight(31, 200) / 32.0f, mTf->getRegister(1)->at(31, 200));
   EXPECT_EQ(expected->getHeight(255, 3) / 32.0f, mTf->getRegister(1)->at(255, 3));
   ConsoleCapture capture;
   run({"terrainFile|1|game/terrains/none.ter"});
   EXPECT_EQ(std::vector<F32>(65536, 0.0f), values(1));
   // There is still no block named Terrain, yet terrainData reports the block size: the size is
   // checked before the block is looked up. Register 7 starts with noise and must end as zeros.
   run({"setTerrainInfo|64|8|100|300|0", "fBm|7|4|0.5|Normal|17", "terrainData|7", "terrainFile|7|" + file});
   EXPECT_EQ(std::vector<F32>(64 * 64, 0.0f), values(7));
   EXPECT_EQ((std::vector<std::string>{"Terraformer::terrainFile - invalid terrain file "
                                       "'game/terrains/none.ter'.",
                                       "Terraformer::terrainData - invalid blocksize.",
                                       "Terraformer::terrainFile - invalid blocksize."}),
             capture.errors());
}

TEST_F(TerraformerTest, SaveHeightFieldWritesTheReferenceBytes)
{
   // The shift is part of the list because the reference must apply it too before it makes the
   // same noise.
   const std::vector<std::string> calls = {"setTerrainInfo|16|8|100|300|0", "setShift|3|-2", Fbm};
   run(calls);
   // The folder game/out does not exist yet, so saving also has to create it.
   EXPECT_EQ(std::string("1"), Con::evaluate("return TF.saveHeightField(1, \"game/out/heights.raw\");"));
   const std::vector<std::string> answers = referenceAnswers({{"words:1", calls}});
   ASSERT_EQ(1u, answers.size());
   const std::string hex = answers[0];
   const std::vector<U8> bytes = readFileBytes(mRoot / "game/out/heights.raw");
   std::string actual;
   for (U8 b : bytes)
   {
      // Two digits and the terminator. The leading zero matters, as 10 must read 0a to line up
      // with the reference's text.
      char digits[3];
      std::snprintf(digits, sizeof(digits), "%02x", b);
      actual += digits;
   }
   EXPECT_EQ(512u, bytes.size());
   EXPECT_EQ(hex, actual);
}

TEST_F(TerraformerTest, UnwritableFilesAnswerFalseWithAnError)
{
   run({"setTerrainInfo|16|8|100|300|0", Fbm});
   // A path that climbs out of the data root, an absolute path and no name at all are each refused
   // by both methods.
   for (const char* method : {"saveHeightField", "saveGreyscale"})
      for (const char* name : {"../outside.raw", "/abs/file.png", ""})
      {
         ConsoleCapture capture;
         EXPECT_EQ(std::string("0"),
                   Con::evaluate((std::string("return TF.") + method + "(1, \"" + name + "\");").c_str()))
            << method << " " << name;
         const std::vector<std::string> errors = capture.errors();
         ASSERT_FALSE(errors.empty()) << method << " " << name;
         // Lower layers may print errors of their own first, so only the last one must begin with
         // the method's name.
         EXPECT_EQ(0u, errors.back().find(std::string("Terraformer::") + method)) << errors.back();
      }
}
// --- bitmaps ------------------------------------------------------------------------------------

// The colour rule, written out: black to green by l above the water level,
// black to blue by l / level at or below it.
std::vector<U8> colourRule(const std::vector<F32>& values, S32 size, F64 water)
{
   // The values must not be all equal, because the difference of these two is the divisor below.
   const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
   std::vector<U8> rgb;
   for (S32 row = 0; row < size; ++row)
      for (S32 x = 0; x < size; ++x)
      {
         // Image rows run from the top down and register rows from the bottom up, so at size 16
         // row 0 shows y = 15.
         const F64 l = (F64(values[size_t(x + (size - 1 - row) * size)]) - *lo) / (F64(*hi) - *lo);
         // A level of 0 means no water. Without that test the lowest point, with l = 0, would
         // count as under water and be divided by 0.
         const bool below = water > 0.0 && l <= water;
         const F64 t = below ? l / water : l;
         const U8 target[3] = {20, U8(below ? 20 : 255), U8(below ? 255 : 20)};
         // Adding 0.5 before the cut rounds to the nearest step. Without water l = 0.5 gives 10,
         // 128, 10; with l = 0.2 under a level of 0.4, t is also 0.5 and the colour is 10, 10,
         // 128.
         for (U8 c : target)
            rgb.push_back(U8(S32(t * c + 0.5)));
      }
   return rgb;
}

std::vector<U8> decodedRGB(const std::filesystem::path& png)
{
   // Raw output has no header, just three bytes per pixel from the top row down, the same layout
   // that colourRule builds. A separate decoder keeps a fault shared by our PNG writer and reader
   // from going unnoticed.
   const std::string bytes = commandOutput("convert '" + png.string() + "' -depth 8 rgb:-");
   return std::vector<U8>(bytes.begin(), bytes.end());
}

TEST_F(TerraformerTest, SaveGreyscaleWritesTheColourCodeThatImageMagickReads)
{
   // The first level brings in the blue branch, the second switches water off.
   for (const char* water : {"0.4", "0"})
   {
      SCOPED_TRACE(water);
      run({std::string("setTerrainInfo|16|8|100|300|") + water, Fbm});
      EXPECT_EQ(std::string("1"), Con::evaluate("return TF.saveGreyscale(1, \"game/out/colours.png\");"));
      const std::vector<U8> decoded = decodedRGB(mRoot / "game/out/colours.png");
      EXPECT_EQ(colourRule(values(1), 16, std::stod(water)), decoded);
      // Loading it back reads the colours through the grey weights.
      EXPECT_EQ(std::string("1"), Con::evaluate("return TF.loadGreyscale(2, \"game/out/colours.png\");"));
      // 16 * 16 pixels of three bytes, checked before the loop takes addresses inside the list.
      ASSERT_EQ(768u, decoded.size());
      for (S32 y = 0; y < 16; ++y)
         for (S32 x = 0; x < 16; ++x)
         {
            const U8* p = &decoded[size_t((x + (15 - y) * 16) * 3)];
            // The three weights add up to 1/256, so pure white reads as 255/256, about 0.996, and
            // not as 1.
            EXPECT_NEAR(p[0] * 0.0011679687 + p[1] * 0.0022929688 + p[2] * 0.0004453125,
                        mTf->getRegister(2)->at(x, y), 1e-6);
         }
   }
}

TEST_F(TerraformerTest, LoadGreyscaleRefusesSmallAndSingleChannelBitmaps)
{
   run({"setTerrainInfo|16|8|100|300|0", Fbm});
   // A refused picture must leave the register as it was, unlike the failed terrain reads, which
   // clear theirs.
   const std::vector<F32> before = values(1);
   struct Picture
   {
      const char* name;
      U32 size;
      GFXFormat format;
   };
   // Each picture breaks one rule only: the first has three channels but is 8 wide where 16 is
   // needed, the second is wide enough but has a single channel.
   for (const Picture& p : {Picture{"game/in/small.png", 8, GFXFormatR8G8B8}, Picture{"game/in/narrow.png", 16, GFXFormatA8}})
   {
      GBitmap bitmap(p.size, p.size, false, p.format);
      FileStream stream;
      ASSERT_TRUE(ResManager::openFileForWrite(stream, p.name));
      ASSERT_TRUE(bitmap.writePNG(stream));
      // Closed before loading, so that the complete file can be read back. The capture starts
      // after it and counts just the errors of loading.
      stream.close();
      ConsoleCapture capture;
      EXPECT_EQ(std::string("0"), Con::evaluate((std::string("return TF.loadGreyscale(1, \"") + p.name + "\");").c_str()));
      EXPECT_EQ(1u, capture.errors().size()) << p.name;
      EXPECT_EQ(before, values(1)) << p.name;
   }
   EXPECT_EQ(std::string("0"), Con::evaluate("return TF.loadGreyscale(1, \"game/in/none.png\");"));
}

TEST_F(TerraformerTest, PreviewsHandTheirBitmapsToThePreviewControl)
{
   Con::evaluate("new GuiTerrPreviewCtrl(TerraPreview);");
   auto* control = dynamic_cast<GuiTerrPreviewCtrl*>(Sim::findObject("TerraPreview"));
   ASSERT_TRUE(control);
   // Stretching the heights to -0.25 to 1.25 makes the preview clamp at both ends.
   run({"setTerrainInfo|16|8|100|300|0.3", Fbm, "scale|1|1|-0.25|1.25", "preview|TerraPreview|1"});
   const GBitmap* grey = control->getPreviewBitmap();
   ASSERT_TRUE(grey);
   ASSERT_EQ(16u, grey->getWidth());
   for (S32 y = 0; y < 16; ++y)
      for (S32 x = 0; x < 16; ++x)
      {
         const F32 v = mTf->getRegister(1)->at(x, y) * 255.0f;
         // The plain preview does not normalise: 0.5 gives 127 with the fraction cut off, -0.25
         // gives 0 and 1.25 gives 255.
         const U8 expected = U8(std::clamp(S32(v), 0, 255));
         const U8* pixel = grey->getAddress(U32(x), U32(15 - y));
         EXPECT_EQ(expected, pixel[0]) << x << " " << y;
         EXPECT_EQ(expected, pixel[2]) << x << " " << y;
      }
   run({"previewScaled|TerraPreview|1"});
   ASSERT_TRUE(control->getPreviewBitmap());
   const std::vector<U8> rule = colourRule(values(1), 16, 0.3);
   // Fetched again after previewScaled, since the control now holds another bitmap and the earlier
   // pointer may no longer be valid.
   const GBitmap* colour = control->getPreviewBitmap();
   // Reads 768 bytes in one run, which requires rows of 48 bytes with no padding between them.
   EXPECT_EQ(rule, std::vector<U8>(colour->getAddress(0, 0), colour->getAddress(0, 0) + 768));
   ConsoleCapture capture;
   run({"preview|TF|1"}); // not a preview control
   EXPECT_EQ(1u, capture.errors().size());
   control->deleteObject();
}
// --- materials ----------------------------------------------------------------------------------

TEST_F(TerraformerTest, MaterialWeightsBecomeAlphaMapsAndTheBaseMaterial)
{
   Heightfield* a = mTf->getRegister(1);
   Heightfield* b = mTf->getRegister(2);
   Heightfield* c = mTf->getRegister(3);
   a->fill(1.0f);
   a->at(4, 9) = 0.0f; // nothing anywhere: all slot 0
   // These weights add up to 1. Times 255 they are 178.5 and 76.5, stored as 178 and 76, and the
   // larger one makes slot 0 the base material.
   a->at(5, 9) = 0.7f, b->at(5, 9) = 0.3f;
   // With a dropped, b is the only weight left and takes the full 255, so the base material
   // becomes slot 1.
   a->at(6, 9) = 0.1f, b->at(6, 9) = 0.9f; // below 15% of the sum: dropped
   // The sum is 0.8, so the shares are 0.25 and 0.75. Both go to slot 0 and add up to 255.
   a->at(7, 9) = 0.2f, c->at(7, 9) = 0.6f; // c shares a's slot
   auto file = std::make_unique<TerrainFile>();
   // The second list gives the material slot of the register at the same position in the first.
   // Even with a single source, the eight alpha maps must exist afterwards.
   Terraformer::computeMaterials({a}, {0}, *file);
   for (U32 s = 0; s < 8; ++s)
      ASSERT_TRUE(file->mMaterialAlphaMap[s]) << s;
   for (const auto& [x, y] : {std::pair{0, 0}, std::pair{255, 17}, std::pair{4, 9}})
   {
      EXPECT_EQ(255, file->mMaterialAlphaMap[0][TerrainGrid::index(x, y)]);
      EXPECT_EQ(0, file->mMaterialAlphaMap[1][TerrainGrid::index(x, y)]);
      EXPECT_EQ(0, file->mBaseMaterialMap[TerrainGrid::index(x, y)]);
   }
   a->at(4, 9) = 0.0f;
   // Registers a and c both feed slot 0, and b feeds slot 1.
   Terraformer::computeMaterials({a, b, c}, {0, 1, 0}, *file);
   struct Expect
   {
      S32 x;
      U8 alpha0, alpha1, base;
   };
   for (const Expect& e : {Expect{4, 255, 0, 0}, Expect{5, 178, 76, 0}, Expect{6, 0, 255, 1}, Expect{7, 255, 0, 0}})
   {
      const U32 index = TerrainGrid::index(e.x, 9);
      EXPECT_EQ(e.alpha0, file->mMaterialAlphaMap[0][index]) << e.x;
      EXPECT_EQ(e.alpha1, file->mMaterialAlphaMap[1][index]) << e.x;
      EXPECT_EQ(e.base, file->mBaseMaterialMap[index]) << e.x;
   }
}

TEST_F(TerraformerTest, SetMaterialsRefusesNineNamesAndNarrowRegisters)
{
   struct Case
   {
      const char *size, *registers, *names, *error;
   };
   // Nine names exceed the eight slots. Register 11 is not used before the second case, so it is
   // created 16 wide there; a number already used at 256 would have kept that width.
   const Case cases[] = {
      {"256", "1 2 3 4 5 6 7 8 9", "a b c d e f g h i", "maximum number of DML Material Exceeded"},
      {"16", "11", "grass", "Terraformer::setMaterials - register 11 is 16 wide; the terrain needs 256."},
      {"256", "1 2", "grass GRASS", nullptr}, // fine, but there is no terrain
   };
   for (const Case& c : cases)
   {
      run({std::string("setTerrainInfo|") + c.size + "|8|100|300|0"});
      ConsoleCapture capture;
      // The answer is 0 in the third case too, for want of a terrain, so only the list of errors
      // tells a refusal from accepted arguments.
      EXPECT_EQ(std::string("0"), Con::evaluate((std::string("return TF.setMaterials(\"") + c.registers +
                                                 "\", \"" + c.names + "\");")
                                                    .c_str()));
      // A null error stands for an empty list and must not reach the std::string constructor,
      // which requires a real pointer.
      EXPECT_EQ(c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, capture.errors());
   }
}
} // namespace
