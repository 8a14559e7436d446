// The log-in screen's widgets: e-mail, password, remember me, sign in, and
// the line that says how the sign-in went.

#include "cloud/account/KelvoLogIn.h"
#include "content/ui/ContentScreens.h"
#include "content/ui/TextWrap.h"
#include "engine/core/Log.h"
#include "engine/framework/GameInstance.h"
#include "engine/widgets/CommonWidgets.h"
#include "engine/widgets/Panels.h"
#include "session/KelvoSubsystem.h"
#include "session/errors/ErrorManager.h"

namespace {

UKelvoSubsystem* HubOf(const UUserWidget& Widget) {
  const UGameInstance* GameInstance = Widget.GetGameInstance();
  return GameInstance ? GameInstance->GetSubsystem<UKelvoSubsystem>() : nullptr;
}

UTextBlock* Label(UPanelWidget& Box, UTextBlock* Text, const char* Shown) {
  Text->SetText(FText::FromString(Shown));
  Box.AddChild(Text);
  return Text;
}

// The boxes' width in the window's fixed-width font: a message wraps inside it.
constexpr size_t MessageColumns = 36;

// Breaks the text at 36 columns first, so a long failure reason grows downward instead of widening
// the auto-sized panel. A missing message widget is ignored.
void SetMessage(UTextBlock* MessageText, const FString& Text) {
  if (MessageText) MessageText->SetText(FText::FromString(kelvo::content::WrapWords(Text, MessageColumns)));
}

}  // namespace

// The names given here are the ones BindWidgets looks up, so a rename has to be made in both
// places. The vertical box shows its children in the order they are added.
void UWBP_LogIn::BuildWidgetTree() {
  auto* Canvas = ConstructWidget<UCanvasPanel>("LogInCanvas");
  SetRootWidget(Canvas);
  auto* Panel = ConstructWidget<UVerticalBox>("LogInPanel");
  if (auto* Slot = Cast<UCanvasPanelSlot>(Canvas->AddChild(Panel))) {
    // In the middle of the window.
    Slot->SetAnchors(FAnchors(0.5, 0.5));
    Slot->SetAlignment(FVector2D(0.5, 0.5));
    Slot->SetAutoSize(true);
  }
  Label(*Panel, ConstructWidget<UTextBlock>("TitleText"), "KELVO");
  Label(*Panel, ConstructWidget<UTextBlock>("UserNameLabel"), "E-mail");
  Panel->AddChild(ConstructWidget<UEditableText>("UserNameBox"));
  Label(*Panel, ConstructWidget<UTextBlock>("PasswordLabel"), "Password");
  Panel->AddChild(ConstructWidget<UEditableText>("PasswordBox"));
  Panel->AddChild(ConstructWidget<UCheckBox>("RememberBox"));
  auto* SignIn = ConstructWidget<UButton>("SignInButton");
  Panel->AddChild(SignIn);
  SignIn->SetContent(Label(*Panel, ConstructWidget<UTextBlock>("SignInText"), "Sign In"));
  Panel->AddChild(ConstructWidget<UTextBlock>("MessageText"));
}

void UWBP_LogIn::BindWidgets() {
  Super::BindWidgets();
  BindWidget(UserNameBox, "UserNameBox");
  BindWidget(PasswordBox, "PasswordBox");
  BindWidget(RememberBox, "RememberBox");
  BindWidget(SignInButton, "SignInButton");
  BindWidget(MessageText, "MessageText");
}

void UWBP_LogIn::NativeOnInitialized() {
  Super::NativeOnInitialized();
  if (UserNameBox) UserNameBox->SetHintText(FText::FromString("name@example.com"));
  if (PasswordBox) PasswordBox->SetIsPassword(true);
  if (RememberBox) RememberBox->SetToolTipText(FText::FromString("Remember me"));
  if (SignInButton) RebindDynamic(SignInButton->OnClicked, this, "OnSignInClicked");
  if (PasswordBox) RebindDynamic(PasswordBox->OnTextCommitted, this, "OnPasswordCommitted");
}

// A text box also commits when it loses the focus, so just the Enter key counts as a request to
// sign in; leaving the box for another must not start one.
void UWBP_LogIn::OnPasswordCommitted(const FText& Text, ETextCommit How) {
  (void)Text;
  if (How == ETextCommit::OnEnter) OnSignInClicked();
}

void UWBP_LogIn::NativeConstruct() {
  Super::NativeConstruct();
  // The remembered user is offered; the password never is.
  if (const UKelvoSubsystem* Hub = HubOf(*this)) {
    // A name already in the box is kept, since the screen can be constructed again after the user
    // has typed.
    if (UserNameBox && UserNameBox->GetText().ToString().empty())
      UserNameBox->SetText(FText::FromString(Hub->GetSignIn().GetUserName()));
    if (RememberBox) RememberBox->SetIsChecked(Hub->GetSignIn().RemembersUser());
  }
  // The keys go to the first box still empty.
  UEditableText* First = UserNameBox && UserNameBox->GetText().ToString().empty() ? UserNameBox : PasswordBox;
  // The name was filled in above, so a remembered user lands on the password box and a new one on
  // the name box.
  if (First) First->SetKeyboardFocus();
}

void UWBP_LogIn::OnSignInClicked() {
  UKelvoSubsystem* Hub = HubOf(*this);
  // bSigningIn drops a second click or Enter while an attempt is running; ShowSignInFailure clears
  // it so the user can try again.
  if (!Hub || bSigningIn || !UserNameBox || !PasswordBox) return;
  // Blanks around the name are dropped, so a name of blanks alone counts as empty. The password is
  // taken exactly as typed, because blanks may belong to it.
  const FString User(kelvo::str::TrimStartAndEnd(UserNameBox->GetText().ToString()));
  const FString& Password = PasswordBox->GetText().ToString();
  if (User.empty() || Password.empty()) {
    SetMessage(MessageText, "Enter your e-mail and your password.");
    return;
  }
  Hub->EnterCredentials(User, Password);
  Hub->SetRememberUser(RememberBox && RememberBox->IsChecked());
  UKelvoLogIn* Action = UKelvoLogIn::KelvoLogIn(Hub);
  // Leaving before the flag is set keeps the button usable when no action could be made.
  if (!Action) return;
  bSigningIn = true;
  // Bound before Activate, so that a failure reported during that call still reaches this screen.
  Action->OnFailure.AddDynamic(this, "OnLogInFailed");
  SetMessage(MessageText, "Signing in...");
  KELVO_LOG(LogKelvoContent, Log, "Signing in with the typed user");
  Action->Activate();
}

// Takes the reason from the most recent login error, then from the last failure of the API
// actions, and falls back to a bare sentence when both are empty. The error manager may be absent,
// which counts as no reason.
void UWBP_LogIn::ShowSignInFailure(UKelvoSubsystem& Hub) {
  bSigningIn = false;
  FString Reason =
      Hub.GetErrorManager() ? Hub.GetErrorManager()->GetRecentError(EErrorType::Login).ErrorMessage : FString();
  if (Reason.empty()) Reason = UKelvoApiBlueprintAsyncActionBase::GetLastFailureReason();
  SetMessage(MessageText, Reason.empty() ? FString("Sign-in failed.") : "Sign-in failed: " + Reason);
}
