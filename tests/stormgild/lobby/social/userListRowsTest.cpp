// The rows of the lobby's user lists: where each new row goes (before the
// first row it goes before, by groups 8 and 16, then by shown text; a walk
// that never moves rows), whether the users come one at a time or as a whole
// list, with changed users and users that left; and the list's rows made
// over several steps.
#include "../../../consoleTestSupport.h"
#include "../../screenTestSupport.h"

#include "stormgild/chat/messages/chatRecords.h"
#include "stormgild/chat/userRowList.h"
#include "stormgild/gui/lobby/social/guiOnlineMember.h"
#include "stormgild/gui/lobby/social/guiUserList.h"

#include <map>
#include <random>

using namespace Thaumarchs;

namespace
{
std::shared_ptr<Chat::User> makeUser(U32 id, const std::string& name, U32 roles = 0)
{
   auto user = std::make_shared<Chat::User>();
   user->id = id;
   user->name = name;
   user->status = 1;
   user->roles = roles;
   return user;
}

class UserListRowsTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startConsoleAndSimulation(); }
   static void TearDownTestSuite() { stopConsoleAndSimulation(); }
   void SetUp() override
   {
      data = std::make_unique<screenTest::ScreenDataRoot>();
      window = std::make_unique<screenTest::ScreenWindow>();
      Con::evaluate("new GuiControlProfile(gui_profile_small_ml_text) { fontType = \"Arial\";"
                    "  fontSize = 12; };");
      list = new GuiUserList;
      list->setExtent(Point2I(200, 300));
      ASSERT_TRUE(list->registerObject());
   }
   void TearDown() override
   {
      if (list)
         list->deleteObject();
      if (SimObject* profile = Sim::findObject("gui_profile_small_ml_text"))
         profile->deleteObject();
      window.reset();
      data.reset();
   }

   // The users' ids as the rows show them, top to bottom.
   std::vector<U32> shownIds() const
   {
      std::vector<U32> ids;
      for (GuiExListObject* each : list->getSortedList()->getRows())
      {
         auto* row = dynamic_cast<GuiOnlineMember*>(each);
         ids.push_back(row && row->getUser() ? row->getUser()->id : 0);
      }
      return ids;
   }

   std::unique_ptr<screenTest::ScreenDataRoot> data;
   std::unique_ptr<screenTest::ScreenWindow> window;
   SimObjectPtr<GuiUserList> list;
};

// What the walk compares of a row: its user's groups and its shown text.
struct Shown
{
   U32 id;
   U32 roles;
   std::string text;
};

// The walk, written out: the new row goes before the first row it beats.
size_t walkPlace(const std::vector<Shown>& rows, const Shown& added)
{
   for (size_t i = 0; i < rows.size(); ++i)
   {
      const Shown& row = rows[i];
      if ((added.roles & 8) && !(row.roles & 8))
         return i;
      if ((added.roles & 16) && !(row.roles & 16))
         return i;
      if (added.text.compare(row.text) < 0)
         return i;
   }
   return rows.size();
}

std::vector<U32> idsOf(const std::vector<Shown>& rows)
{
   std::vector<U32> ids;
   for (const Shown& row : rows)
      ids.push_back(row.id);
   return ids;
}

// Users with few names (ties and names differing in case), their groups
// drawn from roles (by default every mix of the two groups).
std::vector<std::shared_ptr<Chat::User>> randomUsers(std::mt19937& random, U32 firstId, size_t count,
                                                     const std::vector<U32>& roles = {0, 0, 8, 16, 24})
{
   static const char* const names[] = {"bob", "Bob", "Alice", "alice", "Al", "", "Zed",
                                       "x [y]", "B0b", "carl", "Carl", "Bo"};
   std::vector<std::shared_ptr<Chat::User>> users;
   for (size_t i = 0; i < count; ++i)
      users.push_back(makeUser(firstId + U32(i), names[random() % std::size(names)],
                               roles[random() % roles.size()]));
   return users;
}

// The shown text of each listed user, read from its row.
std::map<U32, std::string> textsOf(GuiUserList* list)
{
   std::map<U32, std::string> texts;
   for (GuiOnlineMember* row : list->getMemberRows())
      texts[row->getUser()->id] = row->getText();
   return texts;
}
} // namespace

TEST_F(UserListRowsTest, RowsGoBeforeTheFirstRowTheyBeatAndNeverMove)
{
   // Carl (group 16) arrives after Dora (group 8) and goes before her; Frank
   // (both) goes first; equal texts keep their order of arrival; "Bob"
   // sorts before "bob" byte by byte; colour tags sort before names.
   struct Arrival
   {
      U32 id;
      const char* name;
      U32 roles;
   } arrivals[] = {{1, "Dora", 8}, {2, "Carl", 16}, {3, "bob", 0}, {4, "Bob", 0},
                   {5, "Alice", 0}, {6, "Frank", 24}, {7, "Bob", 0}};
   const std::vector<U32> expected = {6, 2, 1, 5, 4, 7, 3};
   for (bool oneAtATime : {true, false})
   {
      SCOPED_TRACE(oneAtATime ? "one at a time" : "as a whole list");
      list->clear();
      list->showCurrentRows();
      for (const Arrival& arrival : arrivals)
      {
         list->addUser(makeUser(arrival.id, arrival.name, arrival.roles));
         if (oneAtATime)
            list->showCurrentRows();
      }
      EXPECT_EQ(expected, shownIds());
   }
   // The comparison orders nothing: Carl goes before Dora and Dora before
   // Carl, so the order depends on who came first.
   list->clear();
   list->showCurrentRows();
   list->addUser(makeUser(2, "Carl", 16));
   list->addUser(makeUser(1, "Dora", 8));
   EXPECT_EQ((std::vector<U32>{1, 2}), shownIds());
}

TEST_F(UserListRowsTest, AWholeListPlacesEachNewRowAsTheWalkDoes)
{
   // Where every user is in group 8, texts alone never place a user of
   // both groups: only the rows lacking group 16 do.
   const struct
   {
      U32 seed;
      std::vector<U32> roles;
   } cases[] = {{1, {0, 0, 8, 16, 24}}, {2, {0, 0, 8, 16, 24}}, {3, {8, 24}}, {4, {8, 16, 24}}};
   for (const auto& c : cases)
   {
      SCOPED_TRACE("seed " + std::to_string(c.seed));
      std::mt19937 random(c.seed);
      list->clear();
      list->showCurrentRows();
      // Some users are listed already, one at a time.
      std::vector<std::shared_ptr<Chat::User>> early = randomUsers(random, 1, 40, c.roles);
      for (const auto& user : early)
      {
         list->addUser(user);
         list->showCurrentRows();
      }
      std::map<U32, std::string> texts = textsOf(list);
      std::vector<Shown> model;
      for (U32 id : shownIds())
         model.push_back({id, list->getUserById(id)->roles, texts[id]});

      // Then a whole list: a tenth of the listed users left, a tenth changed
      // groups or name, and 700 new users came.
      std::vector<std::shared_ptr<Chat::User>> whole;
      std::set<U32> gone;
      for (const auto& user : early)
      {
         const U32 pick = random() % 10;
         if (pick == 0)
         {
            gone.insert(user->id);
            continue;
         }
         whole.push_back(pick == 1 ? makeUser(user->id, user->name + "_", user->roles ^ 16) : user);
      }
      std::vector<std::shared_ptr<Chat::User>> fresh = randomUsers(random, 1000, 700, c.roles);
      whole.insert(whole.end(), fresh.begin(), fresh.end());
      for (U32 id : gone)
         list->removeUser(id);
      for (const auto& user : whole)
         list->addUser(user);
      list->showCurrentRows();

      // The model: rows that stayed keep their order and show their users
      // now; each new user then takes the walk's place.
      texts = textsOf(list);
      std::erase_if(model, [&gone](const Shown& row) { return gone.count(row.id) != 0; });
      for (Shown& row : model)
      {
         row.roles = list->getUserById(row.id)->roles;
         row.text = texts[row.id];
      }
      for (const auto& user : fresh)
      {
         const Shown added{user->id, user->roles, texts[user->id]};
         model.insert(model.begin() + std::ptrdiff_t(walkPlace(model, added)), added);
      }
      EXPECT_EQ(idsOf(model), shownIds());
   }
}

namespace
{
// The rows as the list shows them now, without asking it to catch up.
std::vector<GuiOnlineMember*> rowsShownNow(GuiUserList* list)
{
   std::vector<GuiOnlineMember*> rows;
   for (U32 i = 0; i < list->size(); ++i)
      if (auto* sorted = dynamic_cast<GuiUserListSortable*>(list->at(i)))
         for (GuiExListObject* each : sorted->getRows())
            rows.push_back(dynamic_cast<GuiOnlineMember*>(each));
   return rows;
}

// Whether the rows shown are in the walk's order for their users taken in
// the chat's order.
::testing::AssertionResult inWalkOrder(GuiUserList* list)
{
   std::map<U32, Shown> shown;
   std::vector<U32> ids;
   for (GuiOnlineMember* row : rowsShownNow(list))
   {
      if (!row || !row->getUser())
         return ::testing::AssertionFailure() << "a row without a user";
      shown[row->getUser()->id] = {row->getUser()->id, row->getUser()->roles, row->getText()};
      ids.push_back(row->getUser()->id);
   }
   std::vector<Shown> model;
   for (const Chat::UserRow& want : list->getUserRows().getRows())
      if (auto found = shown.find(want.user->id); found != shown.end())
         model.insert(model.begin() + std::ptrdiff_t(walkPlace(model, found->second)),
                      found->second);
   if (model.size() != ids.size())
      return ::testing::AssertionFailure() << "rows of users no longer listed";
   if (idsOf(model) != ids)
      return ::testing::AssertionFailure() << "rows out of the walk's order";
   return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(UserListRowsTest, AWholeListFillsOverStepsInOrderAtEachStep)
{
   std::mt19937 random(11);
   const size_t count = 2 * GuiUserList::RowsPerStep + 50;
   list->getUserRows().addUsers(randomUsers(random, 1, count));
   Sim::advanceTime(0);
   for (size_t made : {size_t(GuiUserList::RowsPerStep), size_t(2 * GuiUserList::RowsPerStep)})
   {
      EXPECT_EQ(made, rowsShownNow(list).size());
      EXPECT_TRUE(inWalkOrder(list));
      Sim::advanceTime(16);
   }
   EXPECT_EQ(count, rowsShownNow(list).size());
   EXPECT_TRUE(inWalkOrder(list));
   // Nothing is left to do: further steps change nothing.
   Sim::advanceTime(16);
   EXPECT_EQ(count, rowsShownNow(list).size());
}

TEST_F(UserListRowsTest, UsersLeavingAndComingMidPassEndWithExactlyTheListedRows)
{
   std::mt19937 random(5);
   const size_t count = 2 * GuiUserList::RowsPerStep + 50;
   std::vector<std::shared_ptr<Chat::User>> users = randomUsers(random, 1, count);
   list->getUserRows().addUsers(users);
   Sim::advanceTime(0);
   ASSERT_EQ(size_t(GuiUserList::RowsPerStep), rowsShownNow(list).size());

   // Between steps: users with a row and users without one leave, a user
   // with a row changes its status, a new one comes.
   std::set<U32> gone = {users[0]->id, users[7]->id, users[count - 1]->id, users[count - 60]->id};
   for (U32 id : gone)
      ASSERT_TRUE(list->getUserRows().removeUser(id));
   std::vector<SimObjectPtr<GuiOnlineMember>> madeBefore;
   for (GuiOnlineMember* row : rowsShownNow(list))
      madeBefore.push_back(row);
   U32 changedId = 0;
   for (const SimObjectPtr<GuiOnlineMember>& row : madeBefore)
      if (!changedId && !gone.count(row->getUser()->id))
         changedId = row->getUser()->id;
   std::shared_ptr<Chat::User> changed = std::make_shared<Chat::User>(*users[changedId - 1]);
   changed->status = 3;
   list->getUserRows().addUser(changed);
   list->getUserRows().addUser(makeUser(5000, "newcomer", 8));

   // The rows that stay keep their order (rows never move); each step then
   // places the next new users, in the chat's order, as the walk does.
   std::vector<Shown> base;
   for (const SimObjectPtr<GuiOnlineMember>& row : madeBefore)
      if (!gone.count(row->getUser()->id))
         base.push_back({row->getUser()->id, row->getUser()->roles, row->getText()});
   std::set<U32> inBase;
   for (const Shown& row : base)
      inBase.insert(row.id);
   for (int step = 0; step < 10; ++step)
   {
      Sim::advanceTime(16);
      std::map<U32, Shown> shown;
      std::vector<U32> ids;
      for (GuiOnlineMember* row : rowsShownNow(list))
      {
         shown[row->getUser()->id] = {row->getUser()->id, row->getUser()->roles, row->getText()};
         ids.push_back(row->getUser()->id);
      }
      std::vector<Shown> model = base;
      for (const Chat::UserRow& want : list->getUserRows().getRows())
         if (!inBase.count(want.user->id) && shown.count(want.user->id))
         {
            const Shown& added = shown[want.user->id];
            model.insert(model.begin() + std::ptrdiff_t(walkPlace(model, added)), added);
         }
      ASSERT_EQ(idsOf(model), ids) << "step " << step;
   }
   std::set<U32> shownIds;
   for (GuiOnlineMember* row : rowsShownNow(list))
      shownIds.insert(row->getUser()->id);
   std::set<U32> listed;
   for (const Chat::UserRow& want : list->getUserRows().getRows())
      listed.insert(want.user->id);
   EXPECT_EQ(listed, shownIds);
   EXPECT_EQ(count - gone.size() + 1, shownIds.size());
   // Rows made before stay the same controls; those of users who left are
   // deleted.
   for (const SimObjectPtr<GuiOnlineMember>& row : madeBefore)
      if (row)
         EXPECT_FALSE(gone.count(row->getUser()->id));
   EXPECT_EQ(madeBefore.size() - 2, size_t(std::count_if(madeBefore.begin(), madeBefore.end(),
                                                         [](const auto& row) { return bool(row); })));
   EXPECT_EQ(changed, list->findRow(changedId)->getUser());
   EXPECT_TRUE(list->findRow(changedId)->showsCurrentState());
}
