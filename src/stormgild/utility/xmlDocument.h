// The one loader of the game's XML files (phrases, preferences, sound
// descriptions, the customisation catalogue), over TinyXML.
#pragma once

#include "platform/types.h"

#include <memory>
#include <string>

class TiXmlDocument;

namespace Thaumarchs
{
// Largest file the loaders read whole; a longer one is refused.
constexpr U32 MaxTextFileSize = 8u << 20;

// Reads a whole file on disk through the engine's file layer
// (case-insensitive look-up, '\' or '/' separators). False, with a console
// error for a file over MaxTextFileSize, when it cannot be read.
bool readTextFile(const std::string& path, std::string& text);
// The same through the resource manager, so that the file may lie in a zip
// archive of the mod paths; from disk when the process has no resource
// manager (tools).
bool readResourceText(const std::string& path, std::string& text);

// Reads path through the resource manager, turns CR LF line ends into LF and
// parses the text as one XML document, TinyXML detecting the encoding (a
// UTF-8 signature is kept for printing). Null when the file cannot be read or
// is not well-formed.
std::shared_ptr<TiXmlDocument> loadXmlDocument(const std::string& path);
// The same for a plain file of the working folder (readTextFile), never
// through the resource manager.
std::shared_ptr<TiXmlDocument> loadXmlFile(const std::string& path);
// Parses the text of the file named path as loadXmlDocument does (CR LF
// line ends joined); null when it is not well-formed.
std::shared_ptr<TiXmlDocument> parseXmlDocument(const std::string& path, const std::string& text);
// Parses text (which ends at its first NUL) into document; false when it is
// not well-formed. TinyXML can step a few bytes past the end of a malformed
// name (a UTF-8 lead byte at the end of the text), so the text is parsed
// from a copy with a run of NULs after it.
bool parseXmlText(TiXmlDocument& document, std::string text);
} // namespace Thaumarchs
