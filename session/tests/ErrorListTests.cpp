/*
 * Checks an error list that gives its entries ids of its own and finds or clears them by id, by
 * type or by recency. The fixture holds a new list for each test, and the table test makes a
 * further one per case. A lookup without a match returns a default-constructed error, so tests
 * compare with FKelvoError{} instead of testing for null. The last test fetches the list through
 * the hub and checks that repeated requests share one object.
 */
#include <gtest/gtest.h>

#include <set>

#include "session/errors/ErrorManager.h"
#include "session/tests/KelvoTestEngine.h"

namespace {

bool IsErrorId(const FString& Id) {
  // An id is exactly 15 capital letters from A to Z, so digits and lower case fail too.
  if (Id.size() != 15) return false;
  for (const char C : Id)
    if (C < 'A' || C > 'Z') return false;
  return true;
}

class ErrorListTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Marking the list lets the collection right after it free the object, so it does not live on
    // into the next test.
    Errors->MarkAsGarbage();
    CollectGarbage();
  }
  UErrorManager* Errors = NewObject<UErrorManager>();
};

TEST_F(ErrorListTest, AddGivesEveryEntryANewUniqueId) {
  const FKelvoError Added = Errors->AddError({EErrorType::Login, "Wrong password", "MYOWNID"});
  EXPECT_TRUE(IsErrorId(Added.ErrorID)) << Added.ErrorID;
  // An id supplied by the caller is replaced, while type and message are kept. The returned entry
  // carries the new id.
  EXPECT_NE(Added.ErrorID, "MYOWNID");
  EXPECT_EQ(Added.Error, EErrorType::Login);
  EXPECT_EQ(Added.ErrorMessage, "Wrong password");
  EXPECT_EQ(Errors->GetErrorList(), std::vector<FKelvoError>{Added});

  // Lookups ignore the case of an id, so uniqueness is checked on the upper-case form. The second
  // member of insert's result is false for a duplicate.
  std::set<FString> Ids{kelvo::str::ToUpper(Added.ErrorID)};
  for (int Index = 0; Index < 300; ++Index) {
    const FKelvoError Next = Errors->AddNewError(EErrorType::PasswordReset, "again");
    EXPECT_TRUE(IsErrorId(Next.ErrorID));
    EXPECT_TRUE(Ids.insert(kelvo::str::ToUpper(Next.ErrorID)).second) << Next.ErrorID;
  }
}

TEST_F(ErrorListTest, LookupsFindTheRightEntryOrAnEmptyError) {
  const FKelvoError First = Errors->AddNewError(EErrorType::Login, "first login");
  const FKelvoError Reset = Errors->AddNewError(EErrorType::PasswordReset, "reset");
  const FKelvoError Second = Errors->AddNewError(EErrorType::Login, "second login");

  EXPECT_EQ(Errors->GetMostRecentError(), Second);
  // Login entries stand first and third, and the search by type returns the newer one.
  EXPECT_EQ(Errors->GetRecentError(EErrorType::Login), Second);
  EXPECT_EQ(Errors->GetRecentError(EErrorType::PasswordReset), Reset);
  EXPECT_EQ(Errors->GetRecentError(EErrorType::NULLERROR), FKelvoError{});
  EXPECT_EQ(Errors->GetError(kelvo::str::ToLower(First.ErrorID)), First);
  // This id has the right form, 15 capitals, so the lookup fails because no entry has it and not
  // because of its shape.
  EXPECT_EQ(Errors->GetError("NOSUCHIDANYWHER"), FKelvoError{});
}

TEST_F(ErrorListTest, ClearingRemovesWhatItNamesAndKeepsTheOrder) {
  struct FCase {
    const char* What;
    std::function<void(UErrorManager&, const std::vector<FKelvoError>&)> Clear;
    std::vector<int> Left;  // indices into the four entries added
  };
  // The entries at indices 0 to 3 are Login, Login, PasswordReset and Login. ClearRecentError
  // removes every entry of its type, not just the newest, so clearing Login leaves index 2 alone.
  const FCase Cases[] = {
      {"every Login entry", [](UErrorManager& E, const auto&) { E.ClearRecentError(EErrorType::Login); }, {2}},
      {"an id given in lower case",
       [](UErrorManager& E, const auto& Added) { E.ClearError(kelvo::str::ToLower(Added[1].ErrorID)); },
       {0, 2, 3}},
      {"an unknown id", [](UErrorManager& E, const auto&) { E.ClearError("ABCDEFGHIJKLMNO"); }, {0, 1, 2, 3}},
      {"the most recent", [](UErrorManager& E, const auto&) { E.ClearMostRecentError(); }, {0, 1, 2}},
      {"a type with no entry",
       [](UErrorManager& E, const auto&) { E.ClearRecentError(EErrorType::NULLERROR); },
       {0, 1, 2, 3}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    UErrorManager* List = NewObject<UErrorManager>();
    const std::vector<FKelvoError> Added = {
        List->AddNewError(EErrorType::Login, "a"), List->AddNewError(EErrorType::Login, "b"),
        List->AddNewError(EErrorType::PasswordReset, "c"), List->AddNewError(EErrorType::Login, "d")};
    Case.Clear(*List, Added);
    std::vector<FKelvoError> Expected;
    // Picking the survivors out of Added in index order makes the comparison cover their order and
    // ids as well.
    for (const int Index : Case.Left) Expected.push_back(Added[Index]);
    EXPECT_EQ(List->GetErrorList(), Expected);
    List->MarkAsGarbage();
  }
}

TEST_F(ErrorListTest, AnEmptyListStaysEmpty) {
  EXPECT_EQ(Errors->GetMostRecentError(), FKelvoError{});
  // Clearing the most recent entry of an empty list is allowed and changes nothing.
  Errors->ClearMostRecentError();
  EXPECT_TRUE(Errors->GetErrorList().empty());
}

TEST_F(ErrorListTest, TheContentReachesTheOperationsByName) {
  const auto Added = Errors->CallFunctionByName<FKelvoError(EErrorType, FString)>(
      "AddNewError", EErrorType::PasswordReset, FString("from the content"));
  // A call by name returns an optional, so it is checked before it is dereferenced.
  ASSERT_TRUE(Added.has_value());
  const auto List = Errors->CallFunctionByName<std::vector<FKelvoError>()>("GetErrorList");
  ASSERT_TRUE(List.has_value());
  EXPECT_EQ(*List, std::vector<FKelvoError>{*Added});
}

TEST(HubErrorListTest, TheHubMakesOneListInTheTransientPackage) {
  kelvo::test::FKelvoTestEngine Engine;
  ASSERT_TRUE(Engine.Started()) << Engine.GetStartError();
  UKelvoSubsystem* Hub = Engine.Hub();
  UErrorManager* First = Hub->GetErrorManager();
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->GetOuter(), GetTransientPackage());
  EXPECT_EQ(Hub->GetErrorManager(), First);
  const auto ByName = Hub->CallFunctionByName<UErrorManager*()>("GetErrorManager");
  ASSERT_TRUE(ByName.has_value());
  EXPECT_EQ(*ByName, First);
}

}  // namespace
