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
// mouse-event and raw-input controls), each with its callbacks defined the
// same way, and some the game's kit (its buttons, sliders, lists, tab books,
// tooltip carriers and message boxes). The bodies delete controls (the
// canvas included) and the unnamed parts and children of controls (by
// index, from a control or from its parent), set the content, push and pop
// dialogs, move, hide, deactivate and re-parent controls, move the focus,
// capture or release the mouse, change markup and scroll, open message boxes
// whose answers run script, and add, remove, hide and select tabs. The rest
// of the input is a stream of keyboard, mouse and game-pad events, frames
// drawn on the null device and ticks of the 32 ms clock (tooltips, drag
// timers, fades and animations).
//
// Every statement of a callback is guarded by fzTick(), which answers true a
// fixed number of times per input, so callbacks that raise callbacks end.
// Opening a message box is guarded once more by fzBox(), a smaller budget of
// its own: a box looks for a dozen pictures the fuzzer's data root lacks,
// and thousands of boxes made an input take minutes while finding nothing
// that a few do not.
// FUZZ_PRINT_SCRIPT=1 shows the script of a reproducer and its messages.
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim.h"
#include "console/simSet.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "fuzzSupport.h"
#include "gfx/Null/gfxNullDevice.h"
#include "gfx/gfxTextureManager.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/iTickable.h"
#include "platform/platformInput.h"
#include "platform/platformString.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr U32 TickBudget = 400;
constexpr U32 BoxBudget = 8;
constexpr U32 ControlCount = 8; // FzC0 .. FzC7
constexpr U32 MaxEvents = 256;
U32 gTicksLeft = 0;
U32 gBoxesLeft = 0;

bool fzBox(SimObject*, S32, const char**)
{
   if (!gBoxesLeft)
      return false;
   --gBoxesLeft;
   return true;
}

bool fzTick(SimObject*, S32, const char**)
{
   if (!gTicksLeft)
      return false;
   --gTicksLeft;
   return true;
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
    // The game's kit.
    "GuiPressableButton", "GuiDynamicButton", "GuiCallbackButton", "GuiExBitmapButtonCtrl",
    "GuiLightweightButton", "GuiGeneralButton", "GuiResizableTabbook", "GuiBitmapTabbook",
    "GuiResizableButton", "GuiCloseTabButton", "GuiScrollTabBarButton", "GuiCtrlWithTooltip",
    "GuiMLTextTooltipCtrl", "GuiMessageBox", "GuiMLTextEditCtrl", "GuiBitmapWithTooltip",
    "GuiFramedProgressBar", "GuiCallbackLightweightButton", "GuiPositionButton", "GuiAFKButton",
    "GuiExListCtrl", "GuiChatText", "GuiCallbackCheckBox"};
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
class ScriptGenerator
{
public:
   explicit ScriptGenerator(FuzzedDataProvider& data) : mData(data) {}

   std::string script()
   {
      std::string text = "new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
                         "new GuiControlProfile(FzClear) { modal = false; };"
                         "new GuiControlProfile(FzFocus) { tab = true; canKeyFocus = true; };";
      for (const char* callback : kHandlerCallbacks)
         text += callbackDefinition("GuiFuzzCtrl", callback);
      for (const char* callback : kBaseCallbacks)
         text += callbackDefinition("GuiControl", callback);
      text += callbackDefinition("GuiMLTextCtrl", "onResize");
      for (const auto& entry : kControlCallbacks)
         text += callbackDefinition(entry.type, entry.callback);
      for (U32 i = 0; i < ControlCount; ++i)
         text += control(i);
      // The content, or a screen's root frame that holds it.
      if (mData.ConsumeBool())
         text += "new GuiControl(GUI_MainMenu) { Extent = \"640 480\"; Profile = FzClear; };"
                 "GUI_MainMenu.add(FzC0); Canvas.setContent(GUI_MainMenu);";
      else
         text += "Canvas.setContent(FzC0);";
      if (mData.ConsumeBool())
         text += "Canvas.pushDialog(FzC" + number(1, ControlCount - 1) + ", " + number(0, 3) + ");";
      return text;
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

   std::string controlName() { return "FzC" + number(0, ControlCount - 1); }
   std::string flag() { return mData.ConsumeBool() ? "true" : "false"; }

   // Control i, made under a lower-numbered one or on its own; the first
   // becomes the content.
   std::string control(U32 i)
   {
      std::string fields = "Position = \"" + number(-20, 600) + " " + number(-20, 440) + "\";" +
                           "Extent = \"" + number(0, 700) + " " + number(0, 500) + "\";" +
                           "Profile = " + pick(kProfiles) + ";" + "HorizSizing = " + number(0, 4) +
                           "; VertSizing = " + number(0, 4) + ";";
      if (mData.ConsumeBool())
         fields += std::string("Accelerator = \"") + pick(kAccelerators) + "\";";
      // Buttons: a type and a radio group; pictures: names that do not exist;
      // markup texts for the text controls.
      fields += "buttonType = " + number(0, 2) + "; groupNum = " + number(-1, 1) + ";";
      fields += "bitmap = \"fz/none\"; Variable = \"$fzValue\";";
      const std::string type = pick(kControlClasses);
      if (type == "GuiMLTextCtrl" || type == "GuiMLTextTooltipCtrl")
         fields += std::string("text = \"") + pick(kMarkup) + "\";";
      else if (type == "GuiMLTextEditCtrl")
         fields += std::string("text = \"") + pick(kMarkup) + "\"; maxChars = " + number(-1, 40) +
                   "; escapeCommand = \"" + controlName() + ".delete();\";";
      else if (type == "GuiTextCtrl" || type == "GuiDynamicButton")
         fields += "text = \"caption\";";
      else if (type == "GuiTextEditCtrl")
         fields += "text = \"edit\"; historySize = " + number(0, 2) + "; password = " + flag() +
                   "; tabComplete = " + flag() + "; Variable = \"$FzEdit\"; maxLength = " +
                   number(0, 8) + ";";
      else if (type == "GuiMouseEventCtrl")
         fields += "lockMouse = " + flag() + ";";
      std::string text = "new " + type + "(FzC" + std::to_string(i) + ") {" + fields + "};";
      if (mData.ConsumeBool())
         text += "FzC" + std::to_string(i) + ".setActive(true);";
      if (i > 0 && mData.ConsumeIntegralInRange(0, 3))
         text += "FzC" + number(0, S32(i) - 1) + ".addGuiControl(FzC" + std::to_string(i) + ");";
      return text;
   }

   std::string callbackDefinition(const char* scope, const char* callback)
   {
      std::string body;
      for (U32 count = mData.ConsumeIntegralInRange<U32>(0, 3); count--;)
         body += "   if (fzTick()) " + statement() + "\n";
      body += "   return " + flag() + ";\n";
      return "function " + std::string(scope) + "::" + callback + "(%this, %point) {\n" + body +
             "}\n";
   }

   std::string statement()
   {
      const std::string target = mData.ConsumeBool() ? "%this" : controlName();
      switch (mData.ConsumeIntegralInRange(0, 41))
      {
      case 0:
         return target + ".delete();";
      case 1:
         return "Canvas.setContent(" + target + ");";
      case 2:
         return "Canvas.pushDialog(" + target + ", " + number(0, 4) + ");";
      case 3:
         return mData.ConsumeBool() ? "Canvas.popDialog();" : "Canvas.popDialog(" + target + ");";
      case 4:
         return "Canvas.popLayer(" + number(0, 4) + ");";
      case 5:
         return target + ".setVisible(" + flag() + ");";
      case 6:
         return target + ".setActive(" + flag() + ");";
      case 7:
         return target + ".makeFirstResponder(" + flag() + ");";
      case 8:
         return target + ".fzCapture();";
      case 9:
         return target + ".fzRelease();";
      case 10:
         return controlName() + ".addGuiControl(" + target + ");";
      case 11:
         return target + ".resize(" + number(-10, 500) + ", " + number(-10, 400) + ", " +
                number(0, 700) + ", " + number(0, 500) + ");";
      case 12:
         return std::string("Canvas.") + (mData.ConsumeBool() ? "cursorOn();" : "cursorOff();");
      case 13:
         return target + ".setProfile(" + pick(kProfiles) + ");";
      case 14:
         return "Canvas.repaint();";
      case 15:
         return target + ".setPosition(" + number(-10, 500) + ", " + number(-10, 400) + ");";
      case 16:
         return mData.ConsumeIntegralInRange(0, 7) ? target + ".setFirstResponder();"
                                                   : "Canvas.delete();";
      case 17:
         return target + ".setText(\"" + pick(kMarkup) + "\");";
      case 18:
         return target + ".addText(\"" + pick(kMarkup) + "\", " + flag() + ");";
      case 19:
         return target + (mData.ConsumeBool() ? ".scrollToBottom();" : ".scrollToTop();");
      case 20:
         return target + ".forceReflow();";
      case 21:
         return target + ".performClick();";
      case 22:
         return target + ".setValue(" + flag() + ");";
      case 23:
         return target + (mData.ConsumeBool() ? ".forceOnAction();" : ".forceClose();");
      case 24:
         return target + ".add(\"entry\", " + number(0, 3) + ");";
      case 25:
         return target + ".addRow(" + number(0, 3) + ", \"row\");";
      case 26:
         return target + (mData.ConsumeBool() ? ".clear();" : ".setSelectedRow(0);");
      case 27:
         return target + ".setSelected(" + number(-1, 3) + ");";
      case 28:
         return target + ".addMember(\"fz/none\", \"<b>n" + number(0, 2) + "\", 0, \"fz/none\", \"" +
                number(-1, 3) + "\", " + flag() + ");";
      case 29:
         return target + (mData.ConsumeBool() ? ".removeMember(\"<b>n" : ".setMemberOffline(\"<b>n") +
                number(0, 2) + "\");";
      case 30:
         return target + (mData.ConsumeBool() ? ".setMaxPoints(" : ".setProgressValue(") +
                number(-1, 2) + ");";
      // The game's kit: message boxes whose answers run script, tab books.
      case 31:
         return "if (fzBox()) MessageBoxOk(\"t\", \"m\", \"" + controlName() + ".delete();\");";
      case 32:
         return "if (fzBox()) MessageBoxYesNo2(\"t\", \"m\", \"Canvas.popDialog();\", \"" +
                controlName() + ".setVisible(0);\");";
      case 33:
         return target + ".addTab(\"t" + number(0, 2) + "\", " + flag() + ");";
      case 34:
         return target + (mData.ConsumeBool() ? ".removeTab" : ".hideTab") + "(\"t" +
                number(0, 2) + "\");";
      case 35:
         return target + (mData.ConsumeBool() ? ".selectNext();" : ".selectTab(\"t1\");");
      // The markup edit: its cursor and its escape command.
      case 36:
         return target + ".setCursorPosition(" + number(-2, 60) + ");";
      case 37:
         return target + ".escapeCommand = \"" + controlName() + ".setText(\\\"x\\\");\";";
      // Unnamed children and parts: the kit's controls make their own.
      case 38:
         return target + ".getObject(" + number(0, 5) + ").delete();";
      case 39:
         return target + ".getObject(" + number(0, 3) + ").getObject(" + number(0, 3) +
                ").delete();";
      case 40:
         return target + ".getGroup().getObject(" + number(0, 5) + ").delete();";
      default:
         return "GuiGroup.add(" + target + ");";
      }
   }

   FuzzedDataProvider& mData;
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
      Canvas->drawFrame(data.ConsumeBool());
      break;
   }
}

void startDevice()
{
   GFXDevice* device = new GFXNullDevice;
   GFXDevice::setActive(S32(device->getDeviceIndex()));
   device->enumerateVideoModes();
   GFXVideoMode mode;
   mode.width = 640;
   mode.height = 480;
   device->init(mode);
}

// Starts the console, the null device, the texture manager and the resource
// manager once: the fonts the profiles load and the textures stay cached
// between inputs, as they do in the game between screens. Each input then
// gets a fresh simulation and canvas.
void startOnce()
{
   static bool started = []
   {
      StringTable::create();
      Con::init();
      if (!std::getenv("FUZZ_PRINT_SCRIPT"))
         quietConsole();
      Con::addCommand(nullptr, "fzTick", fzTick, "fzTick()", 1, 1);
      Con::addCommand(nullptr, "fzBox", fzBox, "fzBox()", 1, 1);
      GFXTextureManager::init();
      startDevice();
      ResManager::create();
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
   const U32 endId = Sim::nextObjectId();
   for (U32 id = firstId; id < endId; ++id)
      if (SimObject* object = Sim::findObject(id); object && !object->getGroup())
         object->deleteObject();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
   startOnce();
   FuzzedDataProvider provider(data, size);
   const std::string script = ScriptGenerator(provider).script();
   static const bool print = std::getenv("FUZZ_PRINT_SCRIPT") != nullptr;
   if (print)
      std::fprintf(stderr, "%s\n", script.c_str());
   Sim::init();
   const U32 firstId = Sim::nextObjectId();
   auto* canvas = new GuiCanvas;
   if (!canvas->registerObject("Canvas"))
      abort();
   Canvas = canvas;
   gTicksLeft = TickBudget;
   gBoxesLeft = BoxBudget;
   Con::evaluate(script.c_str(), false, "fuzz/gui.cs");
   for (U32 n = 0; n < MaxEvents && Canvas && provider.remaining_bytes(); ++n)
   {
      gTicksLeft = TickBudget / 8;
      step(provider);
   }
   if (Canvas)
      Canvas->deleteObject();
   deleteDetachedObjects(firstId);
   Sim::shutdown();
   return 0;
}
