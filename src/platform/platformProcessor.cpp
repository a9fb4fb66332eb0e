// Processor identification tables, speed rounding and the start-up report.
#include "platform/platformProcessor.h"

#include "console/console.h"
#include "core/stringTable.h"
#include "gfx/bitmapConvert.h"

#include <cstring>
#include <initializer_list>

namespace
{
// The one processor record, written by Processor::init and handed out read-only by
// getProcessorInfo. Until init has run it holds the ProcessorInfo defaults: type 0, 200 MHz and
// CPU_PROP_C alone.
ProcessorInfo gProcessor;

// A family/model row. models has bit m set for each model m the row covers;
// family -1 matches any family. The first matching row of a table wins.
struct ModelRow
{
   // In kCyrixRows this field holds the whole masked signature instead of a family number, and
   // models is not consulted.
   S32 family;
   U32 models;
   S32 type;
   const char* name;
};

// One bit for each value the four-bit model field can take, 0 to 15.
constexpr U32 AnyModel = 0xFFFF;
// Builds a models mask at compile time: modelBits({1, 2, 3}) gives binary 1110, or 14. Model
// numbers must stay below 32, the width of the mask.
constexpr U32 modelBits(std::initializer_list<U32> models)
{
   U32 bits = 0;
   for (U32 m : models)
      bits |= 1u << m;
   return bits;
}

// Within a family the specific rows must stand before the AnyModel row, which would otherwise hide
// them: family 5 model 4 is the Pentium MMX, while model 9 falls through to the unknown Pentium
// row. The closing row matches every family and model, so a search of this table always hits.
const ModelRow kIntelRows[] = {
    {4, AnyModel, 2, "Intel 486 class"},
    {5, modelBits({1, 2, 3}), 3, "Intel Pentium"},
    {5, modelBits({4}), 4, "Intel Pentium MMX"},
    {5, AnyModel, 3, "Intel (unknown, Pentium family)"},
    {6, modelBits({1}), 5, "Intel Pentium Pro"},
    {6, modelBits({3, 5}), 6, "Intel Pentium II"},
    {6, modelBits({6}), 7, "Intel Pentium Celeron"},
    {6, modelBits({7, 8, 10, 11}), 8, "Intel Pentium III"},
    {6, AnyModel, 5, "Intel (unknown, Pentium Pro/II/III family)"},
    {15, AnyModel, 9, "Intel Pentium 4"},
    {-1, AnyModel, 1, "Intel (unknown)"},
};

const ModelRow kAmdRows[] = {
    {5, modelBits({0, 1, 2, 3}), 12, "AMD K5"},
    {5, modelBits({4, 5, 6, 7}), 10, "AMD K6"},
    {5, modelBits({8}), 11, "AMD K6-2"},
    {5, AnyModel, 12, "AMD K6-3"},
    {6, AnyModel, 13, "AMD Athlon"},
    {-1, AnyModel, 14, "AMD (unknown)"},
};

// Cyrix rows by the masked signature (family bits 8-11, model bits 4-7);
// signature 0 ends the table and names every other one.
const ModelRow kCyrixRows[] = {
    {0x440, 0, 16, "Cyrix Media GX"},   {0x520, 0, 15, "Cyrix 6x86"},  {0x540, 0, 18, "Cyrix GXm"},
    {0x600, 0, 17, "Cyrix 6x86mx/MII"}, {0, 0, 19, "Cyrix (unknown)"},
};

template <size_t N> const ModelRow& findModelRow(const ModelRow (&rows)[N], U32 family, U32 model)
{
   for (const ModelRow& row : rows)
      if ((row.family < 0 || U32(row.family) == family) && (row.models & (1u << model))) return row;
   return rows[N - 1];
}

const ModelRow& findCyrixRow(U32 signature)
{
   for (const ModelRow& row : kCyrixRows)
      if (U32(row.family) == signature || row.family == 0) return row;
   return kCyrixRows[arrayCount(kCyrixRows) - 1];
}

bool hasBit(U32 bits, U32 bit)
{
   return (bits >> bit) & 1u;
}

void applyRow(const ModelRow& row, ProcessorInfo& info)
{
   info.type = row.type;
   info.name = row.name;
}
} // namespace

ProcessorInfo Processor::identify(const Identification& id)
{
   ProcessorInfo info;
   // Keeps bits 4-11 and drops the low four bits and everything above the family. 0x686 becomes
   // 0x680, so family 6 and model 8, which the Intel table names a Pentium III. The Cyrix table is
   // searched with this masked value as a whole.
   const U32 signature = id.signature & 0xFF0;
   const U32 family = (signature >> 8) & 0xF;
   const U32 model = (signature >> 4) & 0xF;
   if (hasBit(id.features, 0)) info.properties |= CPU_PROP_FPU;
   if (hasBit(id.features, 4)) info.properties |= CPU_PROP_RDTSC;
   if (hasBit(id.features, 23)) info.properties |= CPU_PROP_MMX;

   // The vendor text picks the table and the further feature bits that count: SSE for Intel and
   // AMD, 3DNow for AMD alone. Any other vendor keeps type 0 and the default name, together with
   // the properties gathered above.
   if (std::strcmp(id.vendor, "GenuineIntel") == 0)
   {
      if (hasBit(id.features, 25)) info.properties |= CPU_PROP_SSE;
      applyRow(findModelRow(kIntelRows, family, model), info);
   }
   else if (std::strcmp(id.vendor, "AuthenticAMD") == 0)
   {
      if (hasBit(id.features, 31)) info.properties |= CPU_PROP_3DNOW;
      if (hasBit(id.features, 25)) info.properties |= CPU_PROP_SSE;
      applyRow(findModelRow(kAmdRows, family, model), info);
   }
   else if (std::strcmp(id.vendor, "CyrixInstead") == 0)
      applyRow(findCyrixRow(signature), info);
   return info;
}

U32 Processor::roundSpeed(U32 measured)
{
   const S64 m = measured;
   const S64 r50 = ((m + 25) / 50) * 50;
   // Rounds three times the speed to a multiple of 200 and then divides by 3, which finds the
   // nearest multiple of 66 2/3 in whole numbers. For 664: 1992 + 100 = 2092, cut to 2000, gives
   // 666.
   const S64 r66 = (((3 * m + 100) / 200) * 200) / 3;
   const S64 d50 = r50 > m ? r50 - m : m - r50;
   const S64 d66 = r66 > m ? r66 - m : m - r66;
   // The nearer grid wins and a tie goes to the 66 grid. For 664 the candidates are 650 (14 away)
   // and 666 (2 away), so the answer is 667.
   if (d50 < d66) return U32(r50);
   return r66 == 666 ? 667 : U32(r66);
}

void Processor::report(const ProcessorInfo& info, U32 measured)
{
   Con::printf("Processor Init:");
   if (measured == 0)
      Con::printf("   %s, (Unknown) Mhz", info.name);
   else if (info.mhz < 1000)
   {
      Con::printf("   %s, ~%d Mhz", info.name, S32(info.mhz));
      // The raw timing is printed only when rounding changed it, as with 664 shown as 667.
      if (info.mhz != measured) Con::printf("     (timed at roughly %d Mhz)", S32(measured));
   }
   else
   {
      Con::printf("   %s, ~%.2f Ghz", info.name, info.mhz / 1000.0);
      if (info.mhz != measured) Con::printf("     (timed at roughly %.2f Ghz)", measured / 1000.0);
   }
   static const struct
   {
      U32 bit;
      const char* line;
   } kPropertyLines[] = {{CPU_PROP_FPU, "   FPU detected"},
                         {CPU_PROP_MMX, "   MMX detected"},
                         {CPU_PROP_3DNOW, "   3DNow detected"},
                         {CPU_PROP_SSE, "   SSE detected"}};
   for (const auto& property : kPropertyLines)
      if (info.properties & property.bit) Con::printf("%s", property.line);
   Con::printf(" ");
}

void Processor::init()
{
   gProcessor = identify(probeIdentification());
   gProcessor.name = StringTable::insert(gProcessor.name);
   U32 measured = 0;
   const U32 needed = CPU_PROP_RDTSC | CPU_PROP_FPU;
   // Timing is tried only with both the time-stamp counter and the FPU, so identification has to
   // come first. Otherwise measured stays 0: the record then says 200 MHz, while the report, which
   // is given the raw value, prints the speed as unknown.
   if ((gProcessor.properties & needed) == needed) measured = measureSpeed();
   gProcessor.mhz = measured ? roundSpeed(measured) : 200;
   report(gProcessor, measured);
   BitmapRoutines::select(gProcessor.properties);
}

const ProcessorInfo& Platform::getProcessorInfo()
{
   return gProcessor;
}
