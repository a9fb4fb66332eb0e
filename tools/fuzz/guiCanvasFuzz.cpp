// libFuzzer target: the canvas and the control tree under input, layer
// changes, frames and the clock, with scripts that rearrange or delete
// anything while it happens. The fuzzer's bytes pick a tree of controls
// (positions, sizes, nesting, profiles, accelerators), whether it sits in a
// screen's root frame (where the kit's tooltips show), and the bodies of the
// script callbacks the controls raise: the base control's own (onAdd,
// onRemove, onWake, onSleep, onAction, the dialog and game-pad callbacks),
// which run for every control, the parts the kit's controls make for
// themselves included; through the target's control class, one for each
// mouse, key and focus handler the canvas calls; and the markup text
// control's onResize, raised while it lays its text out. Some controls are
// scroll panes, markup texts and static texts, some the standard controls
// with callbacks of their own (text edits, text lists, pop-up menus,
// mouse-event and raw-input controls, the containers), each with its callbacks defined the
// same way, and some the game's kit (its buttons, sliders, lists, tab books,
// tooltip carriers and message boxes); one input in four also holds one of
// the game's screens (the lobby's frame, panels and panes, the main menu,
// the hero windows), which build whole trees of their own. The bodies
// delete controls (the canvas included; one statement in eight deletes the
// control that raised the callback) and the unnamed parts and children of
// controls (by index, from a control or from its parent), set the content,
// push and pop dialogs, move, hide, deactivate and re-parent controls, move
// the focus, capture or release the mouse, change markup and scroll, open
// message boxes whose answers run script, and add, remove, hide and select
// tabs. The rest
// of the input is a stream of keyboard, mouse and game-pad events, frames
// drawn on the null device and ticks of the 32 ms clock (tooltips, drag
// timers, fades and animations).
//
// The callbacks are compiled methods that run the input's statements, and
// each statement calls the console methods and functions its script text
// names as a script calls them, without the interpreter; an input only
// picks, per callback, which statements run on which controls with which
// arguments, and its tree is built by steps that do what a script's "new"
// and method calls do, so that no script is compiled per input (the message
// boxes' answers and the markup edit's escape command are still script,
// run by the controls). Each
// statement takes one of a fixed number of ticks per input, so callbacks
// that raise callbacks end.
// Opening a message box is guarded once more by fzBox(), a budget of two per
// input: a box builds a tree of its own, and thousands of boxes made an
// input take minutes while finding nothing that a few do not.
// The events of an input share a budget of statements, draw at most a few
// dozen frames, a markup text stops growing at a thousand characters, and
// statements that move a tree onto, off or about the canvas run a few times
// per input, by fzMove(), and so do the callbacks' own frames, by
// fzRepaint() (EventTickBudget, MaxFrames, MaxMarkupLength, MoveBudget,
// RepaintBudget): the input still chooses everything it did, and its bytes
// are read as before.
// FUZZ_PRINT_SCRIPT=1 shows the callbacks' statements and the script of a
// reproducer, and its messages.
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simObjects/simSet.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gfx/texture/gfxTextureManager.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/iTickable.h"
#include "platform/platformInput.h"
#include "platform/platformString.h"
#include "stormgild/ambience/soundManager.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr U32 TickBudget = 400;
constexpr U32 BoxBudget = 2;
constexpr U32 ControlCount = 8; // FzC0 .. FzC7
constexpr U32 MaxEvents = 256;
// What the events of one input may do at most: statements run by their
// callbacks (each event up to TickBudget / 8 of them), frames drawn, and
// the length a markup text may grow to by appending. An event past a cap
// still reads its bytes, so that the rest of the input means what it
// meant; it only does less. Without them the largest inputs of a grown
// corpus ran thousands of statements and re-laid out an ever longer text
// each frame, and took several times as long as the rest.
constexpr U32 EventTickBudget = 320;
constexpr U32 MaxFrames = 24;
constexpr U32 MaxMarkupLength = 1024;
// Statements that move a tree onto or off the canvas or to another parent
// (content, dialogs, re-parenting): each puts every control of the tree to
// sleep or wakes it, raising their callbacks, and a screen's tree holds
// hundreds. A few per input find what many do.
constexpr U32 MoveBudget = 8;
// Frames a callback draws at once (Canvas.repaint) per input: each draws the
// whole tree, and a few find what many do.
constexpr U32 RepaintBudget = 4;
U32 gTicksLeft = 0;
U32 gBoxesLeft = 0;
U32 gFramesLeft = 0;
U32 gMovesLeft = 0;
U32 gRepaintsLeft = 0;

// Takes one from a budget of the input; false once it is spent.
bool take(U32& left)
{
   if (!left)
      return false;
   --left;
   return true;
}

bool fzRepaint(SimObject*, S32, const char**)
{
   return take(gRepaintsLeft);
}

bool fzMove(SimObject*, S32, const char**)
{
   return take(gMovesLeft);
}

bool fzBox(SimObject*, S32, const char**)
{
   return take(gBoxesLeft);
}

// Whether appending to the control a text names may go on: a markup text
// stops growing at MaxMarkupLength; any other control answers as it would.
bool hasRoom(const char* control)
{
   auto* text = dynamic_cast<GuiMLTextCtrl*>(Sim::findObject(control));
   return !text || text->getTextLength() < MaxMarkupLength;
}

bool fzRoom(SimObject*, S32, const char** argv)
{
   return hasRoom(argv[1]);
}

bool fzTick(SimObject*, S32, const char**)
{
   return take(gTicksLeft);
}

// The handlers of the target's control class that call a script method.
const char* const kHandlerCallbacks[] = {"onFzDown",  "onFzUp",    "onFzMove",  "onFzDrag",
                                         "onFzEnter", "onFzLeave", "onFzRight", "onFzWheel",
                                         "onFzKey",   "onFzFocus", "onFzAccel", "onFzArea"};
// The base control's, the canvas's and the standard controls' own callbacks,
// defined for every control class.
const char* const kBaseCallbacks[] = {"onWake",      "onSleep", "onAction", "onDialogPush",
                                      "onDialogPop", "onA",     "onUp",     "onLeft",
                                      "click",       "onAdd",   "onURL",    "onRemove"};
// Control classes of the tree: mostly the target's own, and the standard and
// game controls that run script from their handlers and actions.
const char* const kControlClasses[] = {
    "GuiFuzzCtrl",     "GuiFuzzCtrl",         "GuiFuzzCtrl",         "GuiButtonCtrl",
    "GuiCheckBoxCtrl", "GuiBitmapButtonCtrl", "GuiFadeinBitmapCtrl", "GuiBitmapAnimation",
    "GuiProgressCtrl", "GuiResizableBox",     "GuiTooltip",          "GuiBitmapBorderCtrl",
    "GuiScrollCtrl",   "GuiMLTextCtrl",       "GuiTextCtrl",         "GuiExScrollCtrl",
    "GuiMemberCtrl",   "GuiExListObject",     "GuiLoadingBar",       "GuiDropshadowText",
    "GuiPurchaseText", "GuiVictoryBarCtrl", "GuiSlider",         "GuiTextEditCtrl",
    "GuiTextListCtrl", "GuiPopUpMenuCtrl",  "GuiMouseEventCtrl", "GuiInputCtrl",
    // The containers.
    "GuiWindowCtrl", "GuiTabBookCtrl", "GuiTabPageCtrl", "GuiFrameSetCtrl", "GuiStackControl",
    "GuiPaneControl", "GuiControlArrayControl",
    "GuiListBoxCtrl", "GuiMessageVectorCtrl", "GuiBubbleTextCtrl",
    // The tool controls.
    "GuiFilterCtrl", "GuiGraphCtrl", "CreatorTree", "EditManager", "TerrainEditor", "WorldEditor", "DbgFileView",
    "GuiControlListPopUp", "GuiMenuBar", "GuiEditCtrl", "GuiEditorRuler", "GuiTerrPreviewCtrl",
    "ShowTSCtrl",
    "GuiInspector", "GuiInspectorGroup", "GuiInspectorDynamicGroup", "GuiInspectorField",
    "GuiInspectorDynamicField", "GuiInspectorTypeEnum", "GuiInspectorTypeGuiProfile",
    "GuiInspectorTypeCheckBox", "GuiInspectorTypeFileName", "GuiInspectorTypeColor",
    "GuiInspectorTypeColorI", "GuiInspectorTypeColorF", "GuiInspectorDatablockField",
    // The game's kit.
    "GuiPressableButton", "GuiDynamicButton", "GuiCallbackButton", "GuiExBitmapButtonCtrl",
    "GuiLightweightButton", "GuiGeneralButton", "GuiResizableTabbook", "GuiBitmapTabbook",
    "GuiResizableButton", "GuiCloseTabButton", "GuiScrollTabBarButton", "GuiCtrlWithTooltip",
    "GuiMLTextTooltipCtrl", "GuiMessageBox", "GuiMLTextEditCtrl", "GuiBitmapWithTooltip",
    "GuiFramedProgressBar", "GuiCallbackLightweightButton", "GuiPositionButton", "GuiAFKButton",
    "GuiExListCtrl", "GuiChatText", "GuiCallbackCheckBox",
    // The lobby chat's input line and a user list's row.
    "GuiLobbyChatEntry", "GuiOnlineMember",
    // The battle screen's victory bar, tribute counter and objectives box.
    "GuiVictoryBar", "GuiTPCounter", "GuiObjectivesBox",
    // The model viewer's panels and an image row.
    "ModelCtrl", "ImagesCtrl", "StatisticsCtrl", "ImageInstance",
    // The island editor's territory tooltip and its panel's item rows.
    "GuiTerritoryTooltip", "GuiIslandDynamicMesh", "GuiIslandParticleSystem"};
// The game's screens, each of which builds a whole tree of controls (a
// lobby frame builds the army screens, the realm pages and the help as
// well): an input holds at most one, so that most inputs stay small.
const char* const kScreenClasses[] = {
    // The lobby's frame, panels and panes, the main menu.
    "GuiFrameLobby", "GuiTopPanel", "GuiUserList", "GuiLobbyChat", "GuiLobbyHelp", "GuiCityInfo",
    "GuiTerritoryInformation", "GuiPatriaInfo", "GuiPvpMatchInit", "LobbyMinimap",
    "GuiOnlineWindow", "GuiLobbyButton", "GuiPMButton", "GuiConvergenceInfo", "GuiFrameMainmenu",
    "GuiUserInformation", "GuiPatriaInfoInstance", "GuiPatriaPlayButton", "GuiRequestUnrankedButton",
    "GuiUnrankedButton", "GuiUnignoreButton", "GuiInspectThaumarchTitle",
    // The hero windows: the army screens' hero window (with its 3D preview),
    // its equipment pane and the customisation pane, and the lobby's hero view.
    "ThaumarchWindow", "ThaumarchEquipFrame", "CustomizeFrame", "GuiThaumarch3dView",
    // The model viewer with its scene and panels.
    "GuiModelViewer",
    // The island connections editor with its scene, and its control panel
    // and panes.
    "GuiIslandConnections", "GuiIslandCp", "GuiIslandCpEditContent", "GuiIslandCpZoneContent", "GuiIslandCpTerritoryContent",
    "GuiIslandCpDynamicMeshesContent", "GuiIslandCpParticleEffectsContent"};
const char* const kProfiles[] = {"GuiDefaultProfile", "FzClear", "FzFocus"};
const char* const kAccelerators[] = {"ctrl a", "b", "shift tab", "alt f1"};
// The script callbacks of the standard controls, by class.
const struct
{
   const char* type;
   const char* callback;
} kControlCallbacks[] = {
   {"GuiTextEditCtrl", "onReturn"},    {"GuiTextEditCtrl", "onValidate"},
   {"GuiTextEditCtrl", "onTabComplete"}, {"GuiTextListCtrl", "onSelect"},
   {"GuiTextListCtrl", "onDeleteKey"}, {"GuiTextListCtrl", "onRightMouseDown"},
   {"GuiPopUpMenuCtrl", "onSelect"},   {"GuiPopUpMenuCtrl", "onCancel"},
   {"GuiMouseEventCtrl", "onMouseDown"}, {"GuiMouseEventCtrl", "onMouseUp"},
   {"GuiMouseEventCtrl", "onMouseDragged"}, {"GuiMouseEventCtrl", "onMouseLeave"},
   {"GuiInputCtrl", "onInputEvent"},
   {"GuiTabBookCtrl", "onTabSelected"}, {"GuiTabBookCtrl", "onClearSelected"},
   {"GuiListBoxCtrl", "onSelect"},     {"GuiListBoxCtrl", "onUnSelect"},
   {"GuiListBoxCtrl", "onDoubleClick"}, {"GuiMessageVectorCtrl", "urlClickCallback"},
};
const char* const kMarkup[] = {"<font:Arial:20>big<br>x",
                               "<bitmap:art/none>a<bitmapk:x>",
                               "<lmargin%:50>aaaa bbbb cccc dddd<rmargin:5>e",
                               "<clip:30>abcdefgh</clip>ij",
                               "<tab:10,50>\\ta\\tb\\tc",
                               "<a:gamelink>link</a><linkcolor:ff0000>z",
                               "<just:center>mid<sbreak><just:right>r",
                               "<color:ff0000>red<spush><color:00ff00>g<spop><spop>",
                               "<div:1>d\\nline\\n<tag:1><tag:1>x",
                               "<shadow:1:1><shadowcolor:000000>s<font:Arial:65"};
} // namespace

// A control whose mouse, key and focus handlers run script: the base
// behaviour first, then the script method, which may delete the control.
class GuiFuzzCtrl : public GuiControl
{
public:
   typedef GuiControl Parent;
   DECLARE_CONOBJECT(GuiFuzzCtrl);

   void onMouseDown(const GuiEventInfo& e) override { call("onFzDown", e); }
   void onMouseUp(const GuiEventInfo& e) override { call("onFzUp", e); }
   void onMouseMove(const GuiEventInfo& e) override
   {
      SimObjectPtr<GuiControl> self = this;
      Parent::onMouseMove(e);
      if (self)
         call("onFzMove", e);
   }
   void onMouseDragged(const GuiEventInfo& e) override { call("onFzDrag", e); }
   void onMouseEnter(const GuiEventInfo& e) override
   {
      Parent::onMouseEnter(e);
      call("onFzEnter", e);
   }
   void onMouseLeave(const GuiEventInfo& e) override
   {
      Parent::onMouseLeave(e);
      call("onFzLeave", e);
   }
   void onMouseEnterArea(const GuiEventInfo& e) override { call("onFzArea", e); }
   void onRightMouseDown(const GuiEventInfo& e) override { call("onFzRight", e); }
   bool onMouseWheelUp(const GuiEventInfo& e) override { return call("onFzWheel", e); }
   bool onKeyDown(const GuiEventInfo& e) override { return call("onFzKey", e); }
   void onFocusLost() override
   {
      Parent::onFocusLost();
      call("onFzFocus", GuiEventInfo());
   }
   void onAcceleratorDown(S32 index) override
   {
      SimObjectPtr<GuiControl> self = this;
      Parent::onAcceleratorDown(index);
      if (self)
         call("onFzAccel", GuiEventInfo());
   }

private:
   // The script method's answer as a flag ("consumed").
   bool call(const char* method, const GuiEventInfo& e)
   {
      if (!isMethod(method))
         return false;
      char point[32];
      std::snprintf(point, sizeof(point), "%d %d", e.mousePoint.x, e.mousePoint.y);
      return strToBool(Con::executefObject(this, 2, method, point));
   }
};
IMPLEMENT_CONOBJECT(GuiFuzzCtrl);

ConsoleMethod(GuiFuzzCtrl, fzCapture, void, 2, 2, "()")
{
   object->captureMouse();
}

ConsoleMethod(GuiFuzzCtrl, fzRelease, void, 2, 2, "()")
{
   object->releaseMouse();
}

namespace
{
// The statements a callback runs, as the script each does (runStatement does
// it, and FUZZ_PRINT_SCRIPT shows it): %t is the control it acts on (the
// caller or a named control), %a .. %d what the input chose. Each input
// only picks statements and arguments.
const char* const kStatements[] = {
    /* 0 */ "%t.delete();",
    /* 1 */ "if (fzMove()) Canvas.setContent(%t);",
    /* 2 */ "if (fzMove()) Canvas.pushDialog(%t, %a);",
    /* 3 */ "if (!fzMove()) return; if (%a) Canvas.popDialog(); else Canvas.popDialog(%t);",
    /* 4 */ "if (fzMove()) Canvas.popLayer(%a);",
    /* 5 */ "%t.setVisible(%a);",
    /* 6 */ "%t.setActive(%a);",
    /* 7 */ "%t.makeFirstResponder(%a);",
    /* 8 */ "%t.fzCapture();",
    /* 9 */ "%t.fzRelease();",
    /* 10 */ "if (fzMove()) %a.addGuiControl(%t);",
    /* 11 */ "%t.resize(%a, %b, %c, %d);",
    /* 12 */ "if (%a) Canvas.cursorOn(); else Canvas.cursorOff();",
    /* 13 */ "%t.setProfile(%a);",
    /* 14 */ "if (fzRepaint()) Canvas.repaint();",
    /* 15 */ "%t.setPosition(%a, %b);",
    /* 16 */ "if (%a) %t.setFirstResponder(); else Canvas.delete();",
    /* 17 */ "%t.setText(%a);",
    /* 18 */ "if (fzRoom(%t)) %t.addText(%a, %b);",
    /* 19 */ "if (%a) %t.scrollToBottom(); else %t.scrollToTop();",
    /* 20 */ "%t.forceReflow();",
    /* 21 */ "%t.performClick();",
    /* 22 */ "%t.setValue(%a);",
    /* 23 */ "if (%a) %t.forceOnAction(); else %t.forceClose();",
    /* 24 */ "%t.add(\"entry\", %a);",
    /* 25 */ "%t.addRow(%a, \"row\");",
    /* 26 */ "if (%a) %t.clear(); else %t.setSelectedRow(0);",
    /* 27 */ "%t.setSelected(%a);",
    /* 28 */ "%t.addMember(\"fz/none\", \"<b>n\" @ %a, 0, \"fz/none\", %b, %c);",
    /* 29 */ "if (%a) %t.removeMember(\"<b>n\" @ %b); else %t.setMemberOffline(\"<b>n\" @ %b);",
    /* 30 */ "if (%a) %t.setMaxPoints(%b); else %t.setProgressValue(%b);",
    // The game's kit: message boxes whose answers run script, tab books.
    /* 31 */ "if (fzBox()) MessageBoxOk(\"t\", \"m\", %a @ \".delete();\");",
    /* 32 */ ("if (fzBox()) MessageBoxYesNo2(\"t\", \"m\", \"Canvas.popDialog();\", %a @ "
              "\".setVisible(0);\");"),
    /* 33 */ "%t.addTab(\"t\" @ %a, %b);",
    /* 34 */ "if (%a) %t.removeTab(\"t\" @ %b); else %t.hideTab(\"t\" @ %b);",
    /* 35 */ "if (%a) %t.selectNext(); else %t.selectTab(\"t1\");",
    // The markup edit: its cursor and its escape command.
    /* 36 */ "%t.setCursorPosition(%a);",
    /* 37 */ "%t.escapeCommand = %a @ \".setText(\\\"x\\\");\";",
    // Unnamed children and parts: the kit's controls make their own.
    /* 38 */ "%t.getObject(%a).delete();",
    /* 39 */ "%t.getObject(%a).getObject(%b).delete();",
    /* 40 */ "%t.getGroup().getObject(%a).delete();",
    /* 41 */ "if (fzMove()) GuiGroup.add(%t);",
};
constexpr U32 StatementCount = sizeof(kStatements) / sizeof(kStatements[0]);

// Every callback the controls raise: the target class's handlers, the base
// control's (for every class), the markup text's onResize and the standard
// controls' own. Each is a compiled method that runs the input's program
// with its index.
struct Callback
{
   const char* scope;
   const char* name;
};
const std::vector<Callback>& callbacks()
{
   static const std::vector<Callback> all = []
   {
      std::vector<Callback> list;
      for (const char* callback : kHandlerCallbacks)
         list.push_back({"GuiFuzzCtrl", callback});
      for (const char* callback : kBaseCallbacks)
         list.push_back({"GuiControl", callback});
      list.push_back({"GuiMLTextCtrl", "onResize"});
      for (const auto& entry : kControlCallbacks)
         list.push_back({entry.type, entry.callback});
      return list;
   }();
   return all;
}

// One statement of a callback: which, on whom, with what.
struct Statement
{
   U32 kind = 0;
   bool self = false; // on the control that raised the callback
   std::string target;
   std::string args[4];
};

// What each callback does in this input, and what it answers.
struct Program
{
   std::vector<Statement> statements;
   bool answer = false;
};
std::vector<Program> gPrograms;

// The markup texts as script literals hold them ("\t" a tab, "\n" a new
// line), for the statements' arguments.
const std::vector<std::string>& markupValues()
{
   static const std::vector<std::string> values = []
   {
      std::vector<std::string> list;
      for (const char* markup : kMarkup)
      {
         std::string value;
         for (const char* c = markup; *c; ++c)
         {
            if (c[0] == '\\' && (c[1] == 't' || c[1] == 'n'))
            {
               value += c[1] == 't' ? '\t' : '\n';
               ++c;
            }
            else
               value += *c;
         }
         list.push_back(value);
      }
      return list;
   }();
   return values;
}

// Whether a statement's flag argument ("0" or "1") is set, as a script's
// "if" reads it.
bool isSet(const std::string& flag)
{
   return std::atoi(flag.c_str()) != 0;
}

// A method of the object a text names (its id or its name), called as a
// script's method call calls it: the object's namespace's method, with the
// object current; nothing when there is no such object or method. The
// answer is valid until the next call.
template <typename... Args> const char* callOn(const char* target, const char* method, Args... args)
{
   SimObject* object = Sim::findObject(target);
   if (!object)
      return "";
   return Con::executefObject(object, S32(1 + sizeof...(Args)), method,
                              static_cast<const char*>(args)...);
}

// target.getObject(index).delete(), as a script statement does it: the
// child's id is copied before the next call overwrites the answer.
void deleteChildOf(const char* target, const char* index)
{
   const std::string child = callOn(target, "getObject", index);
   callOn(child.c_str(), "delete");
}

// Runs one statement on t (a control's id or name): what its script text in
// kStatements does, by the same console methods and functions, called as a
// script calls them, without the interpreter between them. The statements
// run hundreds of times per input, and interpreting each took a sixth of
// the target's time; the script engine is fuzzed by targets of its own.
void runStatement(const Statement& statement, const char* t)
{
   const std::string* a = statement.args;
   const char* a0 = a[0].c_str();
   const char* a1 = a[1].c_str();
   switch (statement.kind)
   {
   case 0:
      callOn(t, "delete");
      break;
   case 1:
      if (take(gMovesLeft))
         callOn("Canvas", "setContent", t);
      break;
   case 2:
      if (take(gMovesLeft))
         callOn("Canvas", "pushDialog", t, a0);
      break;
   case 3:
      if (!take(gMovesLeft))
         break;
      if (isSet(a[0]))
         callOn("Canvas", "popDialog");
      else
         callOn("Canvas", "popDialog", t);
      break;
   case 4:
      if (take(gMovesLeft))
         callOn("Canvas", "popLayer", a0);
      break;
   case 5:
      callOn(t, "setVisible", a0);
      break;
   case 6:
      callOn(t, "setActive", a0);
      break;
   case 7:
      callOn(t, "makeFirstResponder", a0);
      break;
   case 8:
      callOn(t, "fzCapture");
      break;
   case 9:
      callOn(t, "fzRelease");
      break;
   case 10:
      if (take(gMovesLeft))
         callOn(a0, "addGuiControl", t);
      break;
   case 11:
      callOn(t, "resize", a0, a1, a[2].c_str(), a[3].c_str());
      break;
   case 12:
      callOn("Canvas", isSet(a[0]) ? "cursorOn" : "cursorOff");
      break;
   case 13:
      callOn(t, "setProfile", a0);
      break;
   case 14:
      if (take(gRepaintsLeft))
         callOn("Canvas", "repaint");
      break;
   case 15:
      callOn(t, "setPosition", a0, a1);
      break;
   case 16:
      if (isSet(a[0]))
         callOn(t, "setFirstResponder");
      else
         callOn("Canvas", "delete");
      break;
   case 17:
      callOn(t, "setText", a0);
      break;
   case 18:
      if (hasRoom(t))
         callOn(t, "addText", a0, a1);
      break;
   case 19:
      callOn(t, isSet(a[0]) ? "scrollToBottom" : "scrollToTop");
      break;
   case 20:
      callOn(t, "forceReflow");
      break;
   case 21:
      callOn(t, "performClick");
      break;
   case 22:
      callOn(t, "setValue", a0);
      break;
   case 23:
      callOn(t, isSet(a[0]) ? "forceOnAction" : "forceClose");
      break;
   case 24:
      callOn(t, "add", "entry", a0);
      break;
   case 25:
      callOn(t, "addRow", a0, "row");
      break;
   case 26:
      if (isSet(a[0]))
         callOn(t, "clear");
      else
         callOn(t, "setSelectedRow", "0");
      break;
   case 27:
      callOn(t, "setSelected", a0);
      break;
   case 28:
      callOn(t, "addMember", "fz/none", ("<b>n" + a[0]).c_str(), "0", "fz/none", a1,
             a[2].c_str());
      break;
   case 29:
      callOn(t, isSet(a[0]) ? "removeMember" : "setMemberOffline", ("<b>n" + a[1]).c_str());
      break;
   case 30:
      callOn(t, isSet(a[0]) ? "setMaxPoints" : "setProgressValue", a1);
      break;
   case 31:
      if (take(gBoxesLeft))
         Con::executef(4, "MessageBoxOk", "t", "m", (a[0] + ".delete();").c_str());
      break;
   case 32:
      if (take(gBoxesLeft))
         Con::executef(5, "MessageBoxYesNo2", "t", "m", "Canvas.popDialog();",
                       (a[0] + ".setVisible(0);").c_str());
      break;
   case 33:
      callOn(t, "addTab", ("t" + a[0]).c_str(), a1);
      break;
   case 34:
      callOn(t, isSet(a[0]) ? "removeTab" : "hideTab", ("t" + a[1]).c_str());
      break;
   case 35:
      if (isSet(a[0]))
         callOn(t, "selectNext");
      else
         callOn(t, "selectTab", "t1");
      break;
   case 36:
      callOn(t, "setCursorPosition", a0);
      break;
   case 37:
      if (SimObject* object = Sim::findObject(t))
         object->setDataField(StringTable::insert("escapeCommand"), nullptr,
                              (a[0] + ".setText(\"x\");").c_str());
      break;
   case 38:
      deleteChildOf(t, a0);
      break;
   case 39:
   {
      const std::string child = callOn(t, "getObject", a0);
      deleteChildOf(child.c_str(), a1);
      break;
   }
   case 40:
   {
      const std::string group = callOn(t, "getGroup");
      deleteChildOf(group.c_str(), a0);
      break;
   }
   case 41:
      if (take(gMovesLeft))
         callOn("GuiGroup", "add", t);
      break;
   default:
      break;
   }
}

// Runs a callback's statements for this input on the control that raised
// it (its id as text). Each statement takes one of the input's ticks, so
// that callbacks raising callbacks end. The statement may delete the
// control; the id is kept as text.
bool runProgram(const char* control, size_t index)
{
   if (index >= gPrograms.size())
      return false;
   const std::string self = control;
   const Program& program = gPrograms[index];
   for (const Statement& statement : program.statements)
   {
      if (!take(gTicksLeft))
         break;
      runStatement(statement, statement.self ? self.c_str() : statement.target.c_str());
   }
   return program.answer;
}

// Callback I as a compiled method of its class's namespace: the script
// method a control finds, which runs the input's program for it (argv[1]
// is the control's id). Compiled rather than a script function that calls
// the program: the callbacks are raised hundreds of times per input, and
// a script call each time cost more than most of their programs.
template <size_t I> bool callbackMethod(SimObject*, S32, const char** argv)
{
   return runProgram(argv[1], I);
}

template <size_t... I>
constexpr std::array<BoolCallback, sizeof...(I)> callbackMethods(std::index_sequence<I...>)
{
   return {callbackMethod<I>...};
}

// Enough methods for every callback (checked where they are added).
constexpr auto kCallbackMethods = callbackMethods(std::make_index_sequence<64>());

// A statement as the script it does, its control and arguments in place
// (%this the control that raised the callback).
std::string describeStatement(const Statement& statement)
{
   std::string text;
   for (const char* c = kStatements[statement.kind]; *c; ++c)
   {
      if (c[0] != '%' || !c[1])
      {
         text += *c;
         continue;
      }
      ++c;
      if (*c == 't')
         text += statement.self ? std::string("%this") : statement.target;
      else if (*c >= 'a' && *c <= 'd')
         text += "\"" + statement.args[*c - 'a'] + "\"";
      else
         text += std::string("%") + *c;
   }
   return text;
}

// The callbacks' programs of this input, as script, for FUZZ_PRINT_SCRIPT.
std::string describePrograms()
{
   std::string text;
   for (size_t i = 0; i < gPrograms.size(); ++i)
   {
      text += std::string("// ") + callbacks()[i].scope + "::" + callbacks()[i].name + ": ";
      for (const Statement& statement : gPrograms[i].statements)
         text += describeStatement(statement) + " ";
      text += gPrograms[i].answer ? "true\n" : "false\n";
   }
   return text;
}

// Each callback as a method of its class's namespace (any argument count).
void addCallbackMethods()
{
   const auto& all = callbacks();
   if (all.size() > kCallbackMethods.size())
      abort();
   for (size_t i = 0; i < all.size(); ++i)
      Con::addCommand(all[i].scope, all[i].name, kCallbackMethods[i],
                      "(the fuzz input's program)", 2, 0);
}

// One step of building an input's tree: a new object of a class, with its
// name and fields (as a script's "new" makes it), or a method called on a
// named object. The tree is built by these steps directly, not by script
// compiled for each input; describeTree shows the same steps as script.
struct BuildStep
{
   std::string type; // the class of a new object; empty for a call
   std::string name; // the new object's name, or the object called
   std::vector<std::pair<std::string, std::string>> fields;
   std::string method;
   std::vector<std::string> args;
};
typedef std::vector<BuildStep> Tree;

// A value as the text between a script string's quotes.
std::string scriptLiteral(const std::string& value)
{
   std::string text;
   for (char c : value)
      text += c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '"' ? "\\\"" : std::string(1, c);
   return text;
}

// The tree as script, for FUZZ_PRINT_SCRIPT: what the steps do.
std::string describeTree(const Tree& tree)
{
   std::string text;
   for (const BuildStep& step : tree)
   {
      if (!step.type.empty())
      {
         text += "new " + step.type + "(" + step.name + ") {";
         for (const auto& [field, value] : step.fields)
            text += " " + field + " = \"" + scriptLiteral(value) + "\";";
         text += " };\n";
         continue;
      }
      text += step.name + "." + step.method + "(";
      for (size_t i = 0; i < step.args.size(); ++i)
         text += (i ? ", \"" : "\"") + step.args[i] + "\"";
      text += ");\n";
   }
   return text;
}

// A new object as the script's "new" makes one: named, its fields set, then
// registered (its onAdd may delete it, or refuse), and filed in the root
// group when it made itself no other home.
void buildObject(const BuildStep& step)
{
   ConsoleObject* made = AbstractClassRep::createByName(step.type.c_str());
   SimObject* object = dynamic_cast<SimObject*>(made);
   if (!object)
   {
      delete made;
      return;
   }
   object->assignName(step.name.c_str());
   object->setModStaticFields(true);
   object->setModDynamicFields(true);
   for (const auto& [field, value] : step.fields)
      object->setDataField(StringTable::insert(field.c_str()), nullptr, value.c_str());
   SimObjectPtr<SimObject> held = object;
   if (!object->registerObject())
   {
      delete object;
      return;
   }
   if (held && !held->getGroup())
      Sim::getRootGroup()->addObject(held);
}

// A method of a named object, as a script statement calls it (nothing when
// the object is gone).
void callMethod(const BuildStep& step)
{
   SimObject* object = Sim::findObject(step.name.c_str());
   if (!object)
      return;
   const char* argv[4] = {};
   const size_t count = std::min<size_t>(step.args.size(), 3);
   for (size_t i = 0; i < count; ++i)
      argv[i] = step.args[i].c_str();
   Con::executefObject(object, S32(count + 1), step.method.c_str(), argv[0], argv[1], argv[2]);
}

void buildTree(const Tree& tree)
{
   for (const BuildStep& step : tree)
      if (!step.type.empty())
         buildObject(step);
      else
         callMethod(step);
}

// Reads an input: the callbacks' programs (into gPrograms) and the steps
// that make the profiles and the tree of controls.
class InputReader
{
public:
   explicit InputReader(FuzzedDataProvider& data) : mData(data) {}

   Tree read()
   {
      gPrograms.assign(callbacks().size(), Program());
      for (Program& program : gPrograms)
      {
         U32 count = mData.ConsumeIntegralInRange<U32>(0, 3);
         program.statements.reserve(count);
         while (count--)
            program.statements.push_back(statement());
         program.answer = mData.ConsumeBool();
      }
      Tree tree;
      // The profiles, each control with a call or two, the root frame.
      tree.reserve(4 + 3 * ControlCount + 4);
      tree.push_back({"GuiControlProfile", "GuiDefaultProfile", {{"modal", "1"}}, {}, {}});
      tree.push_back({"GuiControlProfile", "FzClear", {{"modal", "0"}}, {}, {}});
      tree.push_back(
          {"GuiControlProfile", "FzFocus", {{"tab", "1"}, {"canKeyFocus", "1"}}, {}, {}});
      // The terrain editor's arrow, without which it refuses to be added.
      tree.push_back({"GuiCursor", "EditorArrowCursor", {}, {}, {}});
      // One input in four holds one of the game's screens, in one of the
      // slots; the others hold the kit's and the standard controls only (as
      // do the shortest inputs: an input that has run out reads as zeros).
      mScreenSlot = ControlCount;
      if (mData.ConsumeIntegralInRange(0, 3) == 3)
      {
         mScreenSlot = mData.ConsumeIntegralInRange<U32>(0, ControlCount - 1);
         mScreen = pick(kScreenClasses);
      }
      // The input chooses how many controls the tree holds (the screen's
      // slot among them): small trees cost little.
      U32 count = mData.ConsumeIntegralInRange<U32>(1, ControlCount);
      if (mScreenSlot < ControlCount)
         count = std::max(count, mScreenSlot + 1);
      for (U32 i = 0; i < count; ++i)
         control(tree, i);
      // The content, or a screen's root frame that holds it.
      if (mData.ConsumeBool())
      {
         tree.push_back({"GuiControl",
                         "GUI_MainMenu",
                         {{"Extent", "640 480"}, {"Profile", "FzClear"}},
                         {},
                         {}});
         tree.push_back(call("GUI_MainMenu", "add", {"FzC0"}));
         tree.push_back(call("Canvas", "setContent", {"GUI_MainMenu"}));
      }
      else
         tree.push_back(call("Canvas", "setContent", {"FzC0"}));
      if (mData.ConsumeBool())
      {
         std::string dialog = "FzC" + number(1, ControlCount - 1);
         tree.push_back(call("Canvas", "pushDialog", {dialog, number(0, 3)}));
      }
      return tree;
   }

private:
   template <size_t N> const char* pick(const char* const (&pool)[N])
   {
      return pool[mData.ConsumeIntegralInRange<size_t>(0, N - 1)];
   }

   std::string number(S32 low, S32 high)
   {
      return std::to_string(mData.ConsumeIntegralInRange<S32>(low, high));
   }

   static BuildStep call(const std::string& name, const char* method,
                         std::vector<std::string> args)
   {
      return {"", name, {}, method, std::move(args)};
   }

   std::string controlName() { return "FzC" + number(0, ControlCount - 1); }
   std::string flagValue() { return mData.ConsumeBool() ? "1" : "0"; }
   std::string markup()
   {
      const auto& values = markupValues();
      return values[mData.ConsumeIntegralInRange<size_t>(0, values.size() - 1)];
   }

   // Control i, made under a lower-numbered one or on its own; the first
   // becomes the content.
   void control(Tree& tree, U32 i)
   {
      BuildStep made;
      made.fields.reserve(18);
      made.name = "FzC" + std::to_string(i);
      auto& fields = made.fields;
      // (Each argument read in its own statement: the order of reading is
      // the order of the input's bytes.)
      std::string x = number(-20, 600);
      std::string position = x + " " + number(-20, 440);
      fields.push_back({"Position", position});
      std::string width = number(0, 700);
      std::string extent = width + " " + number(0, 500);
      fields.push_back({"Extent", extent});
      fields.push_back({"Profile", pick(kProfiles)});
      fields.push_back({"HorizSizing", number(0, 4)});
      fields.push_back({"VertSizing", number(0, 4)});
      if (mData.ConsumeBool())
         fields.push_back({"Accelerator", pick(kAccelerators)});
      // Buttons: a type and a radio group; pictures: names that do not exist;
      // markup texts for the text controls.
      fields.push_back({"buttonType", number(0, 2)});
      fields.push_back({"groupNum", number(-1, 1)});
      fields.push_back({"bitmap", "fz/none"});
      fields.push_back({"Variable", "$fzValue"});
      made.type = i == mScreenSlot ? mScreen : pick(kControlClasses);
      const std::string& type = made.type;
      if (type == "GuiMLTextCtrl" || type == "GuiMLTextTooltipCtrl")
         fields.push_back({"text", markup()});
      else if (type == "GuiMLTextEditCtrl")
      {
         fields.push_back({"text", markup()});
         fields.push_back({"maxChars", number(-1, 40)});
         fields.push_back({"escapeCommand", controlName() + ".delete();"});
      }
      else if (type == "GuiTextCtrl" || type == "GuiDynamicButton")
         fields.push_back({"text", "caption"});
      else if (type == "GuiTextEditCtrl")
      {
         fields.push_back({"text", "edit"});
         fields.push_back({"historySize", number(0, 2)});
         fields.push_back({"password", flagValue()});
         fields.push_back({"tabComplete", flagValue()});
         fields.push_back({"Variable", "$FzEdit"});
         fields.push_back({"maxLength", number(0, 8)});
      }
      else if (type == "GuiMouseEventCtrl")
         fields.push_back({"lockMouse", flagValue()});
      tree.push_back(std::move(made));
      if (mData.ConsumeBool())
         tree.push_back(call("FzC" + std::to_string(i), "setActive", {"1"}));
      if (i > 0 && mData.ConsumeIntegralInRange(0, 3))
         tree.push_back(
             call("FzC" + number(0, S32(i) - 1), "addGuiControl", {"FzC" + std::to_string(i)}));
   }

   Statement statement()
   {
      Statement s;
      // One statement in eight deletes the control that raised the
      // callback: the faults looked for are code that goes on after a
      // script deleted its object.
      if (mData.ConsumeIntegralInRange(0, 7) == 0)
      {
         s.self = true;
         s.kind = 0;
         return s;
      }
      s.self = mData.ConsumeBool();
      if (!s.self)
         s.target = controlName();
      s.kind = mData.ConsumeIntegralInRange<U32>(0, StatementCount - 1);
      std::string* a = s.args;
      switch (s.kind)
      {
      case 2:
         a[0] = number(0, 4);
         break;
      case 3:
      case 5:
      case 6:
      case 7:
      case 12:
      case 19:
      case 22:
      case 23:
      case 26:
      case 35:
         a[0] = flagValue();
         break;
      case 4:
         a[0] = number(0, 4);
         break;
      case 10:
      case 31:
      case 32:
      case 37:
         a[0] = controlName();
         break;
      case 11:
         a[0] = number(-10, 500);
         a[1] = number(-10, 400);
         a[2] = number(0, 700);
         a[3] = number(0, 500);
         break;
      case 13:
         a[0] = pick(kProfiles);
         break;
      case 15:
         a[0] = number(-10, 500);
         a[1] = number(-10, 400);
         break;
      case 16:
         // Mostly the focus; now and then the canvas goes.
         a[0] = mData.ConsumeIntegralInRange(0, 7) ? "1" : "0";
         break;
      case 17:
         a[0] = markup();
         break;
      case 18:
         a[0] = markup();
         a[1] = flagValue();
         break;
      case 24:
      case 25:
         a[0] = number(0, 3);
         break;
      case 27:
         a[0] = number(-1, 3);
         break;
      case 28:
         a[0] = number(0, 2);
         a[1] = number(-1, 3);
         a[2] = flagValue();
         break;
      case 29:
         a[0] = flagValue();
         a[1] = number(0, 2);
         break;
      case 30:
         a[0] = flagValue();
         a[1] = number(-1, 2);
         break;
      case 33:
         a[0] = number(0, 2);
         a[1] = flagValue();
         break;
      case 34:
         a[0] = flagValue();
         a[1] = number(0, 2);
         break;
      case 36:
         a[0] = number(-2, 60);
         break;
      case 38:
      case 40:
         a[0] = number(0, 5);
         break;
      case 39:
         a[0] = number(0, 3);
         a[1] = number(0, 3);
         break;
      default:
         break;
      }
      return s;
   }

   FuzzedDataProvider& mData;
   U32 mScreenSlot = ControlCount;
   const char* mScreen = nullptr;
};

// Keys the canvas treats apart (Tab, letters of the accelerators, a function
// key) and the modifier sets that matter to it.
// Typed characters come as keys without a code; the editing keys, and the
// letters of the edits' Ctrl shortcuts (a, b, c, v, x, z).
const U16 kKeys[] = {KEY_TAB,    KEY_A,      KEY_A + 1,     KEY_F1,     KEY_RETURN, KEY_NULL,
                     KEY_UP,     KEY_DOWN,   KEY_BACKSPACE, KEY_DELETE, KEY_ESCAPE, KEY_END,
                     KEY_A + 21, KEY_A + 23, KEY_A + 25,    KEY_LSHIFT, KEY_A + 2,  KEY_LEFT,
                     KEY_HOME};
const U8 kModifiers[] = {0, SI_LSHIFT, SI_RCTRL, SI_LCTRL | SI_LSHIFT, SI_LALT};

InputEvent event(U8 deviceType, U16 objType, U16 objInst, U8 action, F32 value)
{
   InputEvent e;
   e.deviceType = deviceType;
   e.objType = objType;
   e.objInst = objInst;
   e.action = action;
   e.fValue = value;
   return e;
}

// One step of the input stream on the canvas.
void step(FuzzedDataProvider& data)
{
   const U8 action = data.ConsumeIntegralInRange<U8>(SI_MAKE, SI_REPEAT);
   switch (data.ConsumeIntegralInRange(0, 8))
   {
   case 0:
   {
      InputEvent key = event(KeyboardDeviceType, SI_KEY, data.PickValueInArray(kKeys), action, 1);
      key.modifier = data.PickValueInArray(kModifiers);
      key.ascii = data.ConsumeBool() ? U16('0' + data.ConsumeIntegralInRange(0, 9)) : 0;
      Canvas->routeInputEvent(key);
      break;
   }
   case 1:
      Canvas->routeInputEvent(event(MouseDeviceType, data.ConsumeBool() ? SI_XAXIS : SI_YAXIS, 0,
                                    SI_MOVE, F32(data.ConsumeIntegralInRange(-300, 300))));
      break;
   case 2:
      Canvas->routeInputEvent(event(MouseDeviceType, SI_BUTTON,
                                    U16(KEY_BUTTON0 + data.ConsumeIntegralInRange(0, 2)),
                                    data.ConsumeBool() ? SI_MAKE : SI_BREAK, 1));
      break;
   case 3:
      Canvas->routeInputEvent(
          event(MouseDeviceType, SI_ZAXIS, 0, SI_MOVE, data.ConsumeBool() ? 120.0f : -120.0f));
      break;
   case 4:
   {
      MouseMoveEvent move;
      move.xPos = data.ConsumeIntegralInRange(-50, 700);
      move.yPos = data.ConsumeIntegralInRange(-50, 540);
      Canvas->routeMouseMoveEvent(move);
      break;
   }
   case 5:
   {
      // Buttons 256-267 and hat directions 518-521, with a code past each.
      const bool button = data.ConsumeBool();
      const U16 code = U16(button ? data.ConsumeIntegralInRange(256, 268)
                                  : data.ConsumeIntegralInRange(518, 522));
      Canvas->routeInputEvent(
          event(GamepadDeviceType, button ? U16(SI_BUTTON) : U16(SI_POV), code, action, 1));
      break;
   }
   case 6:
      Canvas->routeInputEvent(event(GamepadDeviceType, data.ConsumeBool() ? SI_XAXIS : SI_YAXIS, 0,
                                    SI_MOVE, F32(data.ConsumeIntegralInRange(-10, 10)) / 10));
      break;
   case 7:
      ITickable::advanceTime(ITickable::TickMs * data.ConsumeIntegralInRange<U32>(1, 8));
      break;
   default:
   {
      const bool preRenderOnly = data.ConsumeBool();
      if (take(gFramesLeft))
         Canvas->drawFrame(preRenderOnly);
      break;
   }
   }
}

void startDevice()
{
   GFXDevice::startActive(new GFXNullDevice, 640, 480);
}

// Starts the console, the null device, the texture manager and the resource
// manager once: the fonts the profiles load and the textures stay cached
// between inputs, as they do in the game between screens. Each input then
// gets a fresh simulation and canvas.
void startOnce()
{
   static bool started = []
   {
      // The island connections editor writes its autosave file where it
      // works.
      enterScratchDirectory("guiCanvasFuzz");
      StringTable::create();
      Con::init();
      // Nobody reads the messages of a quiet run: they are not even formatted.
      if (!std::getenv("FUZZ_PRINT_SCRIPT"))
      {
         quietConsole();
         Con::setQuiet(true);
      }
      // Kept messages would pile up from input to input.
      Con::setVariable("$Con::logBufferEnabled", "0");
      Con::addCommand(nullptr, "fzTick", fzTick, "fzTick()", 1, 1);
      Con::addCommand(nullptr, "fzBox", fzBox, "fzBox()", 1, 1);
      Con::addCommand(nullptr, "fzRoom", fzRoom, "fzRoom(object)", 2, 2);
      Con::addCommand(nullptr, "fzMove", fzMove, "fzMove()", 1, 1);
      Con::addCommand(nullptr, "fzRepaint", fzRepaint, "fzRepaint()", 1, 1);
      addCallbackMethods();
      GFXTextureManager::init();
      startDevice();
      ResManager::create();
      // The sound manager keeps the latest warnings, and each press of a
      // button whose click sound is missing leaves one: filled now, the list
      // no longer grows, so that libFuzzer does not take an input's clicks
      // for a leak (each such input ran again, with a full leak scan).
      for (size_t i = 0; i < Thaumarchs::SoundManager::MaxWarnings; ++i)
         Thaumarchs::SoundManager::getInstance()->play("fz/none");
      // Fonts hold glyph textures of the device: they go first.
      std::atexit([]
                  {
                     ResManager::destroy();
                     GFXDevice::destroyAll();
                  });
      return true;
   }();
   (void)started;
}

// Controls that scripts parked nowhere are deleted before the simulation
// shuts down, so that only true leaks show.
void deleteDetachedObjects(U32 firstId)
{
   gTicksLeft = 0;
   gBoxesLeft = 0;
   gMovesLeft = 0;
   gRepaintsLeft = 0;
   const U32 endId = Sim::nextObjectId();
   for (U32 id = firstId; id < endId; ++id)
      if (SimObject* object = Sim::findObject(id); object && !object->getGroup())
         object->deleteObject();
}
} // namespace

// FUZZ_ALLOC_BALANCE=1: after each input, prints where the blocks that the
// input allocated and did not free were allocated, grouped by call stack,
// most blocks first. libFuzzer runs such an input again (and scans the heap
// for leaks when it still ends with more blocks than it began with): a cache
// that grows per input shows here. The blocks are recorded in a table of
// their own, outside the heap, by the allocator's hooks.
namespace
{
class AllocationBalance
{
public:
   static AllocationBalance* start()
   {
      static AllocationBalance* balance = []() -> AllocationBalance*
      {
         if (!std::getenv("FUZZ_ALLOC_BALANCE"))
            return nullptr;
         void* table = mmap(nullptr, Slots * sizeof(void*), PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         if (table == MAP_FAILED)
            return nullptr;
         static AllocationBalance made(static_cast<const void**>(table));
         sActive = &made;
         __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
         return &made;
      }();
      return balance;
   }

   void begin()
   {
      std::fill(mTable, mTable + Slots, nullptr);
      mMallocs = mFrees = 0;
      mRecording = true;
   }

   // Stops recording and prints the stacks of the blocks still allocated.
   void end()
   {
      mRecording = false;
      // As libFuzzer counts: only more allocations than frees makes it run
      // the input again (a block replaced by a new one is balanced).
      if (mMallocs <= mFrees)
         return;
      std::map<std::vector<void*>, U32> stacks;
      U32 blocks = 0;
      for (size_t i = 0; i < Slots; ++i)
      {
         if (!mTable[i] || mTable[i] == Erased)
            continue;
         void* trace[32];
         int thread = 0;
         const size_t depth = __asan_get_alloc_stack(const_cast<void*>(mTable[i]), trace, 32,
                                                     &thread);
         ++stacks[std::vector<void*>(trace, trace + depth)];
         ++blocks;
      }
      if (!blocks)
         return;
      std::vector<std::pair<U32, std::vector<void*>>> sorted;
      for (const auto& [stack, count] : stacks)
         sorted.push_back({count, stack});
      std::sort(sorted.begin(), sorted.end(),
                [](const auto& a, const auto& b) { return a.first > b.first; });
      std::fprintf(stderr, "alloc balance: %zu more allocations than frees; %u blocks left by the input\n",
                   mMallocs - mFrees, blocks);
      for (size_t i = 0; i < std::min<size_t>(sorted.size(), 8); ++i)
      {
         std::fprintf(stderr, "  %u blocks from:\n", sorted[i].first);
         // The library's allocation frames (operator new, containers) are
         // left out: the first frames of the project's own code tell.
         U32 shown = 0;
         for (void* pc : sorted[i].second)
         {
            char where[512];
            __sanitizer_symbolize_pc(pc, "%F %L", where, sizeof(where));
            if (std::strstr(where, "/include/c++/") || std::strstr(where, "operator new") ||
                std::strstr(where, "in malloc") || std::strstr(where, "in calloc") ||
                std::strstr(where, "in realloc"))
               continue;
            std::fprintf(stderr, "    %s\n", where);
            if (++shown == 8)
               break;
         }
      }
   }

private:
   static constexpr size_t SlotBits = 22;
   static constexpr size_t Slots = size_t(1) << SlotBits;
   static inline const void* const Erased = reinterpret_cast<const void*>(1);
   static inline AllocationBalance* sActive = nullptr;

   explicit AllocationBalance(const void** table) : mTable(table) {}

   static size_t slotOf(const volatile void* block)
   {
      return size_t((uintptr_t(block) >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits);
   }

   static void onMalloc(const volatile void* block, size_t)
   {
      AllocationBalance* self = sActive;
      if (!self || !self->mRecording)
         return;
      ++self->mMallocs;
      for (size_t i = slotOf(block), n = 0; n < Slots; i = (i + 1) & (Slots - 1), ++n)
         if (!self->mTable[i] || self->mTable[i] == Erased)
         {
            self->mTable[i] = const_cast<const void*>(block);
            return;
         }
   }

   static void onFree(const volatile void* block)
   {
      AllocationBalance* self = sActive;
      if (!self || !self->mRecording)
         return;
      ++self->mFrees;
      for (size_t i = slotOf(block), n = 0; n < Slots && self->mTable[i];
           i = (i + 1) & (Slots - 1), ++n)
         if (self->mTable[i] == const_cast<const void*>(block))
         {
            self->mTable[i] = Erased;
            return;
         }
   }

   const void** mTable;
   size_t mMallocs = 0;
   size_t mFrees = 0;
   bool mRecording = false;
};
} // namespace

// An input reaches some 50,000 coverage features (the screens build whole
// trees of controls). libFuzzer's entropic schedule keeps every feature
// seen fewer than 255 times on a list it searches for each feature of each
// input: with this many, that search took more than half of the run and
// cut the inputs tried per second by nearly three. The target uses the
// plain schedule unless the command line names one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
   addDefaultFuzzerFlag(argc, argv, "-entropic=0");
   return 0;
}

// The wide targets' options with allocation and free stacks of 10 frames
// (see fuzzSupport.h): the kit's stacks run deep (callbacks inside
// callbacks), and walking and storing them took a fifth of the target's time.
extern "C" const char* __asan_default_options()
{
   return kWideTargetShortStackAsanOptions;
}

namespace
{
void runInput(const uint8_t* data, size_t size);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   startOnce();
   AllocationBalance* balance = AllocationBalance::start();
   if (balance)
      balance->begin();
   runInput(data, size);
   if (balance)
      balance->end();
   return 0;
}

namespace
{
void runInput(const uint8_t* data, size_t size)
{
   FuzzedDataProvider provider(data, size);
   const Tree tree = InputReader(provider).read();
   static const bool print = std::getenv("FUZZ_PRINT_SCRIPT") != nullptr;
   if (print)
      std::fprintf(stderr, "%s%s\n", describePrograms().c_str(), describeTree(tree).c_str());
   Sim::init();
   const U32 firstId = Sim::nextObjectId();
   auto* canvas = new GuiCanvas;
   if (!canvas->registerObject("Canvas"))
      abort();
   Canvas = canvas;
   gTicksLeft = TickBudget;
   gBoxesLeft = BoxBudget;
   gMovesLeft = MoveBudget;
   gRepaintsLeft = RepaintBudget;
   buildTree(tree);
   gFramesLeft = MaxFrames;
   U32 eventTicks = EventTickBudget;
   for (U32 n = 0; n < MaxEvents && Canvas && provider.remaining_bytes(); ++n)
   {
      const U32 given = std::min(TickBudget / 8, eventTicks);
      gTicksLeft = given;
      step(provider);
      eventTicks -= given - gTicksLeft;
   }
   if (Canvas)
      Canvas->deleteObject();
   deleteDetachedObjects(firstId);
   Sim::shutdown();
   // What the input chose goes with it: kept until the next input, its texts
   // made libFuzzer take every input that held more of them than the last
   // one for a leak and run it again.
   std::vector<Program>().swap(gPrograms);
}
} // namespace
