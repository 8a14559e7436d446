#pragma once
// FInstallationSettings: what one installation of the application is set up
// with, as opposed to what users choose. Each setting comes from its
// environment variable when that is set and not empty, else from the optional
// JSON file named by KELVO_INSTALLATION_SETTINGS ({"PassPhrase": "...",
// "AllPacksCompany": "..."}; only string members count), else from the value
// the application ships with.

#include "engine/core/Map.h"
#include "engine/core/String.h"

class FInstallationSettings {
 public:
  static constexpr const char* SettingsFileVariable = "KELVO_INSTALLATION_SETTINGS";
  static constexpr const char* PassPhraseVariable = "KELVO_PASS_PHRASE";
  static constexpr const char* AllPacksCompanyVariable = "KELVO_ALL_PACKS_COMPANY";
  static constexpr const char* ShippedAllPacksCompany = "Fenwrist";
  static constexpr const char* AccountApiBaseUrlVariable = "KELVO_ACCOUNT_API_BASE_URL";
  static constexpr const char* HttpCaFileVariable = "KELVO_HTTP_CA_FILE";

  // Reads the environment and the settings file as they are now. A missing,
  // unreadable or malformed file counts as empty.
  static FInstallationSettings Load();

  // Protects the remembered password; none is shipped. Never logged.
  TOptional<FString> PassPhrase;
  // A user of this company sees every content pack.
  FString AllPacksCompany = ShippedAllPacksCompany;
  // Base URL of the account web API, ending with "/"; none is shipped.
  FString AccountApiBaseUrl;
  // PEM file of the authorities HTTPS peers are checked against; empty trusts the system's.
  FString HttpCaFile;

  // Account requests: the longest one request may take, in seconds, however
  // slowly its reply trickles in ("AccountRequestTimeout": a positive number,
  // as text or a number).
  static constexpr const char* AccountRequestTimeoutVariable = "KELVO_ACCOUNT_REQUEST_TIMEOUT";
  static constexpr double DefaultAccountRequestTimeoutSeconds = 120;
  double AccountRequestTimeoutSeconds = DefaultAccountRequestTimeoutSeconds;
};
