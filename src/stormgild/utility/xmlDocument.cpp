/*
 * Reads a whole text file, from disk or through the resource manager, and parses it with TinyXML.
 * Both loaders meet in parseXmlDocument, which joins line ends before parseXmlText runs the
 * parser; a failure at any step comes back as false or null.
 */
#include "stormgild/utility/xmlDocument.h"

#include "console/console.h"
#include "core/resManager.h"
#include "platform/platformFile.h"

#include <tinyxml.h>

namespace Thaumarchs
{
namespace
{
// Called before the text is sized, so a refused file costs no large allocation.
bool checkSize(const std::string& path, U32 size)
{
   if (size <= MaxTextFileSize)
      return true;
   Con::errorf("%s: file too large (%u bytes, at most %u)", path.c_str(), size, MaxTextFileSize);
   return false;
}
} // namespace

bool readTextFile(const std::string& path, std::string& text)
{
   File file;
   if (file.open(path.c_str(), File::Read) != File::Ok)
      return false;
   U32 size = file.getSize();
   if (!checkSize(path, size))
      return false;
   text.assign(size, '\0');
   U32 got = 0;
   if (size > 0 && file.read(size, text.data(), &got) != File::Ok)
      return false;
   // A short read is a failure, although text has already been overwritten by then.
   return got == size;
}

bool readResourceText(const std::string& path, std::string& text)
{
   if (!ResourceManager)
      return readTextFile(path, text);
   ResourceObject* entry = ResourceManager->lookup(path.c_str());
   Stream* stream = ResourceManager->openStream(entry);
   if (!stream)
      return false;
   // Opening refreshes the entry's size of a file on disk.
   U32 size = entry->mFileSize;
   bool read = checkSize(path, size);
   if (read)
   {
      text.assign(size, '\0');
      read = size == 0 || stream->readBytes(size, text.data());
   }
   // Runs after a refusal or a failed read too, so an opened stream is closed on each path.
   ResourceManager->closeStream(stream);
   return read;
}

std::shared_ptr<TiXmlDocument> parseXmlDocument(const std::string& path, const std::string& text)
{
   std::string joined;
   joined.reserve(text.size());
   // Only a CR with an LF after it is dropped; a lone CR, even at the very end, stays.
   for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
         joined += text[i];
   auto document = std::make_shared<TiXmlDocument>(path);
   if (!parseXmlText(*document, std::move(joined)))
      return nullptr;
   return document;
}

std::shared_ptr<TiXmlDocument> loadXmlDocument(const std::string& path)
{
   std::string text;
   if (!readResourceText(path, text))
      return nullptr;
   return parseXmlDocument(path, text);
}

std::shared_ptr<TiXmlDocument> loadXmlFile(const std::string& path)
{
   std::string text;
   if (!readTextFile(path, text))
      return nullptr;
   return parseXmlDocument(path, text);
}

bool parseXmlText(TiXmlDocument& document, std::string text)
{
   // The parameter is this function's own copy, so the padding never shows in the caller's string.
   text.append(32, '\0');
   document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
   return !document.Error();
}
} // namespace Thaumarchs
