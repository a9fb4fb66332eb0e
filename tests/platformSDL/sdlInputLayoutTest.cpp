#include "sdlTestSupport.h"

#include "console/console.h"
#include "platform/platformInput.h"
#include "platformSDL/dInputManager.h"

// The XKB protocol header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace
{
// Leaves the US layout's table behind, as the other tests expect it.
class LayoutTest : public ::testing::Test
{
protected:
   void TearDown() override { ASSERT_TRUE(Input::buildLayoutTable("us", nullptr)); }
};

TEST_F(LayoutTest, AGermanLayoutSwapsZAndYAndKeepsShiftOneForTheExclamationMark)
{
   ASSERT_TRUE(Input::buildLayoutTable("de", nullptr));
   EXPECT_EQ(U16('y'), Input::getAscii(KEY_A + 25, Input::LowerLayer)); // the z position
   EXPECT_EQ(U16('z'), Input::getAscii(KEY_A + 24, Input::LowerLayer));
   EXPECT_EQ(U16('Y'), Input::getAscii(KEY_A + 25, Input::UpperLayer));
   EXPECT_EQ(KEY_A + 25, Input::getKeyCode('y'));
   EXPECT_EQ(KEY_A + 24, Input::getKeyCode('z'));
   EXPECT_EQ(U16('!'), Input::getAscii(KEY_0 + 1, Input::UpperLayer));
   EXPECT_EQ(U16('@'), Input::getAscii(KEY_A + 16, Input::GoofyLayer)); // AltGr q
   EXPECT_EQ(U16(0xDF), Input::getAscii(KEY_MINUS, Input::LowerLayer)); // sharp s
   EXPECT_EQ(KEY_A + 16, Input::getKeyCode('@'));
   // The key left of 1 is a dead circumflex; the lower layer says so.
   EXPECT_EQ(U16('^'), Input::getAscii(KEY_TILDE, Input::LowerLayer));
   EXPECT_TRUE(Input::isDeadKey(KEY_TILDE, Input::LowerLayer));
   EXPECT_FALSE(Input::isDeadKey(KEY_A, Input::LowerLayer));
   EXPECT_EQ(U16('<'), Input::getAscii(KEY_OEM_102, Input::LowerLayer));
   EXPECT_EQ(U16('>'), Input::getAscii(KEY_OEM_102, Input::UpperLayer));
   EXPECT_EQ(U16(0xF6), Input::getAscii(KEY_SEMICOLON, Input::LowerLayer)); // o umlaut
   EXPECT_EQ(U16(0xD6), Input::getAscii(KEY_SEMICOLON, Input::UpperLayer));
}

// Starting input does not compile the player's keymap (it would cost the
// start-up tens of milliseconds): the layout is read when a key is first
// translated. Here the player's layout (XKB's default variables, without an
// X server) changes between the two: the table follows the later one.
TEST_F(LayoutTest, StartingInputReadsThePlayersLayoutAtTheFirstKeyTranslated)
{
   std::optional<std::string> display;
   if (const char* old = std::getenv("DISPLAY"))
      display = old;
   unsetenv("DISPLAY");
   setenv("XKB_DEFAULT_LAYOUT", "us", 1);
   Input::init();
   setenv("XKB_DEFAULT_LAYOUT", "de", 1);
   EXPECT_EQ(U16('y'), Input::getAscii(KEY_A + 25, Input::LowerLayer)); // German z position
   Input::destroy();
   unsetenv("XKB_DEFAULT_LAYOUT");
   if (display)
      setenv("DISPLAY", display->c_str(), 1);
}

TEST_F(LayoutTest, EventCharactersFollowShiftCapsLockAndTheAltGrLayer)
{
   ASSERT_TRUE(Input::buildLayoutTable("us", nullptr));
   struct Case
   {
      U16 key;
      U8 modifiers;
      bool caps;
      U16 ascii;
   } cases[] = {
      {KEY_A, 0, false, 'a'},          {KEY_A, SI_LSHIFT, false, 'A'},
      {KEY_A, 0, true, 'A'},           {KEY_A, SI_RSHIFT, true, 'a'},
      {KEY_0 + 1, SI_LSHIFT, false, '!'}, {KEY_0 + 1, 0, true, '1'},
      {KEY_SLASH, SI_LSHIFT, false, '?'}, {KEY_A, SI_LCTRL, false, 0}, // no AltGr layer in US
      {KEY_NUMPAD0 + 7, 0, false, '7'},   {KEY_NUMPAD0, SI_LSHIFT, false, '0'},
      {KEY_SPACE, 0, false, ' '},      {KEY_F1, 0, false, 0},
      {KEY_RETURN, 0, false, 0},       {KEY_BUTTON0, 0, false, 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.ascii, Input::getEventAscii(c.key, c.modifiers, c.caps))
         << c.key << " " << int(c.modifiers) << " " << c.caps;
   EXPECT_EQ(0, Input::getAscii(KEY_A, 3));
   EXPECT_EQ(0, Input::getAscii(200, Input::LowerLayer));
}

TEST_F(LayoutTest, AnUnknownLayoutLeavesAnEmptyTable)
{
   EXPECT_FALSE(Input::buildLayoutTable("no-such-layout-xx", nullptr));
   EXPECT_EQ(0, Input::getAscii(KEY_A, Input::LowerLayer));
   EXPECT_EQ(0, Input::getKeyCode('a'));
}

TEST_F(PlatformFixture, ALeftShiftThenOneGivesTheExclamationMark)
{
   ASSERT_TRUE(Input::buildLayoutTable("us", nullptr));
   push(keyEvent(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT));
   push(keyEvent(true, SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT));
   Platform::process();
   ASSERT_EQ(2u, mGame.inputs.size());
   EXPECT_EQ(KEY_LSHIFT, mGame.inputs[0].objInst);
   EXPECT_EQ(0, mGame.inputs[0].modifier); // a modifier key's own make has none
   EXPECT_EQ(KEY_0 + 1, mGame.inputs[1].objInst);
   EXPECT_EQ(SI_LSHIFT, mGame.inputs[1].modifier);
   EXPECT_EQ(U16('!'), mGame.inputs[1].ascii);
}

// --- the window's keys -------------------------------------------------------------------

class WindowKeyTest : public PlatformFixture
{
protected:
   void TearDown() override
   {
      ASSERT_TRUE(Input::buildLayoutTable("us", nullptr));
      PlatformFixture::TearDown();
   }
   // Presses the modifier keys, then the key; releases them all again. The
   // key's make event.
   InputEvent press(std::vector<SDL_Scancode> modifiers, SDL_Scancode key, Uint16 mod = KMOD_NUM)
   {
      for (SDL_Scancode m : modifiers)
         push(keyEvent(true, m, SDL_GetKeyFromScancode(m), mod));
      push(keyEvent(true, key, SDL_GetKeyFromScancode(key), mod));
      push(keyEvent(false, key, SDL_GetKeyFromScancode(key), mod));
      for (SDL_Scancode m : modifiers)
         push(keyEvent(false, m, SDL_GetKeyFromScancode(m), mod));
      mGame.inputs.clear();
      Platform::process();
      EXPECT_EQ(2 * (modifiers.size() + 1), mGame.inputs.size());
      return mGame.inputs.size() > modifiers.size() ? mGame.inputs[modifiers.size()] : InputEvent();
   }
};

// The window's translation: control characters with Ctrl, nothing changed by
// left Alt, the AltGr layer with Ctrl+Alt and, on a layout that has one,
// with right Alt.
TEST_F(WindowKeyTest, CtrlAndAltCharactersFollowTheWindowsTranslation)
{
   using Keys = std::vector<SDL_Scancode>;
   const Keys ctrl = {SDL_SCANCODE_LCTRL}, ctrlShift = {SDL_SCANCODE_RCTRL, SDL_SCANCODE_LSHIFT};
   const Keys alt = {SDL_SCANCODE_LALT}, altGr = {SDL_SCANCODE_RALT};
   const Keys ctrlAlt = {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT};
   const struct
   {
      const char* layout;
      Keys modifiers;
      SDL_Scancode key;
      U16 ascii;
   } cases[] = {
      {"us", ctrl, SDL_SCANCODE_A, 0x01},         {"us", ctrlShift, SDL_SCANCODE_A, 0x01},
      {"us", ctrl, SDL_SCANCODE_Z, 0x1A},         {"us", ctrl, SDL_SCANCODE_LEFTBRACKET, 0x1B},
      {"us", ctrl, SDL_SCANCODE_BACKSLASH, 0x1C}, {"us", ctrlShift, SDL_SCANCODE_6, 0x1E},
      {"us", ctrlShift, SDL_SCANCODE_MINUS, 0x1F}, {"us", ctrl, SDL_SCANCODE_1, 0},
      {"us", ctrl, SDL_SCANCODE_SLASH, 0},        {"us", alt, SDL_SCANCODE_X, 'x'},
      {"us", altGr, SDL_SCANCODE_X, 'x'},         {"us", ctrlAlt, SDL_SCANCODE_X, 0},
      {"de", ctrl, SDL_SCANCODE_Z, 0x19},         {"de", alt, SDL_SCANCODE_Z, 'y'},
      {"de", ctrlAlt, SDL_SCANCODE_Q, '@'},       {"de", altGr, SDL_SCANCODE_Q, '@'},
      {"de", {}, SDL_SCANCODE_SEMICOLON, 0xF6},
   };
   for (const auto& c : cases)
   {
      ASSERT_TRUE(Input::buildLayoutTable(c.layout, nullptr));
      InputEvent event = press(c.modifiers, c.key);
      EXPECT_EQ(c.ascii, event.ascii) << c.layout << " " << SDL_GetScancodeName(c.key) << " with "
                                      << c.modifiers.size() << " modifiers";
   }
}

// With NumLock off the number pad types nothing and its keys are the
// navigation keys printed on them; the acquired keyboard reports them by
// position.
TEST_F(WindowKeyTest, TheNumberPadWithNumLockOffGivesTheNavigationKeys)
{
   const struct
   {
      SDL_Scancode key;
      Uint16 mod;
      U16 code;
      U16 ascii;
   } cases[] = {
      {SDL_SCANCODE_KP_7, KMOD_NUM, KEY_NUMPAD0 + 7, '7'}, {SDL_SCANCODE_KP_7, 0, KEY_HOME, 0},
      {SDL_SCANCODE_KP_8, 0, KEY_UP, 0},                  {SDL_SCANCODE_KP_9, 0, KEY_PAGE_UP, 0},
      {SDL_SCANCODE_KP_4, 0, KEY_LEFT, 0},                {SDL_SCANCODE_KP_5, 0, KEY_NULL, 0},
      {SDL_SCANCODE_KP_6, 0, KEY_RIGHT, 0},               {SDL_SCANCODE_KP_1, 0, KEY_END, 0},
      {SDL_SCANCODE_KP_2, 0, KEY_DOWN, 0},                {SDL_SCANCODE_KP_3, 0, KEY_PAGE_DOWN, 0},
      {SDL_SCANCODE_KP_0, 0, KEY_INSERT, 0},              {SDL_SCANCODE_KP_PERIOD, 0, KEY_DELETE, 0},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, KEY_DECIMAL, '.'},
      {SDL_SCANCODE_KP_PLUS, 0, KEY_ADD, '+'},
   };
   for (const auto& c : cases)
   {
      InputEvent event = press({}, c.key, c.mod);
      EXPECT_EQ(c.code, event.objInst) << SDL_GetScancodeName(c.key) << " " << c.mod;
      EXPECT_EQ(c.ascii, event.ascii) << SDL_GetScancodeName(c.key) << " " << c.mod;
   }

   Con::setBoolVariable("$enableDirectInput", true);
   Input::activate();
   ASSERT_TRUE(DInputManager::get() && DInputManager::get()->isKeyboardActive());
   InputEvent event = press({}, SDL_SCANCODE_KP_7, 0);
   Input::deactivate();
   Con::setBoolVariable("$enableDirectInput", false);
   EXPECT_EQ(KEY_NUMPAD0 + 7, event.objInst);
   EXPECT_EQ(U16('7'), event.ascii);
}

// --- typed text ------------------------------------------------------------------------

// The text SDL's text input queues behind a key press gives the key its
// character; the rest of it, and text without a press, come as character
// events (no key code). Characters are posted whole or not at all.
TEST_F(WindowKeyTest, TypedTextGivesTheCharactersWhole)
{
   ASSERT_TRUE(Input::buildLayoutTable("us", nullptr));
   auto textEvent = [](const char* text) {
      SDL_Event event = {};
      event.type = SDL_TEXTINPUT;
      std::snprintf(event.text.text, sizeof(event.text.text), "%s", text);
      return event;
   };
   const struct
   {
      std::vector<SDL_Event> queued;
      std::vector<std::pair<U16, U16>> posted; // (key code, character) of each make
   } cases[] = {
      // A dead key and then e: the composed character rides on the e.
      {{keyEvent(true, SDL_SCANCODE_E, SDLK_e, KMOD_NUM), textEvent("\xc3\xa9")}, {{KEY_A + 4, 0xE9}}},
      // Without text the window's own translation stays.
      {{keyEvent(true, SDL_SCANCODE_E, SDLK_e, KMOD_NUM)}, {{KEY_A + 4, 'e'}}},
      // An input method's commit: one event per character; the character
      // beyond the BMP (4 bytes) and the malformed byte are dropped whole.
      {{textEvent("a\xe2\x82\xac\xf0\x9f\x98\x80\xffz")},
       {{KEY_NULL, 'a'}, {KEY_NULL, 0x20AC}, {KEY_NULL, 'z'}}},
      // A press with two characters: the first on the key, the next apart.
      {{keyEvent(true, SDL_SCANCODE_A, SDLK_a, KMOD_NUM), textEvent("xy")},
       {{KEY_A, 'x'}, {KEY_NULL, 'y'}}},
      // Text that does not follow the press right away is its own.
      {{keyEvent(true, SDL_SCANCODE_A, SDLK_a, KMOD_NUM), keyEvent(false, SDL_SCANCODE_A, SDLK_a, KMOD_NUM),
        textEvent("q")},
       {{KEY_A, 'a'}, {KEY_NULL, 'q'}}},
      // Ctrl types nothing: the key keeps its control character.
      {{keyEvent(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NUM),
        keyEvent(true, SDL_SCANCODE_1, SDLK_1, KMOD_NUM | KMOD_LCTRL), textEvent("1"),
        keyEvent(true, SDL_SCANCODE_A, SDLK_a, KMOD_NUM | KMOD_LCTRL), textEvent("a"),
        keyEvent(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NUM)},
       {{KEY_LCONTROL, 0}, {KEY_0 + 1, 0}, {KEY_A, 0x01}}},
   };
   for (const auto& c : cases)
   {
      for (const SDL_Event& event : c.queued)
         push(event);
      mGame.inputs.clear();
      Platform::process();
      std::vector<std::pair<U16, U16>> posted;
      for (const InputEvent& event : mGame.inputs)
         if (event.action == SI_MAKE)
         {
            EXPECT_EQ(KeyboardDeviceType, event.deviceType);
            posted.emplace_back(event.objInst, event.ascii);
         }
      EXPECT_EQ(c.posted, posted) << "case " << (&c - cases);
   }
}

// --- the X server's keymap --------------------------------------------------------------

// A private X server for one test: Xvfb on a display number it picks itself
// (-displayfd: it writes the number once it takes connections), its
// keyboard set with setxkbmap. DISPLAY names it while it runs.
class XServer
{
public:
   XServer()
   {
      start();
      if (const char* old = std::getenv("DISPLAY"))
         mOldDisplay = old;
      if (mPid >= 0)
         setenv("DISPLAY", mDisplay.c_str(), 1);
   }
   ~XServer()
   {
      if (mOldDisplay)
         setenv("DISPLAY", mOldDisplay->c_str(), 1);
      else
         unsetenv("DISPLAY");
      if (mPid < 0)
         return;
      kill(mPid, SIGTERM);
      waitpid(mPid, nullptr, 0);
   }
   // Whether Xvfb could be run at all (a machine without it skips the test).
   bool installed() const { return mInstalled; }
   bool running() const { return mPid >= 0; }
   bool setLayout(const std::string& layouts)
   {
      std::string command = "setxkbmap -display " + mDisplay + " -layout " + layouts;
      return std::system(command.c_str()) == 0;
   }
   // Locks the keyboard's active layout (group) at index.
   void lockLayout(U8 index)
   {
      xcb_connection_t* c = xcb_connect(mDisplay.c_str(), nullptr);
      xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                  nullptr, nullptr);
      xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, index, 0, 0, 0);
      free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
      xcb_disconnect(c);
   }

private:
   void start()
   {
      int pipeFds[2];
      if (pipe2(pipeFds, O_CLOEXEC) != 0)
         return;
      // Without -noreset the server would reset its keymap whenever its last
      // client leaves. The pipe's end is the server's descriptor 3.
      const char* argv[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", nullptr};
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
      pid_t pid;
      const int spawned =
          posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
      posix_spawn_file_actions_destroy(&actions);
      close(pipeFds[1]);
      mInstalled = spawned == 0;
      const std::string number = spawned == 0 ? readDisplayNumber(pipeFds[0]) : "";
      close(pipeFds[0]);
      if (spawned != 0)
         return;
      if (number.empty() || waitpid(pid, nullptr, WNOHANG) != 0)
      {
         kill(pid, SIGTERM);
         waitpid(pid, nullptr, 0);
         return;
      }
      mPid = pid;
      mDisplay = ":" + number;
   }
   // The display number the server writes when it is ready; empty when it
   // ends first or says nothing for a minute.
   static std::string readDisplayNumber(int fd)
   {
      std::string text;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (text.find('\n') == std::string::npos)
      {
         const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
             until - std::chrono::steady_clock::now());
         pollfd readable = {fd, POLLIN, 0};
         if (left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0)
            return "";
         char buffer[16];
         const ssize_t got = read(fd, buffer, sizeof(buffer));
         if (got <= 0)
            return "";
         text.append(buffer, size_t(got));
      }
      text.erase(text.find('\n'));
      return text.find_first_not_of("0123456789") == std::string::npos ? text : "";
   }

   pid_t mPid = -1;
   bool mInstalled = false;
   std::string mDisplay;
   std::optional<std::string> mOldDisplay;
};

// The player's layout is the X server's keymap in its active layout; a
// keymap change makes the pump build the table again.
TEST_F(WindowKeyTest, TheTableFollowsTheXServersKeymapAndItsActiveLayout)
{
   XServer server;
   if (!server.installed())
      GTEST_SKIP() << "Xvfb could not be run";
   ASSERT_TRUE(server.running()) << "Xvfb did not take connections within a minute";
   auto keymapChanged = [] {
      SDL_Event event = {};
      event.type = SDL_KEYMAPCHANGED;
      push(event);
      Platform::process();
   };
   ASSERT_TRUE(server.setLayout("de"));
   keymapChanged();
   EXPECT_EQ(U16('y'), press({}, SDL_SCANCODE_Z).ascii);
   EXPECT_EQ(U16('z'), Input::getAscii(KEY_A + 24, Input::LowerLayer));
   EXPECT_EQ(U16(0xF6), Input::getAscii(KEY_SEMICOLON, Input::LowerLayer));
   EXPECT_EQ(U16('@'), Input::getAscii(KEY_A + 16, Input::GoofyLayer));

   // Two layouts: the table is the one active now.
   ASSERT_TRUE(server.setLayout("us,de"));
   keymapChanged();
   EXPECT_EQ(U16('z'), press({}, SDL_SCANCODE_Z).ascii);
   server.lockLayout(1);
   keymapChanged();
   EXPECT_EQ(U16('y'), press({}, SDL_SCANCODE_Z).ascii);
   EXPECT_EQ(U16(0xF6), Input::getAscii(KEY_SEMICOLON, Input::LowerLayer));
}

TEST_F(PlatformFixture, TheClipboardHoldsWhatWasSet)
{
   EXPECT_TRUE(Input::setClipboard("Gr\xc3\xbc\xc3\x9f" "e \"quoted\"\nline"));
   EXPECT_STREQ("Gr\xc3\xbc\xc3\x9f" "e \"quoted\"\nline", Input::getClipboard());
   EXPECT_STREQ("Gr\xc3\xbc\xc3\x9f" "e \"quoted\"\nline", Con::executef(1, "getClipboard"));
   EXPECT_FALSE(Input::setClipboard(nullptr));
   EXPECT_TRUE(Input::setClipboard(""));
   EXPECT_STREQ("", Input::getClipboard());
}
} // namespace
