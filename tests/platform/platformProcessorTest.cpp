/*
 * Checks how processors are named, timed and reported. Identification is tested with made-up
 * records: makeId() packs a vendor, family, model and feature word, and Processor::identify()
 * turns them into a ProcessorInfo. The reports are read as console lines, which printedBy()
 * gathers in the shared gLines while a callback runs. The last tests use the real machine,
 * comparing Processor::init() with a fresh probe and the measured speed with a counter rate taken
 * here.
 */
#include "platform/platformProcessor.h"

#include "console/console.h"
#include "core/stringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace
{
std::vector<std::string> gLines;
void recordLine(U32, const char* line)
{
   gLines.push_back(line);
}

// Collects the console lines printed while fn runs.
template <typename Fn> std::vector<std::string> printedBy(Fn fn)
{
   // Cleared before the consumer is added, so lines from an earlier call cannot leak into this
   // result.
   gLines.clear();
   Con::addConsumer(recordLine);
   fn();
   Con::removeConsumer(recordLine);
   // Returned by value, so a later call that clears gLines leaves this result alone.
   return gLines;
}

// Builds a record in the layout identify() reads. Family and model must be below 16, since each
// has four bits of the signature: family 6 with model 8 gives 0x0F00F68F.
Processor::Identification makeId(const char* vendor, U32 family, U32 model, U32 features)
{
   Processor::Identification id;
   // Vendor texts have 12 characters, and strncpy fills shorter ones up to 12 with zeros.
   std::strncpy(id.vendor, vendor, 12);
   // Stepping and extended fields outside 0xFF0 must be ignored.
   id.signature = 0x0F00F00Fu | (family << 8) | (model << 4);
   id.features = features;
   return id;
}

// Masks for the raw feature word given to identify(). They are not the CPU_PROP_ flags it answers
// with, and the two sets must not be mixed.
constexpr U32 FPU = 1u << 0, TSC = 1u << 4, MMX = 1u << 23, SSE = 1u << 25, NOW = 1u << 31;
} // namespace

TEST(ProcessorIdentify, VendorFamilyAndModelRows)
{
   // A model without a name of its own still gets a type from its family: Intel 6/9 has type 5, as
   // the Pentium Pro does, but an unknown name. AMD K5 and K6-3 share type 12, so just the name
   // tells them apart. A vendor not listed gets type 0 whatever its family and model.
   const struct
   {
      const char* vendor;
      U32 family, model;
      S32 type;
      const char* name;
   } rows[] = {
       {"GenuineIntel", 4, 9, 2, "Intel 486 class"},
       {"GenuineIntel", 5, 1, 3, "Intel Pentium"},
       {"GenuineIntel", 5, 3, 3, "Intel Pentium"},
       {"GenuineIntel", 5, 4, 4, "Intel Pentium MMX"},
       {"GenuineIntel", 5, 0, 3, "Intel (unknown, Pentium family)"},
       {"GenuineIntel", 5, 5, 3, "Intel (unknown, Pentium family)"},
       {"GenuineIntel", 6, 1, 5, "Intel Pentium Pro"},
       {"GenuineIntel", 6, 3, 6, "Intel Pentium II"},
       {"GenuineIntel", 6, 5, 6, "Intel Pentium II"},
       {"GenuineIntel", 6, 6, 7, "Intel Pentium Celeron"},
       {"GenuineIntel", 6, 7, 8, "Intel Pentium III"},
       {"GenuineIntel", 6, 8, 8, "Intel Pentium III"},
       {"GenuineIntel", 6, 10, 8, "Intel Pentium III"},
       {"GenuineIntel", 6, 11, 8, "Intel Pentium III"},
       {"GenuineIntel", 6, 9, 5, "Intel (unknown, Pentium Pro/II/III family)"},
       {"GenuineIntel", 6, 14, 5, "Intel (unknown, Pentium Pro/II/III family)"},
       {"GenuineIntel", 15, 2, 9, "Intel Pentium 4"},
       {"GenuineIntel", 7, 0, 1, "Intel (unknown)"},
       {"AuthenticAMD", 5, 0, 12, "AMD K5"},
       {"AuthenticAMD", 5, 2, 12, "AMD K5"},
       {"AuthenticAMD", 5, 4, 10, "AMD K6"},
       {"AuthenticAMD", 5, 7, 10, "AMD K6"},
       {"AuthenticAMD", 5, 8, 11, "AMD K6-2"},
       {"AuthenticAMD", 5, 9, 12, "AMD K6-3"},
       {"AuthenticAMD", 5, 15, 12, "AMD K6-3"},
       {"AuthenticAMD", 6, 4, 13, "AMD Athlon"},
       {"AuthenticAMD", 15, 1, 14, "AMD (unknown)"},
       {"CyrixInstead", 4, 4, 16, "Cyrix Media GX"},
       {"CyrixInstead", 5, 2, 15, "Cyrix 6x86"},
       {"CyrixInstead", 5, 4, 18, "Cyrix GXm"},
       {"CyrixInstead", 6, 0, 17, "Cyrix 6x86mx/MII"},
       {"CyrixInstead", 6, 1, 19, "Cyrix (unknown)"},
       {"CentaurHauls", 6, 7, 0, "Unknown x86 Compatible"},
       {"", 0, 0, 0, "Unknown x86 Compatible"},
   };
   for (const auto& row : rows)
   {
      const ProcessorInfo info = Processor::identify(makeId(row.vendor, row.family, row.model, 0));
      EXPECT_EQ(row.type, info.type) << row.vendor << " " << row.family << "/" << row.model;
      EXPECT_STREQ(row.name, info.name) << row.vendor << " " << row.family << "/" << row.model;
      // identify() does not time anything; 200 is the speed it fills in until a measurement
      // replaces it.
      EXPECT_EQ(200u, info.mhz);
   }
}

TEST(ProcessorIdentify, PropertiesFromFeatureBitsByVendor)
{
   // CPU_PROP_C is expected even with no feature bit set. In the second row Intel has bit 31 set
   // and still must not be given CPU_PROP_3DNOW, while AMD gets both that and SSE from their bits.
   const struct
   {
      const char* vendor;
      U32 features;
      U32 properties;
   } rows[] = {
       {"GenuineIntel", 0, CPU_PROP_C},
       {"GenuineIntel", FPU | TSC | MMX | SSE | NOW,
        CPU_PROP_C | CPU_PROP_FPU | CPU_PROP_RDTSC | CPU_PROP_MMX | CPU_PROP_SSE},
       {"AuthenticAMD", FPU | MMX | NOW, CPU_PROP_C | CPU_PROP_FPU | CPU_PROP_MMX | CPU_PROP_3DNOW},
       {"AuthenticAMD", SSE, CPU_PROP_C | CPU_PROP_SSE},
       // SSE and 3DNow are read only for the two vendors that defined them.
       {"CyrixInstead", FPU | TSC | MMX | SSE | NOW,
        CPU_PROP_C | CPU_PROP_FPU | CPU_PROP_RDTSC | CPU_PROP_MMX},
       {"Other", TSC | SSE, CPU_PROP_C | CPU_PROP_RDTSC},
   };
   // Family and model stay at 6 and 1, so the answer varies with vendor and feature bits alone.
   for (const auto& row : rows)
      EXPECT_EQ(row.properties,
                Processor::identify(makeId(row.vendor, 6, 1, row.features)).properties)
          << row.vendor << " features 0x" << std::hex << row.features;
}

TEST(ProcessorSpeed, SnapsToTheFiftyAndSixtySixGrid)
{
   // The result is the nearest step among multiples of 50 and of 66 2/3. For 524 the choices are
   // 500 (24 away), 550 (26 away) and 533 (9 away), so 533 wins; for 40, 50 is nearer than 67 or
   // 0. The thirds are not cut or rounded alike: 666 becomes 667 but 866 stays 866, and both rows
   // must hold.
   const struct
   {
      U32 measured, speed;
   } cases[] = {{1001, 1000}, {666, 667},   {733, 733},   {500, 500},   {524, 533}, {866, 866},
                {990, 1000},  {2394, 2400}, {3333, 3333}, {3334, 3333}, {1, 0},     {40, 50}};
   for (const auto& c : cases)
      EXPECT_EQ(c.speed, Processor::roundSpeed(c.measured)) << "measured " << c.measured;
}

TEST(ProcessorReport, LinesForSpeedAndProperties)
{
   ProcessorInfo info;
   info.name = "Intel Pentium 4";
   // CPU_PROP_C and CPU_PROP_RDTSC are set on purpose although the report prints no line for them.
   info.properties = CPU_PROP_C | CPU_PROP_FPU | CPU_PROP_SSE | CPU_PROP_RDTSC;
   const struct
   {
      // From 1000 up the speed is shown in Ghz with two decimals. The "timed at" line appears when
      // the measured value differs from the rounded one, so 1001 prints it even though both read
      // 1.00, while 733 and 2400 do not.
      U32 measured;
      std::vector<std::string> speedLines;
   } cases[] = {
       {1001, {"   Intel Pentium 4, ~1.00 Ghz", "     (timed at roughly 1.00 Ghz)"}},
       {666, {"   Intel Pentium 4, ~667 Mhz", "     (timed at roughly 666 Mhz)"}},
       {733, {"   Intel Pentium 4, ~733 Mhz"}},
       {2400, {"   Intel Pentium 4, ~2.40 Ghz"}},
       {0, {"   Intel Pentium 4, (Unknown) Mhz"}},
   };
   for (const auto& c : cases)
   {
      // A measurement of 0 means the speed is unknown. The record then keeps 200, as identify()
      // leaves it, and the report must not print that number.
      info.mhz = c.measured ? Processor::roundSpeed(c.measured) : 200;
      std::vector<std::string> expected = {"Processor Init:"};
      expected.insert(expected.end(), c.speedLines.begin(), c.speedLines.end());
      expected.insert(expected.end(), {"   FPU detected", "   SSE detected", " "});
      EXPECT_EQ(expected, printedBy([&] { Processor::report(info, c.measured); }))
          << "measured " << c.measured;
   }
   // Sets all four reported properties to fix their order: FPU, MMX, 3DNow, SSE.
   info.properties = CPU_PROP_C | CPU_PROP_FPU | CPU_PROP_MMX | CPU_PROP_3DNOW | CPU_PROP_SSE;
   const std::vector<std::string> all = printedBy([&] { Processor::report(info, 0); });
   // Compares the last five lines, four properties and the closing blank one, and so skips the
   // header and speed lines checked above.
   EXPECT_EQ((std::vector<std::string>{"   FPU detected", "   MMX detected", "   3DNow detected",
                                       "   SSE detected", " "}),
             std::vector<std::string>(all.end() - 5, all.end()));
}

TEST(ProcessorInit, FillsTheRecordFromThisMachineAndReports)
{
   const std::vector<std::string> lines = printedBy([] { Processor::init(); });
   const ProcessorInfo& info = Platform::getProcessorInfo();
   // Both sides are char pointers, so this compares addresses: equal text at another address would
   // fail.
   EXPECT_EQ(info.name, StringTable::lookup(info.name, true)) << "the name is interned";
   // The header, a speed line and the closing line are the least a report can hold. Asserted
   // because the lines are indexed next.
   ASSERT_GE(lines.size(), 3u);
   EXPECT_EQ("Processor Init:", lines[0]);
   // A find() result of 0 means the line starts with this text. What follows the comma depends on
   // the machine, so it is left unchecked.
   EXPECT_EQ(0u, lines[1].find(std::string("   ") + info.name + ", "));
   // The features do not change between probes, so a second probe must lead to the same properties
   // as init() stored.
   EXPECT_EQ(Processor::identify(Processor::probeIdentification()).properties, info.properties);
}

#if defined(__x86_64__) || defined(__i386__)
// The counter's rate over 20 ms of the monotonic clock, timed here.
static double counterMhzOver20ms()
{
   // The pause is 20,000,000 ns, but the time used below is read from the clock, so a sleep that
   // runs long does not distort the rate.
   timespec start, end, pause = {0, 20000000};
   clock_gettime(CLOCK_MONOTONIC, &start);
   const unsigned long long startTicks = __rdtsc();
   nanosleep(&pause, nullptr);
   clock_gettime(CLOCK_MONOTONIC, &end);
   // Clock first, then counter, as at the start, so the small delay between the two reads largely
   // cancels out.
   const unsigned long long ticks = __rdtsc() - startTicks;
   // The nanosecond difference may be negative and the seconds make up for it: from 1.99 s to 2.01
   // s it is 1e9 - 980,000,000 = 20,000,000.
   const double ns = double(end.tv_sec - start.tv_sec) * 1e9 + double(end.tv_nsec - start.tv_nsec);
   // Ticks per nanosecond times 1000 is MHz: 60,000,000 ticks in 20,000,000 ns give 3000.
   return double(ticks) * 1000.0 / ns;
}

TEST(ProcessorSpeed, IsTheCounterRateAgainstTheClockSinceTheProcessStarted)
{
   // Takes the middle of three timings, so one run interrupted between its clock and counter reads
   // cannot set the reference.
   std::vector<double> rates = {counterMhzOver20ms(), counterMhzOver20ms(), counterMhzOver20ms()};
   std::sort(rates.begin(), rates.end());
   const double reference = rates[1];
   const U32 measured = Processor::measureSpeed();
   // Allows two percent, which is 60 MHz either way at 3000.
   EXPECT_NEAR(reference, double(measured), reference * 0.02);
   // Timed over the whole run so far: a second reading agrees to the MHz.
   EXPECT_NEAR(double(measured), double(Processor::measureSpeed()), 1.0);
}
#endif
