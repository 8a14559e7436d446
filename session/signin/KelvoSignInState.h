#pragma once
// FKelvoSignInState: who is signed in and with what. The credentials the
// user typed (or the local user file remembered), the account's session
// token, uid and company, and how far the sign-in has got. The hub owns one;
// the password is held in clear in memory only and is never written to a log
// or file from here (the local user file keeps only its protected form).

#include <utility>

#include "engine/core/DateTime.h"
#include "engine/core/Map.h"
#include "engine/core/String.h"

class UKelvoSubsystem;

class FKelvoSignInState {
 public:
  // The log-in name and password to sign in with next.
  const FString& GetUserName() const { return UserName; }
  const FString& GetPassword() const { return Password; }
  bool HasCredentials() const { return !UserName.empty() && !Password.empty(); }
  void EnterCredentials(FString InUserName, FString InPassword) {
    UserName = std::move(InUserName);
    Password = std::move(InPassword);
  }
  // Whether the local user file keeps the user name and protected password.
  bool RemembersUser() const { return bRememberUser; }
  void SetRememberUser(bool bRemember) { bRememberUser = bRemember; }

  // The account service's session token; empty while signed out.
  const FString& GetUserID() const { return UserID; }
  bool IsSignedIn() const { return !UserID.empty(); }
  const FString& GetUserUID() const { return UserUID; }
  const FString& GetUserCompany() const { return UserCompany; }
  void SetUserUID(FString InUid) { UserUID = std::move(InUid); }
  void SetUserCompany(FString InCompany) { UserCompany = std::move(InCompany); }

  // The "uid" a settings file gave, for a render node's profile request.
  const TOptional<FString>& GetSettingsFileUID() const { return SettingsFileUID; }
  void SetSettingsFileUID(FString InUid) { SettingsFileUID = std::move(InUid); }

  // The main screen was reached after sign-in: the profile may be saved.
  bool IsFullySignedIn() const { return bFullySignedIn; }
  void MarkFullySignedIn() { bFullySignedIn = true; }

  // Local time and monotonic seconds of the last sign-in; 0 seconds before one.
  const FDateTime& GetSignInTime() const { return SignInTime; }
  double GetSignInMonotonicSeconds() const { return SignInMonotonicSeconds; }

  // A new session token. False, changing nothing, for an empty token or the
  // current one (ignoring case): the account service had nothing new.
  bool Begin(FString Token);
  // Sign-out: the token, password, uid and company go; the user name, the
  // remember flag and the settings file's uid stay for the next sign-in.
  void End();

 private:
  friend class UKelvoSubsystem;
  friend struct FKelvoSubsystemTestAccess;
  FString UserID;
  FString UserUID;
  FString UserCompany;
  FString UserName;
  FString Password;
  bool bRememberUser = false;
  TOptional<FString> SettingsFileUID;
  bool bFullySignedIn = false;
  FDateTime SignInTime;
  double SignInMonotonicSeconds = 0;
};
