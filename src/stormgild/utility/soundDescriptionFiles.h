// The XML files the sound manager builds its sounds from:
//
//   the file list ("vexa/data/soundfiles.xml"), root "files":
//     <data path="..."/>  prefix of every file below ("/" appended when missing)
//     <descriptionfiles>|<actionfiles>|<definitionfiles> <file path="..."/> ...
//   description files, root "descriptions": <description name="..."> with
//     <volume|referencedistance|maxdistance|loop|is3d|stream|audiotype value="..."/>
//   action files, root "actions": <data path/>, then <action name="..."> each
//     with <profile name file description> children (settings as above)
//   definition files, root "definitions": <data path/>, <unit name="..."> each
//     with <link type="..." action="..."/>, then the <profile .../> elements
//
// Numbers are read with atof, flags are true only for exactly "true", and
// "audiotype" is "ambient", "voice", "effect" or "music" (channels 1 to 4).
// Lists keep file order and allow equal names. A reader answers false, and
// adds nothing, for a missing or malformed file or a wrong root element;
// missing attributes give empty texts. Nothing is reported.
#pragma once

#include "audio/audioDataBlock.h"

#include <string>
#include <vector>

namespace Thaumarchs
{
struct SoundFileLists
{
   std::string dataPath;
   std::vector<std::string> descriptionFiles;
   std::vector<std::string> actionFiles;
   std::vector<std::string> definitionFiles;
};

struct SoundDescription
{
   std::string name;
   Audio::Description parameters;
};

// A named sound: a file with the settings it plays with.
struct SoundProfileDefinition
{
   std::string name;
   Audio::Description parameters;
   std::string file; // the data path followed by the file attribute
};

struct SoundAction
{
   std::string name;
   std::vector<SoundProfileDefinition> profiles;
};

// One link of a unit: an event type and the action it plays.
struct SoundLink
{
   std::string type;
   std::string action;
};

struct SoundUnitLinks
{
   std::string unitName;
   std::vector<SoundLink> links;
};

struct SoundDefinitions
{
   std::string dataPath;
   std::vector<SoundUnitLinks> units;
   std::vector<SoundProfileDefinition> profiles;
};

struct SoundActions
{
   std::string dataPath;
   std::vector<SoundAction> actions;
};

// The settings a record starts from: volume 1, distances 100, cones 360
// with outside volume 1, environment level 1, no loop, channel 0.
Audio::Description freshSoundParameters();

bool readSoundFileLists(const std::string& path, SoundFileLists& lists);
// Appends the file's descriptions.
bool readSoundDescriptions(const std::string& path, std::vector<SoundDescription>& descriptions);
// Profiles that name a description start from the first one of that name.
bool readSoundActions(const std::string& path, SoundActions& result,
                      const std::vector<SoundDescription>& descriptions);
bool readSoundDefinitions(const std::string& path, SoundDefinitions& result,
                          const std::vector<SoundDescription>& descriptions);
// The settings of the first description of exactly that name, or null.
const Audio::Description* findSoundDescription(const std::vector<SoundDescription>& descriptions,
                                               const std::string& name);
} // namespace Thaumarchs
