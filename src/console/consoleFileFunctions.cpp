// Script functions on files, directories and the process. File names are
// expanded (Con::expandScriptFilename) first. Every path written, deleted or
// copied to must pass ResManager::isWritablePath, so that scripts cannot
// reach outside the working directory.
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platformAssert.h"
#include "platform/platformFile.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Paths of this many characters or more are not copied.
constexpr size_t MaxCopyPathLength = 260;

// The expanded name, or "" when it cannot be expanded.
std::string expanded(const char* name)
{
   char buffer[1024];
   return Con::expandScriptFilename(buffer, sizeof(buffer), name) ? buffer : "";
}

// The refusal of a path that leaves the working directory.
bool writablePath(const char* function, const char* path)
{
   if (ResManager::isWritablePath(path)) return true;
   Con::errorf("%s - refused '%s': only relative paths below the working directory are written",
               function, path);
   return false;
}

// Sub-directories that a copy leaves out.
bool skippedDirectory(const fs::path& path)
{
   std::string name = path.filename().string();
   return name == ".svn" || name == "CVS";
}

// The copy is written through the resource manager, which knows it at once.
bool copyOneFile(const fs::path& from, const fs::path& to, bool noOverwrite)
{
   std::error_code error;
   if (noOverwrite && fs::exists(to, error)) return false;
   FileStream in, out;
   if (!in.open(from.generic_string().c_str(), Stream::Read) ||
       !ResManager::openFileForWrite(out, to.generic_string().c_str()))
      return false;
   std::vector<char> buffer(64 * 1024);
   for (U32 left = in.getStreamSize(); left > 0;)
   {
      U32 chunk = std::min<U32>(left, U32(buffer.size()));
      if (!in.readBytes(chunk, buffer.data()) || !out.writeBytes(chunk, buffer.data()))
         return false;
      left -= chunk;
   }
   return out.flush();
}

// The directory's shape first, then every file to the same relative place.
bool copyDirectory(const fs::path& from, const fs::path& to, bool noOverwrite)
{
   std::error_code error;
   fs::create_directories(to, error);
   std::vector<fs::path> files;
   for (auto walk = fs::recursive_directory_iterator(from, error);
        !error && walk != fs::recursive_directory_iterator(); walk.increment(error))
   {
      if (walk->is_directory() && skippedDirectory(walk->path()))
      {
         walk.disable_recursion_pending();
         continue;
      }
      fs::path target = to / fs::relative(walk->path(), from);
      if (walk->is_directory())
         fs::create_directories(target, error);
      else if (walk->is_regular_file())
         files.push_back(walk->path());
   }
   for (const fs::path& file : files)
      if (error || !copyOneFile(file, to / fs::relative(file, from), noOverwrite)) return false;
   return !error;
}
} // namespace

namespace Con
{
bool pathCopy(const char* fromName, const char* toName, bool noOverwrite)
{
   std::string from = expanded(fromName), to = expanded(toName);
   if (from.empty() || to.empty() || !writablePath("pathCopy", from.c_str()) ||
       !writablePath("pathCopy", to.c_str()))
      return false;
   // Both are below the working directory, which is the process's current
   // one: the limit counts the absolute path, the copy uses the relative one.
   size_t root = std::strlen(Platform::getWorkingDirectory()) + 1;
   if (root + from.size() >= MaxCopyPathLength || root + to.size() >= MaxCopyPathLength)
      return false;
   fs::path source = from, target = to;
   std::error_code error;
   if (fs::is_regular_file(source, error)) return copyOneFile(source, target, noOverwrite);
   if (!fs::is_directory(source, error) || (fs::exists(target, error) && noOverwrite)) return false;
   return copyDirectory(source, target, noOverwrite);
}

// Only web addresses and the file:// form made here are opened: any other
// scheme could start a program.
bool gotoWebPage(const char* address)
{
   std::string url;
   if (std::strstr(address, "://"))
   {
      if (strncasecmp(address, "http://", 7) != 0 && strncasecmp(address, "https://", 8) != 0)
      {
         errorf("gotoWebPage - refused '%s': only http and https addresses are opened", address);
         return false;
      }
      url = address;
   }
   else
   {
      std::string name = expanded(address);
      bool local = Platform::isFile(name.c_str()) || Platform::directoryExists(name.c_str());
      url = local ? std::string("file://") + Platform::getWorkingDirectory() + "/" + name
                  : "http://" + name;
   }
   return Platform::openWebBrowser(url.c_str());
}

// Opening for reading and writing must work for a file that exists.
bool isWriteableFileName(const char* fileName)
{
   std::string name = expanded(fileName);
   if (!ResManager::isWritablePath(name.c_str())) return false;
   FileStream stream;
   if (!stream.open(name.c_str(), Stream::Read)) return true;
   stream.close();
   return stream.open(name.c_str(), Stream::ReadWrite);
}

// The working directory is the process's current one, so the expanded path
// is walked as it is; the walk names each directory with a leading '/', which
// goes.
const char* getDirectoryList(const char* path, S32 depth)
{
   std::string name = *path ? expanded(path) : ".";
   if (name.empty()) return "";
   Vector<StringTableEntry> directories;
   Platform::dumpDirectories(name.c_str(), directories, depth, true);
   std::string list;
   for (StringTableEntry directory : directories)
      list.append(list.empty() ? "" : " ").append(directory + (directory[0] == '/' ? 1 : 0));
   return returnText(list);
}
} // namespace Con

// --- names ------------------------------------------------------------------------------------

ConsoleFunction(expandFilename, const char*, 2, 2, "(string filename)")
{
   return Con::returnText(expanded(argv[1]));
}

ConsoleFunction(fileExt, const char*, 2, 2, "(string fileName)")
{
   const char* dot = std::strrchr(argv[1], '.');
   return dot ? dot : "";
}

ConsoleFunction(fileBase, const char*, 2, 2, "(string fileName)")
{
   const char* slash = std::strrchr(argv[1], '/');
   const char* name = slash ? slash + 1 : argv[1];
   const char* dot = std::strrchr(name, '.');
   return Con::returnText(name, dot ? size_t(dot - name) : std::strlen(name));
}

ConsoleFunction(fileName, const char*, 2, 2, "(string fileName)")
{
   const char* slash = std::strrchr(argv[1], '/');
   return slash ? slash + 1 : argv[1];
}

ConsoleFunction(filePath, const char*, 2, 2, "(string fileName)")
{
   const char* slash = std::strrchr(argv[1], '/');
   return slash ? Con::returnText(argv[1], size_t(slash - argv[1])) : "";
}

// --- files and directories -----------------------------------------------------------------

ConsoleFunction(IsDirectory, bool, 2, 2, "(string directory)")
{
   std::string name = expanded(argv[1]);
   if (Platform::directoryExists(name.c_str())) return true;
   Con::printf("IsDirectory: traversing all resources to look for directory");
   return Con::isResourceDirectory(name.c_str());
}

ConsoleFunction(isWriteableFileName, bool, 2, 2, "(string fileName)")
{
   return Con::isWriteableFileName(argv[1]);
}

ConsoleFunction(fileSize, S32, 2, 2, "(string fileName)")
{
   return Platform::getFileSize(expanded(argv[1]).c_str());
}

ConsoleFunction(pathCopy, bool, 3, 4, "(string fromFile, string toFile, bool noOverwrite=true)")
{
   return Con::pathCopy(argv[1], argv[2], argc < 4 || strToBool(argv[3]));
}

ConsoleFunction(createPath, bool, 2, 2, "(string path)")
{
   std::string name = expanded(argv[1]);
   return writablePath("createPath", name.c_str()) && Platform::createPath(name.c_str());
}

ConsoleFunction(fileDelete, bool, 2, 2, "(string path)")
{
   std::string name = expanded(argv[1]);
   return writablePath("fileDelete", name.c_str()) && Platform::deleteFile(name.c_str());
}

ConsoleFunction(getDirectoryList, const char*, 2, 3, "(string path, int depth=0)")
{
   return Con::getDirectoryList(argv[1], argc > 2 ? std::atoi(argv[2]) : 0);
}

ConsoleFunction(getWorkingDirectory, const char*, 1, 1, "()")
{
   return Platform::getWorkingDirectory();
}

// --- the process ------------------------------------------------------------------------------

ConsoleFunction(quitWithErrorMessage, void, 2, 2, "(string msg)")
{
   PlatformAssert::raise(PlatformAssert::Fatal, "console/consoleFunctions", 842, argv[1]);
}

ConsoleFunction(gotoWebPage, void, 2, 2, "(string address)")
{
   Con::gotoWebPage(argv[1]);
}

ConsoleFunction(isShippingBuild, bool, 1, 1, "()")
{
   return true;
}

ConsoleFunction(dumpNetStats, void, 1, 1, "()") {}
