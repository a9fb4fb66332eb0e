// Resource manager benchmarks over a data root built in a temporary directory
// (which becomes the working directory):
// - a large deflated zip member read through the resource manager, timed in
//   the same run against `unzip -p` extracting the same member; the ratio
//   (resource manager time / unzip time) is printed and reported as a counter;
// - look-ups among 100,000 files known from a scan.
// Build with -DTHAUM_BENCH=ON; run build/.../thaumarchs_bench.
#include "core/resManager.h"
#include "benchTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr U32 MemberSize = 32 * 1024 * 1024;
constexpr U32 KnownFiles = 100000;
constexpr U32 FilesPerDirectory = 1000;
const char* const MemberPath = "vexa/data/big.txt";

std::string knownPath(U32 i)
{
   return "common/d" + std::to_string(i / FilesPerDirectory) + "/f" + std::to_string(i) + ".txt";
}

// Lines of pseudo-random words: text that deflates to about a third.
void writeMemberText(const std::string& path)
{
   static const char* words[] = {"terrain", "shape ", "interior", "texture", "script",
                                 "sound",   "font",   "mission",  "unit",    "squad"};
   std::mt19937 random(42);
   std::string text;
   text.reserve(MemberSize + 32);
   while (text.size() < MemberSize)
      text += std::string(words[random() % 10]) + " " + std::to_string(random() % 100000) + "\n";
   text.resize(MemberSize);
   std::ofstream(path, std::ios::binary) << text;
}

// The data root: vexa.zip holding the large member, and 100,000 small files
// below common/. Removed when the program ends.
class DataRoot
{
public:
   DataRoot()
   {
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/thaumbenchXXXXXX";
      if (!mkdtemp(pattern.data()))
         std::abort();
      mPath = pattern;
      std::filesystem::current_path(mPath);
      std::filesystem::create_directories("stage/data");
      writeMemberText("stage/data/big.txt");
      if (std::system("cd stage && zip -q -r ../vexa.zip data && cd .. && rm -r stage") != 0)
         std::abort();
      for (U32 i = 0; i < KnownFiles; ++i)
      {
         if (i % FilesPerDirectory == 0)
            std::filesystem::create_directories(std::filesystem::path(knownPath(i)).parent_path());
         std::ofstream(knownPath(i));
      }
      ResManager::create();
      const char* paths[] = {"common", "vexa"};
      ResourceManager->setModPaths(2, paths);
   }
   ~DataRoot()
   {
      ResManager::destroy();
      std::error_code ignored;
      std::filesystem::current_path("/", ignored);
      std::filesystem::remove_all(mPath, ignored);
   }

private:
   std::string mPath;
};

void ensureDataRoot()
{
   static DataRoot root;
}

// Reads the member through the resource manager in 64 KB pieces; the bytes read.
U64 readThroughResManager()
{
   static std::vector<char> buffer(64 * 1024);
   Stream* stream = ResourceManager->openStreamByPath(MemberPath);
   if (!stream)
      return 0;
   U64 total = 0;
   for (U32 size = stream->getStreamSize(); total < size;)
   {
      U32 piece = U32(std::min<U64>(buffer.size(), size - total));
      if (!stream->readBytes(piece, buffer.data()))
         break;
      total += piece;
   }
   ResourceManager->closeStream(stream);
   return total;
}

// Extracts the same member with `unzip -p` and reads it from the pipe.
U64 readThroughUnzip()
{
   static std::vector<char> buffer(64 * 1024);
   FILE* pipe = popen("unzip -p vexa.zip data/big.txt", "r");
   if (!pipe)
      return 0;
   U64 total = 0;
   while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
      total += n;
   pclose(pipe);
   return total;
}

double secondsOf(U64 (*read)(), U64& bytes)
{
   return benchSecondsOf([&] { bytes = read(); });
}

void BM_DeflatedMemberVersusUnzip(benchmark::State& state)
{
   ensureDataRoot();
   double ours = 0, theirs = 0;
   for (auto _ : state)
   {
      U64 ourBytes = 0, theirBytes = 0;
      ours += secondsOf(readThroughResManager, ourBytes);
      theirs += secondsOf(readThroughUnzip, theirBytes);
      if (ourBytes != MemberSize || theirBytes != ourBytes)
         state.SkipWithError("the member was not read whole by both readers");
   }
   state.counters["resManager_s"] = ours / double(state.iterations());
   state.counters["unzip_s"] = theirs / double(state.iterations());
   state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
   std::printf("resource manager / unzip -p time ratio for a %u-byte deflated member: %.3f\n",
               MemberSize, theirs > 0 ? ours / theirs : 0.0);
}
BENCHMARK(BM_DeflatedMemberVersusUnzip)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LookupAmongKnownFiles(benchmark::State& state)
{
   ensureDataRoot();
   std::vector<std::string> paths;
   std::mt19937 random(7);
   for (U32 i = 0; i < 4096; ++i)
      paths.push_back(knownPath(random() % KnownFiles));
   U32 next = 0;
   for (auto _ : state)
   {
      ResourceObject* entry = ResourceManager->lookup(paths[next++ & 4095].c_str());
      if (!entry)
         state.SkipWithError("a known file was not found");
      benchmark::DoNotOptimize(entry);
   }
   state.counters["known_files"] = KnownFiles;
}
BENCHMARK(BM_LookupAmongKnownFiles);
} // namespace
