// Opening web addresses: only http and https addresses reach a browser; headless runs log
// them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"

namespace cr {
namespace {

// Having the right scheme is not enough: the cases also refuse an address with nothing after the
// slashes, one with a path but no host, and one with a space or line break in it.
TEST(OpenURL, OnlyWebAddressesAreOpened) {
  const std::pair<const char*, bool> cases[] = {
      {"https://castle-reach.example/privacy", true},
      {"http://example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"", false},
  };
  for (const auto& [url, web] : cases) EXPECT_EQ(IsWebAddress(url), web) << url;
}

TEST(OpenURL, HeadlessLogsAWindowHandsToTheBrowser) {
  LogCapture log;
  Engine engine;
  Application::OpenURL("https://castle-reach.example/privacy");
  EXPECT_TRUE(log.Contains("Opening URL https://castle-reach.example/privacy"));
  std::vector<std::string> opened;
  // With no opener set, the address above was just logged; from here on accepted addresses go to
  // this function.
  engine.application().urlOpener = [&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  // Refused before the opener is reached, so the list below holds one entry and lastOpenedUrl is
  // the https address.
  Application::OpenURL("file:///etc/passwd");
  Application::OpenURL("https://example.org/a");
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a"});
  EXPECT_EQ(engine.application().lastOpenedUrl, "https://example.org/a");
}

}  // namespace
}  // namespace cr
