#pragma once
// The privacy-consent gate. With consent stored (the persistent integer "acceptedprivacy"
// is 1) it passes straight on to scene levelId in landscape-left. Otherwise it holds the
// player in the consent window, upright in portrait and not in stereo so the text can be
// read on the phone, until Apply stores the consent and moves on. Anything else stored
// under the key (nothing, 0, another number, a text, a broken settings file) counts as
// not accepted.
//
// Stereo: the gate switches it off while the window shows and Apply puts back what was in
// effect when the gate started (on a headset build that is on).

#include <string>

#include "platform/engine/behaviour.h"
#include "platform/render/ui.h"

namespace cr {

class PrivacyPolicyController : public Behaviour {
  CR_TYPE_NAME(PrivacyPolicyController)
 public:
  Ref<Node> privacyWindow;
  int levelId = 1;
  Ref<UIToggle> toggleAccept;
  Ref<UIButton> acceptBtn;
  std::string privacyPolicyURL = "https://castle-reach.example/privacy";
  std::string privacyPrefString = "acceptedprivacy";

  void Start() override;

  // The consent window's controls.
  void Apply();
  void WithdrawConsent();
  // Flips the toggle whatever the argument says, and makes the accept button clickable
  // exactly when the toggle is now on.
  void SwitchToogleAccept(bool accepted);
  void FlipAgreement() { SwitchToogleAccept(true); }  // for controls without an argument
  void ShowPrivacyPolicy();

  bool accepted() const;

 private:
  bool stereoBefore_ = false;
};

}  // namespace cr
