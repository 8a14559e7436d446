/*
 * Builds a two-level certificate chain in memory with OpenSSL and writes it out as three PEM
 * files. WriteTestCertificates makes two P-256 keys, then has MakeCertificate build the authority
 * before the server certificate, because the second is signed with the first one's key and copies
 * its name and key identifier. The authority's private key is not written, so it is gone once the
 * call returns. Out is assigned only after all three files are written.
 */
#include "engine/http/tests/TestCertificates.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace kelvo::test {
namespace {

struct FKeyDeleter {
  void operator()(EVP_PKEY* Key) const noexcept { EVP_PKEY_free(Key); }
};
struct FCertDeleter {
  void operator()(X509* Cert) const noexcept { X509_free(Cert); }
};
struct FBioDeleter {
  // Freeing the BIO also closes the file behind it, so the PEM text is flushed when the pointer
  // goes out of scope.
  void operator()(BIO* Bio) const noexcept { BIO_free_all(Bio); }
};
using FKeyPtr = std::unique_ptr<EVP_PKEY, FKeyDeleter>;
using FCertPtr = std::unique_ptr<X509, FCertDeleter>;
using FBioPtr = std::unique_ptr<BIO, FBioDeleter>;

bool AddExtension(X509* Cert, X509* Issuer, int Nid, const char* Value) {
  X509V3_CTX Context;
  // The context tells OpenSSL which certificates "hash" and "keyid" in Value refer to: the
  // subject's key and the issuer's identifier.
  X509V3_set_ctx(&Context, Issuer, Cert, nullptr, nullptr, 0);
  X509_EXTENSION* Extension = X509V3_EXT_conf_nid(nullptr, &Context, Nid, Value);
  if (!Extension) return false;
  // X509_add_ext stores a copy, so the extension is freed below whether or not this worked.
  const bool bAdded = X509_add_ext(Cert, Extension, -1) == 1;
  X509_EXTENSION_free(Extension);
  return bAdded;
}

// Issuer null makes the certificate self-signed.
FCertPtr MakeCertificate(EVP_PKEY* Key, const char* CommonName, long Serial, X509* Issuer, EVP_PKEY* IssuerKey,
                         bool bAuthority) {
  FCertPtr Cert(X509_new());
  if (!Cert) return nullptr;
  X509* C = Cert.get();
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  bool bOk = X509_set_version(C, 2) == 1;
  bOk = bOk && ASN1_INTEGER_set(X509_get_serialNumber(C), Serial) == 1;
  // Valid from an hour ago, which tolerates a slightly slow clock, until 30 * 86400 = 2592000
  // seconds from now.
  bOk = bOk && X509_gmtime_adj(X509_getm_notBefore(C), -3600) && X509_gmtime_adj(X509_getm_notAfter(C), 30L * 86400);
  bOk = bOk && X509_set_pubkey(C, Key) == 1;
  X509_NAME* Name = X509_get_subject_name(C);
  bOk = bOk && X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(CommonName),
                                          -1, -1, 0) == 1;
  // When self-signed, C is its own issuer, so its subject name has to be filled in before it is
  // copied as the issuer name.
  X509* SignedBy = Issuer ? Issuer : C;
  bOk = bOk && X509_set_issuer_name(C, X509_get_subject_name(SignedBy)) == 1;
  // Hashes the public key, so the key must be set already. The authority needs this identifier
  // too: "keyid:always" on the server certificate fails without it.
  bOk = bOk && AddExtension(C, SignedBy, NID_subject_key_identifier, "hash");
  if (bAuthority) {
    bOk = bOk && AddExtension(C, SignedBy, NID_basic_constraints, "critical,CA:TRUE");
    bOk = bOk && AddExtension(C, SignedBy, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    bOk = bOk && AddExtension(C, SignedBy, NID_authority_key_identifier, "keyid:always");
    bOk = bOk && AddExtension(C, SignedBy, NID_basic_constraints, "CA:FALSE");
    bOk = bOk && AddExtension(C, SignedBy, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    bOk = bOk && AddExtension(C, SignedBy, NID_ext_key_usage, "serverAuth");
    // Clients match the host in the URL against this list, so both the address and the name are
    // given.
    bOk = bOk && AddExtension(C, SignedBy, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // The signature covers all the fields above, so signing comes last. X509_sign returns the
  // signature's length, hence the test for > 0.
  bOk = bOk && X509_sign(C, IssuerKey ? IssuerKey : Key, EVP_sha256()) > 0;
  return bOk ? std::move(Cert) : nullptr;
}

bool WriteCert(const std::filesystem::path& Path, X509* Cert) {
  FBioPtr Bio(BIO_new_file(Path.c_str(), "w"));
  return Bio && PEM_write_bio_X509(Bio.get(), Cert) == 1;
}

bool WriteKey(const std::filesystem::path& Path, EVP_PKEY* Key) {
  FBioPtr Bio(BIO_new_file(Path.c_str(), "w"));
  return Bio && PEM_write_bio_PrivateKey(Bio.get(), Key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

}  // namespace

bool WriteTestCertificates(const std::filesystem::path& Folder, FTestCertificates& Out) {
  std::error_code Error;
  std::filesystem::create_directories(Folder, Error);
  FKeyPtr CaKey(EVP_EC_gen("P-256"));
  FKeyPtr ServerKey(EVP_EC_gen("P-256"));
  if (!CaKey || !ServerKey) return false;
  FCertPtr Ca = MakeCertificate(CaKey.get(), "KELVO Test CA", 1, nullptr, nullptr, true);
  if (!Ca) return false;
  FCertPtr Server = MakeCertificate(ServerKey.get(), "127.0.0.1", 2, Ca.get(), CaKey.get(), false);
  if (!Server) return false;
  const std::filesystem::path CaPath = Folder / "ca.pem";
  const std::filesystem::path CertPath = Folder / "server.pem";
  const std::filesystem::path KeyPath = Folder / "server.key";
  if (!WriteCert(CaPath, Ca.get()) || !WriteCert(CertPath, Server.get()) || !WriteKey(KeyPath, ServerKey.get()))
    return false;
  Out = {CaPath.string(), CertPath.string(), KeyPath.string()};
  return true;
}

}  // namespace kelvo::test
