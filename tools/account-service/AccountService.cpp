/*
 * Answers the account routes from a list of users held in memory. Each account request is first
 * recorded with its secrets replaced, then offered to the failure rules, and reaches its handler
 * when no rule has answered it. Login hands out the token stored with the user, and later requests
 * are matched to the user by that token, so there is no session state. One mutex guards the users,
 * and the lookups return pointers into that list. The control routes work on the request log and
 * the rules instead.
 */
#include "tools/account-service/AccountService.h"

#include <algorithm>
#include <cctype>

namespace kelvo::account_service {
namespace {

using nlohmann::json;
using service_kit::Refuse;

void Reply(httplib::Response& Res, int Status, const json& Body) { service_kit::ReplyJson(Res, Status, Body); }

// An object body, or null when the body is empty or not a JSON object.
json ParseBody(const httplib::Request& Req) {
  // With exceptions switched off, text that does not parse yields a discarded value. That is not
  // an object either, so it ends up as null like an array or a number.
  json Body = json::parse(Req.body, nullptr, false);
  return Body.is_object() ? Body : json();
}

// A missing key and a value of another type both give an empty string; callers that must tell them
// apart check the field themselves.
std::string StringField(const json& Object, const char* Key) {
  const auto Found = Object.find(Key);
  return Found != Object.end() && Found->is_string() ? Found->get<std::string>() : std::string();
}

// Header names are compared without regard to case, so the names in the list must be in lower
// case. The cast is needed because tolower is undefined for negative char values.
bool IsSecretHeader(const std::string& Name) {
  for (const char* Secret : {"authorization", "hardwaretoken", "cookie"}) {
    if (Name.size() != std::char_traits<char>::length(Secret)) continue;
    bool bSame = true;
    for (std::size_t Index = 0; Index < Name.size(); ++Index)
      bSame = bSame && std::tolower(static_cast<unsigned char>(Name[Index])) == Secret[Index];
    if (bSame) return true;
  }
  return false;
}

}  // namespace

bool FAccountService::LoadUsers(const std::string& Text, std::string& Why) {
  const json Root = json::parse(Text, nullptr, false);
  // The key is checked before it is read, since operator[] on a const object requires that it
  // exists.
  if (!Root.is_object() || !Root.contains("users") || !Root["users"].is_array()) {
    Why = "the users file must be an object with an array \"users\"";
    return false;
  }
  // Users are gathered in a local list and swapped in under the lock at the end. A bad entry
  // therefore leaves the current users as they were, and the lock is not held while parsing.
  std::vector<FUser> Loaded;
  for (const json& Entry : Root["users"]) {
    if (!Entry.is_object()) continue;
    FUser User;
    User.Email = StringField(Entry, "email");
    User.Password = StringField(Entry, "password");
    User.Token = StringField(Entry, "token");
    User.Uid = StringField(Entry, "uid");
    User.bRenderNode = Entry.value("RenderNode", false);
    // Without a profile object the user keeps the default empty one, so a profile request still
    // gets an object.
    if (Entry.contains("profile") && Entry["profile"].is_object()) User.Profile = Entry["profile"];
    if (User.Email.empty() || User.Token.empty()) {
      Why = "every user needs an \"email\" and a \"token\"";
      return false;
    }
    Loaded.push_back(std::move(User));
  }
  const std::lock_guard Lock(Mutex);
  Users = std::move(Loaded);
  return true;
}

// The caller must hold Mutex for as long as it uses the result, because LoadUsers replaces the
// list that the pointer leads into. The scheme must be spelled exactly "Bearer ".
FAccountService::FUser* FAccountService::FindByBearer(const httplib::Request& Req) {
  const std::string Header = Req.get_header_value("Authorization");
  constexpr std::string_view Prefix = "Bearer ";
  if (!Header.starts_with(Prefix)) return nullptr;
  const std::string Token = Header.substr(Prefix.size());
  for (FUser& User : Users)
    if (!Token.empty() && User.Token == Token) return &User;
  return nullptr;
}

// The comparison is exact, and if an address occurs twice, the first user in file order is found.
FAccountService::FUser* FAccountService::FindByEmail(const std::string& Email) {
  for (FUser& User : Users)
    if (User.Email == Email) return &User;
  return nullptr;
}

FAccountService::FUser* FAccountService::FindByUid(const std::string& Uid) {
  for (FUser& User : Users)
    if (User.Uid == Uid) return &User;
  return nullptr;
}

// Called with Mutex held, since naming the owner of a token needs the user list. A secret of 12
// characters without the bearer scheme, for example, is logged as "<12 characters>".
void FAccountService::Record(const httplib::Request& Req) {
  json Headers = json::object();
  for (const auto& [Name, Value] : Req.headers) {
    if (!IsSecretHeader(Name)) {
      Headers[Name] = Value;
      continue;
    }
    // Secrets are recorded by what they match, never by value.
    std::string Shown = '<' + std::to_string(Value.size()) + " characters>";
    if (Value == "Bearer" || Value == "Bearer ") {
      Shown = "Bearer <empty>";  // the server trims the value's trailing space
    } else if (Value.starts_with("Bearer ")) {
      const FUser* User = FindByBearer(Req);
      Shown = User ? "Bearer <token of " + User->Email + ">" : "Bearer <unknown>";
    }
    Headers[Name] = Shown;
  }
  json Body = json::parse(Req.body, nullptr, false);
  // Body is a separate copy, so the password is replaced in the log while Login still reads the
  // real one from the request.
  if (Body.is_object() && Body.contains("password")) Body["password"] = "<redacted>";
  json Entry{{"method", Req.method}, {"path", Req.path}, {"headers", Headers}};
  Entry["body"] = Body.is_discarded() ? json(Req.body.empty() ? "" : "<not JSON>") : Body;
  // An empty body and the JSON text "" are both logged as an empty string; this flag keeps them
  // apart.
  Entry["rawBodyEmpty"] = Req.body.empty();
  Requests.Add(std::move(Entry));
}

void FAccountService::Register(httplib::Server& Server) {
  auto Route = [this, &Server](const char* Path,
                               void (FAccountService::*Handler)(const httplib::Request&, httplib::Response&)) {
    // The handler keeps this pointer, so the service must outlive the server. Path is kept as a
    // bare pointer too, which works because the routes are string literals.
    Server.Post(Path, [this, Path, Handler](const httplib::Request& Req, httplib::Response& Res) {
      {
        // The inner block frees the mutex before the rules run. It is not recursive, so the second
        // lock below would be undefined behaviour if this one were still held.
        const std::lock_guard Lock(Mutex);
        Record(Req);
      }
      // Rules know a route without its leading slash, such as "auth/login". True means the rule
      // has dealt with the response, so the handler must not run.
      if (Rules.Apply(std::string(Path).substr(1), Res)) return;
      const std::lock_guard Lock(Mutex);
      (this->*Handler)(Req, Res);
    });
  };
  Route("/auth/login", &FAccountService::Login);
  Route("/auth/me", &FAccountService::Me);
  Route("/auth/profile", &FAccountService::SaveProfile);
  Route("/password/reset", &FAccountService::ResetPassword);

  Server.Get("/_control/requests",
             [this](const httplib::Request&, httplib::Response& Res) { Reply(Res, 200, Requests.All()); });
  Server.Post("/_control/script", [this](const httplib::Request& Req, httplib::Response& Res) {
    service_kit::FFailureRule Rule;
    std::string Why;
    if (!service_kit::ParseRule(json::parse(Req.body, nullptr, false), Rule, Why)) return Refuse(Res, 400, Why);
    Rules.Add(std::move(Rule));
    Reply(Res, 200, json{{"status", "ok"}});
  });
  // Users are not reloaded here: a profile changed through "/auth/profile" stays changed after a
  // reset.
  Server.Post("/_control/reset", [this](const httplib::Request&, httplib::Response& Res) {
    Rules.Clear();
    Requests.Clear();
    Reply(Res, 200, json{{"status", "ok"}});
  });
}

void FAccountService::Login(const httplib::Request& Req, httplib::Response& Res) {
  const json Body = ParseBody(Req);
  if (Body.is_null()) return Refuse(Res, 400, "The request is not a JSON object");
  const FUser* User = FindByEmail(StringField(Body, "email"));
  // An unknown address and a wrong password get the same answer, so the reply does not tell which
  // of them was wrong. A missing address counts as empty, which matches nobody because LoadUsers
  // refuses users without one.
  if (!User || User->Password != StringField(Body, "password"))
    return Refuse(Res, 401, "The e-mail address or the password is not correct");
  Reply(Res, 200, json{{"status", "ok"}, {"token", User->Token}, {"RenderNode", User->bRenderNode}});
}

void FAccountService::Me(const httplib::Request& Req, httplib::Response& Res) {
  const FUser* User = FindByBearer(Req);
  if (!User) return Refuse(Res, 401, "Please sign in again");
  // The body is optional here; without an object holding a "uid" the caller gets their own
  // profile.
  const json Body = ParseBody(Req);
  // A render node may read the profile of the user a job belongs to.
  if (!Body.is_null() && Body.contains("uid")) {
    if (!User->bRenderNode) return Refuse(Res, 403, "Only render nodes may ask for another user's profile");
    const FUser* Owner = FindByUid(StringField(Body, "uid"));
    if (!Owner) return Refuse(Res, 404, "No such user");
    return Reply(Res, 200, Owner->Profile);
  }
  Reply(Res, 200, User->Profile);
}

void FAccountService::SaveProfile(const httplib::Request& Req, httplib::Response& Res) {
  FUser* User = FindByBearer(Req);
  if (!User) return Refuse(Res, 401, "Please sign in again");
  const json Body = ParseBody(Req);
  if (Body.is_null() || !Body.contains("usrSettings") || !Body["usrSettings"].is_object())
    return Refuse(Res, 400, "The profile needs an object \"usrSettings\"");
  // The settings are replaced as a whole, not merged: {"a":1} followed by {"b":2} leaves just "b".
  // Other parts of the profile stay, and the change lives in memory without reaching the users
  // file.
  User->Profile["usrSettings"] = Body["usrSettings"];
  Reply(Res, 200, json{{"status", "ok"}});
}

void FAccountService::ResetPassword(const httplib::Request& Req, httplib::Response& Res) {
  const json Body = ParseBody(Req);
  if (Body.is_null() || !Body.contains("email") || !Body["email"].is_string())
    return Refuse(Res, 400, "The request needs a string \"email\"");
  // An empty address gets its own message, apart from the one for a missing or non-string field.
  if (StringField(Body, "email").empty()) return Refuse(Res, 400, "Please enter your e-mail address");
  // Whether the address has an account is not told.
  Reply(Res, 200, json{{"status", "ok"}});
}

}  // namespace kelvo::account_service
