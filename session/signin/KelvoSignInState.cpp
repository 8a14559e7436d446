/*
 * Starts and ends a session around its token; End leaves both sign-in times standing, so they go
 * on describing the last sign-in.
 */
#include "session/signin/KelvoSignInState.h"

#include "engine/core/PlatformTime.h"
#include "engine/core/String.h"

bool FKelvoSignInState::Begin(FString Token) {
  if (Token.empty() || kelvo::str::EqualsIgnoreCase(Token, UserID)) return false;
  UserID = std::move(Token);
  SignInTime = FDateTime::Now();
  SignInMonotonicSeconds = FPlatformTime::Seconds();
  return true;
}

void FKelvoSignInState::End() {
  UserID.clear();
  Password.clear();
  UserUID.clear();
  UserCompany.clear();
  bFullySignedIn = false;
}
