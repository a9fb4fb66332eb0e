// GFXCardProfiler: names the graphics card by four strings (renderer,
// vendor, card, driver version), records its capabilities as named integers,
// then runs profile scripts named after those strings, from the most general
// to the most specific, so that a script shipped for a vendor, a card or a
// driver can override a capability:
//   <profile path>/<r>.cs, <r>.<v>.cs, <r>.<v>.<c>.cs, <r>.<v>.<c>.<ver>.cs
// with every character but letters and digits dropped from the four names.
// The profile path is $Pref::Video::ProfilePath, or "profile" when empty.
//
// Every device owns one, made at the end of its init. A back end hands over
// what it reads from its driver through GFXCardIdentity (for OpenGL: the
// strings of GL_VENDOR, GL_RENDERER and GL_VERSION) and the capabilities it
// knows; the console functions GFXCardProfiler::getVersion, getCard,
// getVendor, getRenderer and setCapability act on the active device's.
#pragma once

#include "platform/types.h"

#include <string>
#include <utility>
#include <vector>

// The four names of a card.
struct GFXCardIdentity
{
   std::string renderer; // the back end's own name ("OpenGL")
   std::string vendor;
   std::string card;
   std::string version; // the driver's version

   // From an OpenGL driver's strings: renderer "OpenGL", vendor GL_VENDOR,
   // card GL_RENDERER, and as version the driver's version in GL_VERSION:
   // the last word that starts with a digit after the OpenGL version itself
   // ("4.5 (Compatibility Profile) Mesa 22.3.6" gives "22.3.6"), or the
   // OpenGL version when nothing follows it. Null strings count as "".
   static GFXCardIdentity fromGLStrings(const char* glVendor, const char* glRenderer,
                                        const char* glVersion);
};

class GFXCardProfiler
{
public:
   GFXCardProfiler() = default;
   GFXCardProfiler(const GFXCardProfiler&) = delete;
   GFXCardProfiler& operator=(const GFXCardProfiler&) = delete;
   virtual ~GFXCardProfiler();

   virtual const char* getVersionString() const = 0;
   virtual const char* getCardString() const = 0;
   virtual const char* getVendorString() const = 0;
   virtual const char* getRendererString() const = 0;

   // Prints the names, records the capabilities and runs the profile scripts.
   virtual void init();

   // queryProfile's answer, else the recorded value, else the default.
   U32 getCapability(const char* name, U32 defaultValue);
   // Replaces or adds the value, with a console warning either way.
   void setCapability(const char* name, U32 value);
   U32 getCapabilityCount() const { return mCount; }

   void loadProfileScript(const char* fileName);
   void loadProfileScripts(const char* renderer, const char* vendor, const char* card,
                           const char* version);
   // The text with every character but letters and digits dropped.
   static std::string keepAlphaNumeric(const char* text);

protected:
   // Records what the back end reads from the hardware.
   virtual void setupCardCapabilities() = 0;
   // Lets the back end answer a capability before the recorded values.
   virtual bool queryProfile(const char* name, U32& value) = 0;

private:
   // Capabilities: a chained hash by name (case-sensitive, the string
   // table's hash), grown to the next prime above count + 1 when the count
   // reaches the bucket count; new nodes go to the head of their bucket.
   struct Node
   {
      Node* next;
      std::string name;
      U32 value;
   };
   Node* findNode(const char* name) const;
   void rehash(U32 buckets);

   std::vector<Node*> mBuckets;
   U32 mCount = 0;
};

// The profiler of devices that read their card's names from the driver: the
// back end fills an identity and a list of capabilities before init.
class GFXDriverCardProfiler : public GFXCardProfiler
{
public:
   GFXDriverCardProfiler(GFXCardIdentity identity,
                         std::vector<std::pair<std::string, U32>> capabilities);

   const char* getVersionString() const override { return mIdentity.version.c_str(); }
   const char* getCardString() const override { return mIdentity.card.c_str(); }
   const char* getVendorString() const override { return mIdentity.vendor.c_str(); }
   const char* getRendererString() const override { return mIdentity.renderer.c_str(); }

protected:
   void setupCardCapabilities() override;
   bool queryProfile(const char*, U32&) override { return false; }

private:
   GFXCardIdentity mIdentity;
   std::vector<std::pair<std::string, U32>> mCapabilities;
};
