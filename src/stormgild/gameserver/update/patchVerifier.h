// What a downloaded patch has to show before the client starts it, checked
// on the patch's bytes as they arrive: their SHA-256 (compared with a digest
// the caller was given) and, with the configured patch key, a detached
// signature over them made with the key's private half.
//
// Signature form: RSA (PKCS #1 v1.5) or ECDSA over SHA-256, the bytes that
//   openssl dgst -sha256 -sign private.pem -out patch.exe.sig patch.exe
// writes. The key is a PEM public key ("-----BEGIN PUBLIC KEY-----"), as
//   openssl pkey -in private.pem -pubout
// writes it. Keys that cannot sign a SHA-256 digest are refused on loading.
//
// Any thread; one verifier per download.
#pragma once

#include "platform/types.h"

#include <openssl/types.h>

#include <memory>
#include <string>
#include <vector>

namespace Thaumarchs::GameServer
{
struct OpenSsl;

class PatchKey
{
public:
   // The public key of the PEM file at path; null, with the reason in
   // error, when it cannot be read or cannot check SHA-256 signatures.
   static std::shared_ptr<const PatchKey> load(const std::string& path, std::string& error);

   explicit PatchKey(EVP_PKEY* key) : mKey(key) {}
   ~PatchKey();
   PatchKey(const PatchKey&) = delete;
   PatchKey& operator=(const PatchKey&) = delete;

   EVP_PKEY* get() const { return mKey; }

private:
   EVP_PKEY* mKey;
};

class PatchVerifier
{
public:
   // key: the key the signature is checked with; null for no signature.
   explicit PatchVerifier(const PatchKey* key);
   ~PatchVerifier();
   PatchVerifier(const PatchVerifier&) = delete;
   PatchVerifier& operator=(const PatchVerifier&) = delete;

   // Feeds the next bytes of the patch; false when OpenSSL failed (or
   // cannot be loaded).
   bool update(const void* bytes, size_t count);
   // Once every byte went through update (each may be asked once):
   // the SHA-256 as 64 upper-case hexadecimal digits, empty on failure;
   std::string sha256();
   // whether signature is the key's signature over the bytes (false
   // without a key).
   bool signatureVerifies(const std::vector<U8>& signature);

private:
   const OpenSsl* mSsl; // null when OpenSSL cannot be loaded
   EVP_MD_CTX* mDigest = nullptr;
   EVP_MD_CTX* mSignature = nullptr;
   bool mFailed = false;
};
} // namespace Thaumarchs::GameServer
