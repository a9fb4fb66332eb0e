// ResManager: finds files through the mod paths and zip archives and loads
// each once per name through the create function of its extension. This is
// its first form: the extension table and the mod paths.
#pragma once

#include "core/vector.h"
#include "platform/types.h"

class Stream;

// Base of every loaded resource (bitmaps, fonts, shapes, terrains, ...).
class ResourceInstance
{
public:
   virtual ~ResourceInstance() = default;
};

// Builds a resource from an opened stream; null when the data is not valid.
typedef ResourceInstance* (*RESOURCE_CREATE_FN)(Stream& stream);

class ResManager
{
public:
   static void create();
   static void destroy();
   static ResManager* get();

   void registerExtension(const char* extension, RESOURCE_CREATE_FN createFn);
   RESOURCE_CREATE_FN getCreateFunction(const char* extension) const;

   // Mod paths, searched in order: "common;vexa" gives two entries.
   void setModPaths(U32 count, const char** paths);
   const Vector<StringTableEntry>& getModPaths() const { return mModPaths; }

   // The shutdown step of the libraries: releases what is no longer held.
   void purge() {}

   // The one containment check for every path the client writes: false for
   // null or "", an absolute path, a drive letter or any ':', a backslash, and
   // any "." or ".." part, so that the path stays below the working directory.
   static bool isWritablePath(const char* path);

private:
   struct Registration
   {
      StringTableEntry extension;
      RESOURCE_CREATE_FN createFn;
   };
   Vector<Registration> mRegistrations;
   Vector<StringTableEntry> mModPaths;
};
