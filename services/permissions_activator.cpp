#include "services/permissions_activator.h"

#include "platform/android/android.h"

namespace cr {

void PermissionsActivator::Start() { StartRoutine(RequestPermissions()); }

Routine PermissionsActivator::RequestPermissions() {
  using android::Permission::HasUserAuthorizedPermission;
  using android::Permission::RequestUserPermission;
  // A request does not wait for the user's answer: the next step comes a frame later.
  if (!HasUserAuthorizedPermission(android::kWriteExternalStorage)) {
    RequestUserPermission(android::kWriteExternalStorage);
    co_await EndOfFrame();
  }
  if (!HasUserAuthorizedPermission(android::kReadExternalStorage)) {
    RequestUserPermission(android::kReadExternalStorage);
    co_await EndOfFrame();
  }
  if (!HasUserAuthorizedPermission(android::kAccessCoarseLocation)) {
    RequestUserPermission(android::kAccessCoarseLocation);
  }
  co_await EndOfFrame();
  if (Node* node = finishObject.Get()) node->SetActive(true);
}

}  // namespace cr
