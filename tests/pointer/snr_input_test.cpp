// The controller's button table: held, pressed and released edges, each reported once.
#include "pointer/snr_input.h"

#include <gtest/gtest.h>

#include "pointer/pointer_passing.h"

namespace cr {
namespace {

using Button = SnrInput::Button;

// Each test starts from reset statics and a fresh Init, and TearDown clears them again, because
// both classes keep their state between tests.
class SnrInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PointerPassing::ResetForTests();
    SnrInput::ResetForTests();
    SnrInput::Init();
  }
  void TearDown() override {
    SnrInput::ResetForTests();
    PointerPassing::ResetForTests();
  }
  // Raises the same event that Init subscribes to, so a test drives the table without a
  // controller.
  static void Event(int32_t button, int32_t eventID) {
    PointerPassing::OnPressed.Invoke(button, eventID);
  }
};

TEST_F(SnrInputTest, APressIsHeldAndReportedOnceThenTheReleaseOnce) {
  Event(4, SnrInput::kPressed);
  EXPECT_TRUE(SnrInput::Get(Button::A));
  // Asking consumes the edge: the first GetDown answers true, the next false, while Get would stay
  // true until the release.
  EXPECT_TRUE(SnrInput::GetDown(Button::A));
  EXPECT_FALSE(SnrInput::GetDown(Button::A));
  EXPECT_FALSE(SnrInput::GetUp(Button::A));
  EXPECT_FALSE(SnrInput::Get(Button::B));

  Event(4, SnrInput::kReleased);
  EXPECT_FALSE(SnrInput::Get(Button::A));
  EXPECT_TRUE(SnrInput::GetUp(Button::A));
  EXPECT_FALSE(SnrInput::GetUp(Button::A));
  EXPECT_FALSE(SnrInput::GetDown(Button::A));
}

// The second press arrives before anyone asked, so the button reads as held but its down edge is
// lost.
TEST_F(SnrInputTest, TwoPressesInARowHideThePress) {
  Event(1, SnrInput::kPressed);
  Event(1, SnrInput::kPressed);
  EXPECT_TRUE(SnrInput::Get(Button::Menu));
  EXPECT_FALSE(SnrInput::GetDown(Button::Menu));
}

// The release replaces the unread press, yet GetUp still reports it.
TEST_F(SnrInputTest, APressReleasedBeforeAnyoneAskedIsOnlyAReleaseEdge) {
  Event(8, SnrInput::kPressed);
  Event(8, SnrInput::kReleased);
  EXPECT_FALSE(SnrInput::GetDown(Button::B));
  EXPECT_TRUE(SnrInput::GetUp(Button::B));
}

// Every start of the controller layer calls Init: the table and its one subscription stay
// as they are, so edges are still seen.
TEST_F(SnrInputTest, InitTwiceKeepsOneTableAndOneSubscription) {
  SnrInput::Init();
  EXPECT_EQ(SnrInput::buttonsState().size(), 4u);
  EXPECT_EQ(PointerPassing::OnPressed.Count(), 1u);
  Event(2, SnrInput::kPressed);
  EXPECT_TRUE(SnrInput::GetDown(Button::Home));
}

TEST_F(SnrInputTest, IdsWithoutAnEntryAreIgnoredAndNeverHeld) {
  // Ids are matched whole, not as bits: 3 does not press Menu (1) and Home (2) together. The size
  // check shows that unknown ids add no entry.
  for (int32_t id : {0, -1, 3, 16}) Event(id, SnrInput::kPressed);
  EXPECT_EQ(SnrInput::buttonsState().size(), 4u);
  for (Button b : {Button::None, Button::Any, Button::Menu, Button::Home, Button::A, Button::B}) {
    EXPECT_FALSE(SnrInput::Get(b));
    EXPECT_FALSE(SnrInput::GetDown(b));
  }
}

}  // namespace
}  // namespace cr
