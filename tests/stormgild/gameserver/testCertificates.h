// Certificates that the `openssl` tool makes for a test run: a test CA, a
// server certificate it signed for "localhost" and 127.0.0.1, and a
// self-signed one. Made once per suite; the files go with the object.
#pragma once

#include "../../fileTestSupport.h"

#include <cstdlib>
#include <string>

class Certificates
{
public:
   Certificates()
   {
      const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
      writeFileText(dir / "server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
      mReady =
         run("openssl req -x509 " + key +
             " -keyout ca.key -out ca.pem -days 2 -subj /CN=Thaumarchs-Test-CA") &&
         run("openssl req " + key + " -keyout server.key -out server.csr -subj /CN=localhost") &&
         run("openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key "
             "-CAcreateserial -days 2 -extfile server.ext -out server.pem") &&
         run("openssl req -x509 " + key +
             " -keyout self.key -out self.pem -days 2 -subj /CN=localhost "
             "-addext subjectAltName=DNS:localhost,IP:127.0.0.1");
   }
   bool ready() const { return mReady; }
   std::string operator/(const std::string& name) const { return dir / name; }

private:
   bool run(const std::string& command) const
   {
      return std::system(("cd " + dir.path() + " && " + command + " >/dev/null 2>&1").c_str()) == 0;
   }

   TempDir dir;
   bool mReady = false;
};
