#!/usr/bin/env python3
"""Every picture and phrase that the lobby, army headquarters, front-end and
(in part) combat screens name is there in the data root the client ships
with: the data/ folder laid out with the pictures and shapes the generators
of tools/ draw (as ./run.sh lays it out), in English and in German.

The names are found where the code and the scripts name them, not taken
from a list: so a screen that starts to name a new picture or phrase fails
here until the generators draw it and both locale files carry it.

Pictures: every string literal of the screens' code that is a path under
"vexa/client/" (prefixes that the code completes, ending in "/" or "_", and
formats are left out), the names given to armyHqPicture and armyHqImage
(completed by the army headquarters' picture folder), and in the scripts
every bitmap field and setBitmap call ("./" is the script's own folder). A
picture resolves as the engine's bitmap loader and bitmap buttons look it
up: the name itself, with one of the loader's extensions, or its "_n"
state picture; a framed control's base name by its first piece ("_l",
"_left" or "_corner_ul").

Phrases: every literal that a call whose function is named for a phrase or
a tooltip receives (screenPhrase, twoPartTooltip, matchPhrase, ...), every
literal of the code that has the shape of a phrase id and starts with the
name of one of the locale files' phrase families ("lobby_", "customize_",
...), the ids the code's phrase tables pair with captions, and the
scripts' getPhrase calls. A phrase resolves when both locale files define
it.

Usage: dataNamesTest.py [DATA-ROOT]  (without one, a root is laid out in a
fresh temporary folder and removed after)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

# The code of the lobby, the army headquarters, the front end and parts of
# the combat display: the screens, their widget kit and buttons, the
# game-server coupling whose handlers put up the screens' message boxes,
# the squad's notices in the combat display's event queue, and the island
# tools' panels.
CODE = ("src/stormgild/gui/lobby", "src/stormgild/gui/armyHq", "src/stormgild/gui/frontend",
        "src/stormgild/gui/kit", "src/stormgild/gui/buttons", "src/stormgild/gui/assembly",
        "src/stormgild/gui/combat", "src/stormgild/gui/tooltips", "src/stormgild/gui/precautions",
        "src/stormgild/gui/options",
        "src/stormgild/gui/combatres", "src/stormgild/gui/viewer",
        "src/stormgild/gui/screenBuilding.cpp", "src/stormgild/gui/guiMessageBox.cpp",
        "src/stormgild/gui/guiGameChat.cpp", "src/stormgild/gameserver/coupling",
        "src/stormgild/unit/squad/squad.cpp", "src/stormgild/tools/island")
SCRIPTS = ("data/vexa/client",)
# The generators that draw the data root's pictures and shapes, as ./run.sh
# runs them.
GENERATORS = ("makeArt.py", "makeIslandShapes.py", "makeHeroShapes.py", "makeSoldier.py",
              "makeUnitResources.py", "makeLightingImages.py", "makeAssemblyArt.py",
              "makeCombatHudArt.py", "makePrecautionsArt.py", "makeHeroPanelArt.py",
              "makeBuildingFieldArt.py", "makeCombatRootArt.py", "makeVictoryBarArt.py",
              "makeTrainingBubbleArt.py", "makeBattleChatArt.py", "makeCombatResArt.py",
              "makeGuiControlArt.py",
              "makeGuiContainerArt.py",
              "makeGuiTreeArt.py", "makeGuiListArt.py", "makeFlareArt.py", "makeInteriors.py",
              "makeWeatherArt.py", "makeFoliageArt.py", "makeEditorCursorArt.py", "makeViewerArt.py",
              "makeViewerShapes.py", "makeWorldEditorHandleArt.py", "makeIslandEditorArt.py")
LOCALES = ("en", "de")
EXTENSIONS = ("", ".jpg", ".png", ".gif", ".bmp", ".tga", ".dds")
ARMY_PICTURES = "vexa/client/gui/lobby/images/armyhq/"
NOT_PICTURES = (".cs", ".gui", ".ogg", ".wav", ".dts", ".dsq", ".xml", ".txt", ".html")

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
PHRASE_ID = re.compile(r"^[a-z][a-z0-9]*(?:_[a-z0-9]+)+$")
# A call whose function's name says it takes phrase ids.
PHRASE_CALL = re.compile(r"\b([A-Za-z_][A-Za-z0-9_:]*(?:[Pp]hrase|[Tt]ooltip)[A-Za-z0-9_]*)\s*\(")
PICTURE_CALL = re.compile(r"\b(?:armyHqPicture|armyHqImage)\s*\(\s*\"([^\"]+)\"")
SCRIPT_BITMAP = re.compile(r'(?:\b[A-Za-z]*[Bb]itmap\s*=\s*|setBitmap\(\s*)"([^"]*)"')
SCRIPT_PHRASE = re.compile(r'\bgetPhrase\(\s*"([^"]+)"')
PROFILE = re.compile(r"\bnew\s+GuiControlProfile\s*\(\s*([A-Za-z_][A-Za-z0-9_]*)")
SOUND_PROFILE = re.compile(r'<profile\s+name="([^"]+)"')
STATES = ("_n", "_h", "_d", "_i", "_p")
PIECES = ("", "_l", "_left", "_corner_ul")
# Literals of phrase shape that name other things: the conquest status's
# row keys, the stockpile's first tab, the lobby's music track and an
# element of the island tools' zone files.
NOT_PHRASES = {"claim_cap", "territory_bonus", "warlord_bonus", "weapons_armor", "lobby_music",
               "territory_type"}


def strip_comments(text):
    """The C++ text without its comments (string literals kept whole)."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif text[i] == '"':
            match = LITERAL.match(text, i)
            end = match.end() if match else i + 1
            out.append(text[i:end])
            i = end
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def call_arguments(text, open_paren):
    """The text between a call's parenthesis and its closing one."""
    depth, i = 0, open_paren
    while i < len(text):
        c = text[i]
        if c == '"':
            match = LITERAL.match(text, i)
            i = match.end() if match else i + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return text[open_paren + 1:i]
        i += 1
    return text[open_paren + 1:]


def files_under(paths, endings):
    for path in paths:
        full = os.path.join(SOURCE, path)
        if os.path.isfile(full):
            yield full
            continue
        for folder, _, names in os.walk(full):
            for name in sorted(names):
                if name.endswith(endings):
                    yield os.path.join(folder, name)


def phrase_families(locale):
    return {phrase.split("_", 1)[0] for phrase in locale if "_" in phrase}


def other_names(root):
    """Names of phrase shape that are not phrases: GUI profiles, sound
    profiles, and pictures and sounds of the data root (by file name,
    without extension and button state)."""
    names = set(NOT_PHRASES)
    for folder, _, files in os.walk(root):
        for name in files:
            stem, extension = os.path.splitext(name)
            if extension in (".cs", ".gui"):
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    names.update(PROFILE.findall(f.read()))
            elif extension == ".xml":
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    names.update(SOUND_PROFILE.findall(f.read()))
            else:
                names.add(stem)
                if stem.endswith(STATES):
                    names.add(stem[:-2])
    return names


def names_in_code(text, families):
    """(pictures, phrases) a C++ file names."""
    pictures, phrases = set(), set()
    for literal in LITERAL.findall(text):
        if literal.startswith("vexa/client/") and not literal.endswith(("/", "_")) \
                and "%" not in literal and "..." not in literal \
                and not literal.lower().endswith(NOT_PICTURES):
            pictures.add(literal)
        if PHRASE_ID.match(literal) and literal.split("_", 1)[0] in families:
            phrases.add(literal)
    pictures.update(ARMY_PICTURES + name for name in PICTURE_CALL.findall(text))
    for call in PHRASE_CALL.finditer(text):
        arguments = call_arguments(text, call.end() - 1)
        phrases.update(literal for literal in LITERAL.findall(arguments) if PHRASE_ID.match(literal))
    return pictures, phrases


def names_in_script(path, text):
    folder = os.path.relpath(os.path.dirname(path), os.path.join(SOURCE, "data"))
    pictures = set()
    for name in SCRIPT_BITMAP.findall(text):
        if not name:
            continue
        if name.startswith("./"):
            name = folder + "/" + name[2:]
        pictures.add(name)
    return pictures, set(SCRIPT_PHRASE.findall(text))


def picture_resolves(root, name):
    """The picture itself, its normal state or, for a framed control's
    base name, its first piece (a left end or an upper left corner)."""
    base = os.path.join(root, name.replace("\\", "/"))
    return any(os.path.isfile(base + piece + state + extension) for piece in PIECES
               for state in ("", "_n") for extension in EXTENSIONS)


def read_locale(root, language):
    path = os.path.join(root, "vexa", "system", "locale", "locale_%s.xml" % language)
    return {phrase.get("id") for phrase in ElementTree.parse(path).getroot().iter("phrase")}


def named(families):
    """Source file -> (pictures, phrases) for every file that names any."""
    found = {}
    for path in files_under(CODE, (".cpp", ".h")):
        with open(path, encoding="utf-8") as f:
            found[path] = names_in_code(strip_comments(f.read()), families)
    for path in files_under(SCRIPTS, (".cs", ".gui")):
        with open(path, encoding="utf-8", errors="replace") as f:
            found[path] = names_in_script(path, f.read())
    return found


def problems_in(root):
    locales = {language: read_locale(root, language) for language in LOCALES}
    families = phrase_families(locales["en"]) | phrase_families(locales["de"])
    others = other_names(root)
    problems = []
    pictures = phrases = 0
    for path, (file_pictures, file_phrases) in sorted(named(families).items()):
        where = os.path.relpath(path, SOURCE)
        pictures += len(file_pictures)
        phrases += len(file_phrases)
        for picture in sorted(file_pictures):
            if not picture_resolves(root, picture):
                problems.append("%s: picture %s is not in the data root" % (where, picture))
        for phrase in sorted(p for p in file_phrases - others if not p.startswith("gui_profile_")):
            for language, ids in locales.items():
                if phrase not in ids:
                    problems.append("%s: phrase %s is missing in %s" % (where, phrase, language))
    # A scan that finds nothing checks nothing.
    if pictures < 50 or phrases < 200:
        problems.append("the scan found only %d pictures and %d phrases" % (pictures, phrases))
    return problems


def lay_out(root):
    shutil.copytree(os.path.join(SOURCE, "data"), root, dirs_exist_ok=True)
    for tool in GENERATORS:
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", tool), root], check=True,
                       stdout=subprocess.DEVNULL)


def main(arguments):
    if len(arguments) > 1:
        sys.exit(__doc__)
    if arguments:
        problems = problems_in(arguments[0])
    else:
        scratch = tempfile.mkdtemp(prefix="dataNamesTest.")
        try:
            root = os.path.join(scratch, "root")
            lay_out(root)
            problems = problems_in(root)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    for problem in problems:
        print(problem)
    if problems:
        print("0 passed, 1 failed")
        sys.exit(1)
    print("data names ok: every picture and phrase the screens name is in the data root")


if __name__ == "__main__":
    main(sys.argv[1:])
