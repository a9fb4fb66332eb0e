/*
 * Hashes a patch and checks its detached signature in one pass over its bytes, through the
 * function table that openSsl() returns. PatchKey::load turns a PEM file into a key proven able to
 * start a verification, and PatchVerifier sets up a second context with it beside the plain
 * digest. update feeds both contexts, and the results are asked only after the last byte. A
 * failure during set-up or in update sticks and makes both results negative.
 */
#include "stormgild/gameserver/update/patchVerifier.h"

#include "stormgild/gameserver/wire/digest.h"
#include "stormgild/gameserver/wire/openSsl.h"

namespace Thaumarchs::GameServer
{
namespace
{
std::string openSslError(const OpenSsl& ssl)
{
   char text[256] = "unknown error";
   if (unsigned long code = ssl.ERR_get_error())
      ssl.ERR_error_string_n(code, text, sizeof(text));
   // Entries left in the thread's error queue would turn up in the message of a later, unrelated
   // failure.
   ssl.ERR_clear_error();
   return text;
}

// A verifying context for key over SHA-256; null when the key cannot do it.
EVP_MD_CTX* newSignatureContext(const OpenSsl& ssl, EVP_PKEY* key)
{
   EVP_MD_CTX* context = ssl.EVP_MD_CTX_new();
   if (context && ssl.EVP_DigestVerifyInit(context, nullptr, ssl.EVP_sha256(), nullptr, key) == 1)
      return context;
   ssl.EVP_MD_CTX_free(context);
   return nullptr;
}
} // namespace

// --- the key ---------------------------------------------------------------------------------

std::shared_ptr<const PatchKey> PatchKey::load(const std::string& path, std::string& error)
{
   const OpenSsl* ssl = openSsl();
   if (!ssl)
   {
      error = "cannot read the public key " + path + " (" + openSslMissing() + ")";
      return nullptr;
   }
   BIO* file = ssl->BIO_new_file(path.c_str(), "r");
   EVP_PKEY* key = file ? ssl->PEM_read_bio_PUBKEY(file, nullptr, nullptr, nullptr) : nullptr;
   ssl->BIO_free(file);
   if (!key)
   {
      error = "cannot read the public key " + path + " (" + openSslError(*ssl) + ")";
      return nullptr;
   }
   // The PatchKey owns the key before the probe runs, so the failing return below frees it through
   // the destructor.
   auto loaded = std::make_shared<const PatchKey>(key);
   EVP_MD_CTX* probe = newSignatureContext(*ssl, key);
   if (!probe)
   {
      error = "the key " + path + " cannot check SHA-256 signatures (" + openSslError(*ssl) + ")";
      return nullptr;
   }
   ssl->EVP_MD_CTX_free(probe);
   return loaded;
}

PatchKey::~PatchKey()
{
   if (const OpenSsl* ssl = openSsl())
      ssl->EVP_PKEY_free(mKey);
}

// --- the verifier ----------------------------------------------------------------------------

// Without OpenSSL the verifier has failed from the start (mSsl null).
PatchVerifier::PatchVerifier(const PatchKey* key) : mSsl(openSsl())
{
   mFailed = !mSsl || !(mDigest = mSsl->EVP_MD_CTX_new()) ||
             mSsl->EVP_DigestInit_ex(mDigest, mSsl->EVP_sha256(), nullptr) != 1;
   // The assignment stands left of || so that it runs even after a failed digest. A key without a
   // usable context fails the whole verifier.
   if (key && mSsl)
      mFailed = !(mSignature = newSignatureContext(*mSsl, key->get())) || mFailed;
}

PatchVerifier::~PatchVerifier()
{
   if (!mSsl)
      return;
   mSsl->EVP_MD_CTX_free(mDigest);
   mSsl->EVP_MD_CTX_free(mSignature);
}

bool PatchVerifier::update(const void* bytes, size_t count)
{
   if (mFailed || mSsl->EVP_DigestUpdate(mDigest, bytes, count) != 1 ||
       (mSignature && mSsl->EVP_DigestVerifyUpdate(mSignature, bytes, count) != 1))
      mFailed = true;
   return !mFailed;
}

std::string PatchVerifier::sha256()
{
   std::vector<U8> digest(EVP_MAX_MD_SIZE);
   unsigned size = 0;
   if (mFailed || mSsl->EVP_DigestFinal_ex(mDigest, digest.data(), &size) != 1)
      return std::string();
   // SHA-256 fills 32 bytes of the larger buffer, which gives 64 digits.
   digest.resize(size);
   return toHexUpper(digest);
}

bool PatchVerifier::signatureVerifies(const std::vector<U8>& signature)
{
   if (mFailed || !mSignature || signature.empty())
      return false;
   // Only 1 is a match; 0 and negative results both count as unverified.
   bool verified = mSsl->EVP_DigestVerifyFinal(mSignature, signature.data(), signature.size()) == 1;
   mSsl->ERR_clear_error();
   return verified;
}
} // namespace Thaumarchs::GameServer
