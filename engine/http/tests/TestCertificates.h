#pragma once
// Test TLS material: a fresh certificate authority and a server certificate
// for 127.0.0.1 and localhost that it signs, written as PEM files into a
// folder. Tests only: the keys are unprotected.

#include <filesystem>

#include "engine/core/String.h"

namespace kelvo::test {

struct FTestCertificates {
  FString CaFile;      // the authority's certificate
  FString ServerCert;  // the server's certificate
  FString ServerKey;   // the server's private key
};

// False when OpenSSL refused a step or a file could not be written.
bool WriteTestCertificates(const std::filesystem::path& Folder, FTestCertificates& Out);

}  // namespace kelvo::test
