// libFuzzer target: script calls on a terraformer built from bytes. Each
// call takes a byte for the method and bytes for its arguments (register
// numbers, counts, factors, curve texts, words, block sizes including bad
// ones), so that every operation meets odd sizes, flat, negative and huge
// values and registers made at other sizes. Nothing may crash or read out
// of bounds; registers keep the size they were made with.
#include "editor/terraformer.h"
#include "console/console.h"
#include "console/sim.h"
#include "fuzzSupport.h"

#include <string>
#include <vector>

namespace
{
// Every argument comes from one cursor over the input. Past its end byte() gives 0, so a call cut
// short is still completed: registers and counts become -1, numbers "0", curves empty and words
// "high".
struct Reader
{
   const uint8_t* data;
   size_t size;
   size_t at = 0;
   U8 byte() { return at < size ? data[at++] : 0; }
   // Gives -1 to 4, the same numbers the check after the calls walks; byte 0 gives -1 and byte 5
   // gives 4.
   std::string reg() { return std::to_string(S32(byte() % 6) - 1); }
   std::string count() { return std::to_string(S32(byte() % 7) - 1); }
   // Bytes 0 to 8 pick a special value; the rest give sixteenths around zero, from 9 (-7.4375)
   // through 128 (0) to 255 (7.9375).
   std::string number()
   {
      static const char* const special[] = {"0", "-1", "1e30", "-1e30", "3e38", "0.5", "1", "128", "500"};
      const U8 b = byte();
      return b < 9 ? special[b] : std::to_string(F32(S32(b) - 128) / 16.0f);
   }
   std::string curve()
   {
      std::string text;
      // The length, 0 to 4, is fixed before the numbers are read, so an empty curve and one with a
      // single number both occur.
      for (U8 n = byte() % 5; n > 0; --n)
         text += number() + " ";
      return text;
   }
   std::string word()
   {
      static const char* const words[] = {"high", "Very Low", "max", "MIN", "divide", "", "multiply", "subtract"};
      return words[byte() % 8];
   }
};

// Escapes nothing: the words, curves and register lists passed here hold no quotes or backslashes.
std::string quoted(const std::string& text)
{
   return "\"" + text + "\"";
}

// One script call from the reader's bytes.
std::string nextCall(Reader& r)
{
   // Both registers are read before the method byte, even for methods that use neither, so each
   // call takes at least three bytes.
   const std::string a = r.reg(), b = r.reg();
   switch (r.byte() % 23)
   {
   // The first argument runs from -3 to 36; byte 11 gives 8, the value each input starts with.
   case 0: return "setTerrainInfo(" + std::to_string(S32(r.byte() % 40) - 3) + ", 8, 100, " + r.number() + ", " + r.number() + ")";
   case 1: return "setShift(" + r.number() + ", " + r.number() + ")";
   case 2: return "clearRegister(" + a + ")";
   case 3: return "fBm(" + a + ", " + r.number() + ", " + r.number() + ", " + quoted(r.word()) + ", " + r.count() + ")";
   case 4: return "rigidMultiFractal(" + a + ", " + r.number() + ", " + r.number() + ", " + quoted(r.word()) + ", 3)";
   case 5: return "sinus(" + a + ", " + quoted(r.curve()) + ", " + r.count() + ")";
   case 6: return "canyon(" + a + ", " + r.number() + ", " + r.number() + ", " + r.count() + ")";
   case 7: return "scale(" + a + ", " + b + ", " + r.number() + ", " + r.number() + ")";
   case 8: return "smooth(" + a + ", " + b + ", " + r.number() + ", " + r.count() + ")";
   case 9: return "smoothWater(" + a + ", " + b + ", " + r.number() + ", " + r.count() + ")";
   case 10: return "smoothRidges(" + a + ", " + b + ", " + r.number() + ", " + r.count() + ")";
   case 11: return "filter(" + a + ", " + b + ", " + quoted(r.curve()) + ")";
   case 12: return "blend(" + a + ", " + b + ", " + r.reg() + ", " + r.number() + ", " + quoted(r.word()) + ")";
   case 13: return "turbulence(" + a + ", " + b + ", " + r.number() + ", " + r.number() + ")";
   case 14: return "erodeHydraulic(" + a + ", " + b + ", " + r.count() + ", \"0 1\")";
   case 15: return "erodeThermal(" + a + ", " + b + ", " + r.number() + ", " + r.number() + ", " + r.count() + ")";
   case 16: return "maskFBm(" + a + ", " + r.number() + ", " + r.number() + ", 3, " + quoted(r.curve()) + ", " + r.count() + ", " + b + ")";
   case 17: return "maskHeight(" + a + ", " + b + ", " + quoted(r.curve()) + ", " + r.count() + ", " + r.reg() + ")";
   case 18: return "maskSlope(" + a + ", " + b + ", " + quoted(r.curve()) + ", " + r.count() + ", " + r.reg() + ")";
   case 19: return "maskWater(" + a + ", " + b + ", " + r.count() + ", " + r.reg() + ")";
   // The source registers go as one string: 0, 1 and 2 become "0 1 2", followed by the target as a
   // separate argument.
   case 20: return "mergeMasks(" + quoted(a + " " + b + " " + r.reg()) + ", " + r.reg() + ")";
   case 21: return "previewScaled(\"FuzzPreview\", " + a + ")";
   default: return "preview(\"FuzzPreview\", " + a + ")";
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   // Runs once per process; the preview control then stays for all inputs, as the preview calls
   // find it by name.
   static bool started = (startQuietSimulation(), Con::evaluate("new GuiTerrPreviewCtrl(FuzzPreview);"), true);
   (void)started;
   // A new object for each input, so no register contents carry over and a failing input can be
   // replayed alone.
   Con::evaluate("new Terraformer(FuzzTerraformer); FuzzTerraformer.setTerrainInfo(8, 8, 100, 300, 0.3);");
   auto* tf = dynamic_cast<Terraformer*>(Sim::findObject("FuzzTerraformer"));
   if (!tf)
      abort();
   Reader reader{data, size};
   // The cap of 24 bounds the time one input can take, however long it is.
   for (U32 calls = 0; calls < 24 && reader.at < size; ++calls)
      Con::evaluate(("FuzzTerraformer." + nextCall(reader) + ";").c_str());
   for (S32 number = -1; number <= 4; ++number)
   {
      const Heightfield* field = tf->getRegister(number);
      // Compared with the register's own size, since setTerrainInfo may have changed the current
      // one; widening before the product keeps it from overflowing S32.
      if (field->values.size() != size_t(field->size) * size_t(field->size))
         abort();
   }
   // Frees the name FuzzTerraformer for the next input's object.
   tf->deleteObject();
   return 0;
}
