// The lobby's online list taking a whole user list from the chat: the one
// pass that makes a row per user (a row control with its name text, placed
// by the sorted walk) for 2000 and 10000 users (the chat directory's cap),
// and the pass that drops them all again when the users leave. Users arrive
// in a shuffled order with a few groups set, as a server's list does. Goal:
// a whole 10000-user list's rows in a few tens of ms, so that the lobby
// does not stall when the chat server sends it; a frame makes a bounded
// number of them (BM_UserListFillStep, goal: a few ms a step).
// Build with -DTHAUM_BENCH=ON; run build/bench/thaumarchs_bench
// --benchmark_filter=UserList.
#include "benchEngine.h"
#include "console/console.h"
#include "console/sim.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "gfx/Null/gfxRecordingDevice.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gui/lobby/social/guiOnlineMember.h"
#include "stormgild/gui/lobby/social/guiUserList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Thaumarchs;

namespace
{
struct ListWorld
{
   ListWorld()
   {
      startBenchEngine();
      // The fonts' cache goes to a folder of its own.
      const std::filesystem::path folder =
          std::filesystem::temp_directory_path() / "thaum_userlist_bench";
      std::filesystem::create_directories(folder);
      Con::setVariable("$GUI::fontCacheDirectory", folder.string().c_str());
      if (!GFXDevice::getActive())
         GFXDevice::startActive(new GFXRecordingDevice, 800, 600);
      if (!Sim::findObject("gui_profile_small_ml_text"))
         Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Arial\";"
                       "  fontSize = 14; };"
                       "new GuiControlProfile(gui_profile_small_ml_text) { fontType = \"Arial\";"
                       "  fontSize = 12; };");
   }
};

std::vector<std::shared_ptr<Chat::User>> benchUsers(size_t count)
{
   std::mt19937 random(7);
   std::vector<std::shared_ptr<Chat::User>> users;
   for (size_t i = 0; i < count; ++i)
   {
      auto user = std::make_shared<Chat::User>();
      user->id = U32(i + 1);
      user->name = "player" + std::to_string(random() % 100000);
      user->status = 1;
      const U32 pick = random() % 50;
      user->roles = pick == 0 ? 8 : pick == 1 ? 16 : 0;
      users.push_back(user);
   }
   return users;
}

GuiUserList* newList()
{
   auto* list = new GuiUserList;
   list->setExtent(Point2I(200, 300));
   list->registerObject();
   return list;
}

// The engine and the profiles once, and a list's rows shown once before any
// timing: the first rows render the fonts' glyphs, which would otherwise be
// what a one-iteration run measures.
void listWorld()
{
   static const bool ready = []
   {
      ListWorld world;
      GuiUserList* list = newList();
      list->getUserRows().addUsers(benchUsers(200));
      list->showCurrentRows();
      list->deleteObject();
      return true;
   }();
   (void)ready;
}

void BM_UserListMakesRows(benchmark::State& state)
{
   listWorld();
   const std::vector<std::shared_ptr<Chat::User>> users = benchUsers(size_t(state.range(0)));
   for (auto _ : state)
   {
      state.PauseTiming();
      GuiUserList* list = newList();
      list->getUserRows().addUsers(users);
      state.ResumeTiming();
      list->showCurrentRows();
      state.PauseTiming();
      if (list->getMemberRows().size() != users.size())
         state.SkipWithError("rows missing");
      list->deleteObject();
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UserListMakesRows)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UserListDropsRows(benchmark::State& state)
{
   listWorld();
   const std::vector<std::shared_ptr<Chat::User>> users = benchUsers(size_t(state.range(0)));
   for (auto _ : state)
   {
      state.PauseTiming();
      GuiUserList* list = newList();
      list->getUserRows().addUsers(users);
      list->showCurrentRows();
      list->getUserRows().clear();
      state.ResumeTiming();
      list->showCurrentRows();
      state.PauseTiming();
      if (!list->getMemberRows().empty())
         state.SkipWithError("rows left");
      list->deleteObject();
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UserListDropsRows)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

namespace
{
size_t rowsShown(GuiUserList* list)
{
   for (U32 i = 0; i < list->size(); ++i)
      if (auto* sorted = dynamic_cast<GuiUserListSortable*>(list->at(i)))
         return sorted->getRows().size();
   return 0;
}

// One step of the list filling itself from a whole 10000-user list, as a
// frame runs it (GuiUserList::RowsPerStep rows), averaged over the steps of
// the fill; the list starts again when full. Goal: a few ms.
void BM_UserListFillStep(benchmark::State& state)
{
   listWorld();
   const std::vector<std::shared_ptr<Chat::User>> users = benchUsers(10000);
   GuiUserList* list = nullptr;
   for (auto _ : state)
   {
      if (!list || rowsShown(list) == users.size())
      {
         state.PauseTiming();
         if (list)
            list->deleteObject();
         list = newList();
         list->getUserRows().addUsers(users);
         state.ResumeTiming();
      }
      Sim::advanceTime(16);
   }
   if (list)
      list->deleteObject();
}
BENCHMARK(BM_UserListFillStep)->Unit(benchmark::kMillisecond)->Iterations(150);
} // namespace
