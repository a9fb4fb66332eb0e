#include "stormgild/gameserver/update/patchVerifier.h"

#include "stormgild/gameserver/wire/digest.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace Thaumarchs::GameServer
{
namespace
{
std::string openSslError()
{
   char text[256] = "unknown error";
   if (unsigned long code = ERR_get_error())
      ERR_error_string_n(code, text, sizeof(text));
   ERR_clear_error();
   return text;
}

// A verifying context for key over SHA-256; null when the key cannot do it.
EVP_MD_CTX* newSignatureContext(EVP_PKEY* key)
{
   EVP_MD_CTX* context = EVP_MD_CTX_new();
   if (context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1)
      return context;
   EVP_MD_CTX_free(context);
   return nullptr;
}
} // namespace

// --- the key ---------------------------------------------------------------------------------

std::shared_ptr<const PatchKey> PatchKey::load(const std::string& path, std::string& error)
{
   BIO* file = BIO_new_file(path.c_str(), "r");
   EVP_PKEY* key = file ? PEM_read_bio_PUBKEY(file, nullptr, nullptr, nullptr) : nullptr;
   BIO_free(file);
   if (!key)
   {
      error = "cannot read the public key " + path + " (" + openSslError() + ")";
      return nullptr;
   }
   auto loaded = std::make_shared<const PatchKey>(key);
   EVP_MD_CTX* probe = newSignatureContext(key);
   if (!probe)
   {
      error = "the key " + path + " cannot check SHA-256 signatures (" + openSslError() + ")";
      return nullptr;
   }
   EVP_MD_CTX_free(probe);
   return loaded;
}

PatchKey::~PatchKey()
{
   EVP_PKEY_free(mKey);
}

// --- the verifier ----------------------------------------------------------------------------

PatchVerifier::PatchVerifier(const PatchKey* key) : mDigest(EVP_MD_CTX_new())
{
   mFailed = !mDigest || EVP_DigestInit_ex(mDigest, EVP_sha256(), nullptr) != 1;
   if (key)
      mFailed = !(mSignature = newSignatureContext(key->get())) || mFailed;
}

PatchVerifier::~PatchVerifier()
{
   EVP_MD_CTX_free(mDigest);
   EVP_MD_CTX_free(mSignature);
}

bool PatchVerifier::update(const void* bytes, size_t count)
{
   if (mFailed || EVP_DigestUpdate(mDigest, bytes, count) != 1 ||
       (mSignature && EVP_DigestVerifyUpdate(mSignature, bytes, count) != 1))
      mFailed = true;
   return !mFailed;
}

std::string PatchVerifier::sha256()
{
   std::vector<U8> digest(EVP_MAX_MD_SIZE);
   unsigned size = 0;
   if (mFailed || EVP_DigestFinal_ex(mDigest, digest.data(), &size) != 1)
      return std::string();
   digest.resize(size);
   return toHexUpper(digest);
}

bool PatchVerifier::signatureVerifies(const std::vector<U8>& signature)
{
   if (mFailed || !mSignature || signature.empty())
      return false;
   bool verified = EVP_DigestVerifyFinal(mSignature, signature.data(), signature.size()) == 1;
   ERR_clear_error();
   return verified;
}
} // namespace Thaumarchs::GameServer
