// Script functions for printing, running scripts (exec, compile, eval, call),
// variables, functions, packages and the call stack.
//
// exec runs an up-to-date compiled file (".dso", ".edso" for editor scripts)
// and runs script text only for ".mis" files, each in a new code block. Both
// exec and compile read through the resource manager, so scripts and
// compiled files in a mod path's zip archives run like loose ones.
#include "console/codeBlock.h"
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/gameInterface.h"
#include "platform/platformFile.h"
#include "platform/platformMessageBox.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
// Version and magic words that open a compiled script file.
constexpr U32 DsoVersion = 36;
constexpr U32 DsoMagic = 623412;
// A journalled script longer than this is taken as a damaged journal.
constexpr U32 MaxJournalScriptLength = 64u << 20;

std::string joinArguments(S32 argc, const char** argv)
{
   std::string text;
   for (S32 i = 1; i < argc; ++i)
      text += argv[i];
   return text;
}

// The resource manager's entry of a file, or null.
ResourceObject* findFile(const char* name)
{
   return ResourceManager ? ResourceManager->lookup(name) : nullptr;
}

// A read stream on a known file, closed when the reader goes.
class FileReader
{
public:
   explicit FileReader(ResourceObject* entry)
       : mStream(entry ? ResourceManager->openStream(entry) : nullptr)
   {
   }
   ~FileReader()
   {
      if (mStream) ResourceManager->closeStream(mStream);
   }
   FileReader(const FileReader&) = delete;
   FileReader& operator=(const FileReader&) = delete;
   Stream* get() const { return mStream; }

private:
   Stream* mStream;
};

// The whole file; false when it is unknown, cannot be opened or is empty.
bool readWholeFile(const char* name, std::string& text)
{
   FileReader reader(findFile(name));
   if (!reader.get()) return false;
   text.resize(reader.get()->getStreamSize());
   return !text.empty() && reader.get()->readBytes(U32(text.size()), text.data());
}

// The compiled file is used when it is known and not older than the script.
// A file inside an archive has no time of its own: a compiled file there is
// taken as current, and a script there as no newer than any compiled file.
bool compiledIsCurrent(ResourceObject* compiled, ResourceObject* script)
{
   Platform::FileTime compiledTime = 0, scriptTime = 0;
   if (!compiled) return false;
   if (!script || !compiled->getFileTimes(nullptr, &compiledTime) ||
       !script->getFileTimes(nullptr, &scriptTime))
      return true;
   return Platform::compareFileTimes(compiledTime, scriptTime) >= 0;
}

// The nesting of exec calls and whether an enclosing one journals.
struct ExecNesting
{
   S32 depth = 0;
   S32 journalDepth = 0; // depth of the outermost journalling exec; 0 none
};
ExecNesting gNesting;

class ExecScope
{
public:
   explicit ExecScope(bool journalScript)
   {
      gNesting.depth++;
      if (journalScript && !gNesting.journalDepth) gNesting.journalDepth = gNesting.depth;
   }
   ~ExecScope()
   {
      if (gNesting.journalDepth == gNesting.depth) gNesting.journalDepth = 0;
      gNesting.depth--;
   }
   bool journalling() const { return gNesting.journalDepth != 0; }
};

// The block is counted by its runs and functions, and goes with the last.
void runText(const char* name, const char* text, bool noCalls)
{
   (new CodeBlock)->compileExec(name, text, noCalls);
}

// Playback: file name, flag, then the script's length and bytes.
bool execFromJournal(const char* name, bool noCalls)
{
   Stream* journal = Game->getJournalStream();
   char recorded[256] = {0};
   bool opened = false;
   U32 length = 0;
   if (journal) journal->readString(recorded);
   if (!journal || !journal->read(&opened) || !opened)
   {
      Con::printf("Journal script read (failed) for %s", name);
      return false;
   }
   std::string text;
   if (!journal->read(&length) || length > MaxJournalScriptLength) length = 0;
   text.resize(length);
   if (length && !journal->readBytes(length, text.data())) text.clear();
   Con::printf("Executing (journal-read) %s.", name);
   runText(name, text.c_str(), noCalls);
   return true;
}

Stream* recordingJournal(bool journalling)
{
   return journalling && Game && Game->isJournalWriting() ? Game->getJournalStream() : nullptr;
}

// The compiled file's header: true when it can be run; messages otherwise.
enum class DsoCheck
{
   Usable,
   Old,
   Foreign
};

DsoCheck checkCompiledHeader(Stream& stream, const char* compiled)
{
   U32 version = 0, magic = 0;
   stream.read(&version);
   stream.read(&magic);
   if (version != DsoVersion)
   {
      Con::warnf("exec: Found an old DSO (%s, ver %d < %d), ignoring.", compiled, S32(version),
                 S32(DsoVersion));
      return DsoCheck::Old;
   }
   return magic == DsoMagic ? DsoCheck::Usable : DsoCheck::Foreign;
}

// A block that fails to read prints why and goes at once.
bool runCompiledFile(const char* name, Stream& stream, bool noCalls)
{
   Con::printf("Loading compiled script %s.", name);
   CodeBlock* block = new CodeBlock;
   if (!block->read(name, stream))
   {
      block->incRefCount();
      block->decRefCount();
      return false;
   }
   block->exec(0, name, nullptr, 0, nullptr, noCalls, nullptr, -1);
   return true;
}

// Script text: run for ".mis" files, refused for all others.
bool execScriptText(const char* name, bool isMission, bool noCalls, Stream* journal)
{
   std::string text;
   bool opened = readWholeFile(name, text);
   if (journal)
   {
      journal->write(opened);
      if (opened) journal->writeLongString(U32(text.size()), text.c_str());
   }
   if (!opened)
   {
      Con::errorfWithCategory(Con::Script, "exec: invalid script file %s.", name);
      return false;
   }
   if (!isMission)
   {
      Con::printf("Ignoring compilerequest on %s.", name);
      return false;
   }
   Con::printf("Executing %s.", name);
   runText(name, text.c_str(), noCalls);
   return true;
}
} // namespace

namespace Con
{
bool executeFile(const char* fileName, bool noCalls, bool journalScript)
{
   ExecScope scope(journalScript);
   char name[1024];
   if (!expandScriptFilename(name, sizeof(name), fileName)) return false;
   const char* extension = std::strrchr(name, '.');
   if (!extension)
   {
      errorfWithCategory(Script, "exec: invalid script file name %s.", name);
      return false;
   }
   bool isMission = strcasecmp(extension, ".mis") == 0;
   if (scope.journalling() && Game && Game->isJournalReading())
      return execFromJournal(name, noCalls);
   bool useCompiled = !isMission && !scope.journalling() && !getBoolVariable("$Pref::ignoreDSOs");
   bool namedCompiled = strcasecmp(extension, ".edso") == 0;
   std::string compiled = namedCompiled ? name
                          : useCompiled ? CodeBlock::getCompiledFileName(name)
                                        : "";
   Stream* journal = recordingJournal(scope.journalling());
   if (journal) journal->writeString(name, 255);
   ResourceObject* script = namedCompiled ? nullptr : findFile(name);
   ResourceObject* compiledEntry = compiled.empty() ? nullptr : findFile(compiled.c_str());
   FileReader reader(namedCompiled || compiledIsCurrent(compiledEntry, script) ? compiledEntry
                                                                                 : nullptr);
   if (Stream* stream = reader.get())
   {
      DsoCheck check = checkCompiledHeader(*stream, compiled.c_str());
      if (check == DsoCheck::Foreign)
      {
         char text[1100];
         std::snprintf(text, sizeof(text), "Error, %s is not a Thaumarchs script file", fileName);
         Platform::messageBoxOK("Compile Error", text);
         return false;
      }
      if (check == DsoCheck::Usable)
      {
         if (journal) journal->write(false);
         return runCompiledFile(name, *stream, noCalls);
      }
   }
   if (script)
      return execScriptText(name, isMission, noCalls, journal);
   if (journal) journal->write(false);
   warnfWithCategory(Script, "Missing file: %s!", name);
   return false;
}

bool compileFile(const char* fileName)
{
   char name[1024];
   std::string text;
   if (!expandScriptFilename(name, sizeof(name), fileName) || !readWholeFile(name, text))
   {
      errorfWithCategory(Script, "compile: invalid script file %s.", fileName);
      return false;
   }
   std::string output = CodeBlock::getCompiledFileName(name);
   printf("Compiling %s...", name);
   if (!ResManager::isWritablePath(output.c_str()))
   {
      errorf("compile: refused to write %s: not below the working directory.", output.c_str());
      return false;
   }
   CodeBlock block;
   return block.compile(output.c_str(), name, text.c_str());
}

// "->" and each frame's "Namespace::function", from the bottom.
std::string backtraceText()
{
   std::string text;
   for (VariableDictionary* frame : evalState().frames())
   {
      text += "->";
      if (frame->scopeNamespace && frame->scopeNamespace->mName)
         text.append(frame->scopeNamespace->mName).append("::");
      text += frame->scopeName ? frame->scopeName : "";
   }
   return text;
}
} // namespace Con

// --- printing ------------------------------------------------------------------------------

ConsoleFunction(echo, void, 2, 0, "(string message...)")
{
   Con::printf("%s", joinArguments(argc, argv).c_str());
}

ConsoleFunction(warn, void, 2, 0, "(string message...)")
{
   Con::warnf("%s", joinArguments(argc, argv).c_str());
}

ConsoleFunction(error, void, 2, 0, "(string message...)")
{
   Con::errorf("%s", joinArguments(argc, argv).c_str());
}

ConsoleFunction(cls, void, 1, 1, "()")
{
   Con::clearLog();
}

ConsoleFunction(setLogMode, void, 2, 2, "(int mode)")
{
   Con::setLogMode(std::atoi(argv[1]));
}

ConsoleFunction(trace, void, 2, 2, "(bool on)")
{
   Con::evalState().traceOn = strToBool(argv[1]);
   Con::printf("Console trace is %s", Con::evalState().traceOn ? "on." : "off.");
}

ConsoleFunction(backtrace, void, 1, 1, "()")
{
   Con::printf("BackTrace: %s", Con::backtraceText().c_str());
}

// --- running scripts -------------------------------------------------------------------------

ConsoleFunction(exec, bool, 2, 4, "(string fileName, bool noCalls=false, bool journalScript=false)")
{
   bool noCalls = argc > 2 && strToBool(argv[2]);
   bool journalScript = argc > 3 && std::atoi(argv[3]) != 0;
   return Con::executeFile(argv[1], noCalls, journalScript);
}

ConsoleFunction(compile, bool, 2, 2, "(string fileName)")
{
   return Con::compileFile(argv[1]);
}

ConsoleFunction(eval, const char*, 2, 2, "(string script)")
{
   return Con::evaluate(argv[1], false, nullptr);
}

ConsoleFunction(call, const char*, 2, 0, "(string functionName, args...)")
{
   return Con::executeGlobal(argc - 1, argv + 1);
}

// --- variables, functions and packages -----------------------------------------------------

ConsoleFunction(getVariable, const char*, 2, 2, "(string varName)")
{
   return Con::getVariable(argv[1]);
}

ConsoleFunction(isFunction, bool, 2, 2, "(string funcName)")
{
   return Con::isFunction(argv[1]);
}

ConsoleFunction(export, void, 2, 4, "(string pattern, string filename=\"\", bool append=false)")
{
   char name[1024];
   const char* fileName = nullptr;
   if (argc > 2 && argv[2][0] && Con::expandScriptFilename(name, sizeof(name), argv[2]))
      fileName = name;
   bool append = argc > 3 && strToBool(argv[3]);
   Con::evalState().globalVars.exportVariables(argv[1], fileName, append);
}

ConsoleFunction(deleteVariables, void, 2, 2, "(string pattern)")
{
   Con::evalState().globalVars.deleteVariables(argv[1]);
}

ConsoleFunction(isPackage, bool, 2, 2, "(string packageName)")
{
   return Namespace::isPackage(StringTable::lookup(argv[1]));
}

ConsoleFunction(activatePackage, void, 2, 2, "(string packageName)")
{
   Namespace::activatePackage(StringTable::insert(argv[1]));
}

ConsoleFunction(deactivatePackage, void, 2, 2, "(string packageName)")
{
   Namespace::deactivatePackage(StringTable::insert(argv[1]));
}
