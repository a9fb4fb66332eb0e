// How the lobby's script-creatable controls present themselves to scripts.
// Most link their script namespace under their C++ parent's, as every class
// does; a few that the game's scripts know under an older parent link under
// that namespace instead, so that the scripts' methods of the C++ parents in
// between are not reached through them:
//
//   GuiLogoffButton    (a GuiPressableButton)  under GuiBitmapButtonCtrl
//   GuiLobbyChat       (a GuiGameChat)         under GuiBitmapTabbook
//   GuiLobbyChatEntry  (a GuiGameChatEntry)    under GuiTextEditCtrl
//
// Such a class calls linkScriptParent from its registerFields, which runs
// while the classes initialise, right after its namespace was linked under
// its C++ parent's.
#pragma once

class AbstractClassRep;

namespace Thaumarchs
{
// Moves the class's namespace from under its C++ parent's to under the
// namespace of that name.
void linkScriptParent(AbstractClassRep* rep, const char* parentNamespace);
} // namespace Thaumarchs
