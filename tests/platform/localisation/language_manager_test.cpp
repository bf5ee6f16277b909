/*
 * Checks loading of per-language JSON tables and lookup of texts and textures by key. The fixture
 * writes small tables into a scratch folder, a manager is opened on that folder, and the tests
 * then switch languages and read captions, events and log entries. Failed loads are expected to
 * leave the earlier language in place. The last test reads the shipped tables instead, both
 * directly as JSON and through a manager.
 */
#include "platform/localisation/language_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/core/log.h"

namespace cr {
namespace {

namespace fs = std::filesystem;

// A scratch tables folder per test.
class LanguageTables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test processes running side by side, and
    // tests within one process, out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("cr_lang_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    Write("en", R"({"code":"en","name":"English","texts":{"Wave":"Wave","Enemies":"Enemies"},
                    "textures":{"SignMonster":"sign_monster_en"}})");
    // "Enemies" is left out of this table on purpose: the missing-key test depends on the gap.
    Write("ru", R"({"code":"ru","name":"Русский","texts":{"Wave":"Волна"},
                    "textures":{"SignMonster":"sign_monster_ru"}})");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& code, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be loaded straight away.
    std::ofstream(dir_ / (code + ".json"), std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST_F(LanguageTables, LoadsByCodeAndRaisesTheChangedEvent) {
  LanguageManager manager(dir_);
  std::vector<std::string> seen;
  manager.onLanguageChanged += Delegate<void(LanguageManager&)>::FromCallable(
      &seen, [&](LanguageManager& m) { seen.push_back(m.CurrentLanguageCode()); });
  EXPECT_EQ(manager.CurrentLanguageCode(), "");
  ASSERT_TRUE(manager.LoadLanguage("ru"));
  EXPECT_EQ(manager.CurrentLanguageName(), "Русский");
  EXPECT_EQ(manager.GetText("Wave"), "Волна");
  EXPECT_EQ(manager.GetTexture("SignMonster"), "sign_monster_ru");
  ASSERT_TRUE(manager.LoadLanguage("en"));
  EXPECT_EQ(manager.GetText("Wave"), "Wave");
  EXPECT_EQ(seen, (std::vector<std::string>{"ru", "en"}));
  // The list comes back as en, ru although ru was loaded first, so it does not follow load order.
  EXPECT_EQ(manager.AvailableLanguages(), (std::vector<std::string>{"en", "ru"}));
}

TEST_F(LanguageTables, MissingKeyAnswersTheKeyAndWarnsOnce) {
  LanguageManager manager(dir_);
  ASSERT_TRUE(manager.LoadLanguage("ru"));
  LogCapture log;
  EXPECT_FALSE(manager.HasText("Enemies"));
  EXPECT_EQ(manager.GetText("Enemies"), "Enemies");
  EXPECT_EQ(manager.GetText("Enemies"), "Enemies");
  EXPECT_EQ(manager.GetTexture("NoSuchTexture"), std::nullopt);
  // Three lookups of "Enemies" leave a single text warning, and the comparison of the whole list
  // also fixes the order of the two messages.
  EXPECT_EQ(log.Texts(LogLevel::Warning),
            (std::vector<std::string>{"Language \"ru\" has no text for key \"Enemies\"",
                                      "Language \"ru\" has no texture for key \"NoSuchTexture\""}));
}

TEST_F(LanguageTables, BadLoadsKeepTheLoadedLanguageAndRaiseNothing) {
  // Each table fails in its own way: de does not parse, fr holds a number where a text belongs, it
  // names another code inside than its file name, and pt is one byte over the size limit.
  Write("de", "{ not json");
  Write("fr", R"({"code":"fr","texts":{"Wave":3}})");
  Write("it", R"({"code":"es","texts":{}})");
  Write("pt", std::string(LanguageManager::kMaxTableBytes + 1, ' '));
  LanguageManager manager(dir_);
  ASSERT_TRUE(manager.LoadLanguage("en"));
  int changes = 0;
  // Subscribed after the good load of en, so the count starts at zero and a failed load that
  // raised the event would show.
  manager.onLanguageChanged += Delegate<void(LanguageManager&)>::FromCallable(
      &changes, [&](LanguageManager&) { ++changes; });
  // After the four bad files come xx, which is well formed but has no table, and codes of a wrong
  // form. "../en" would lead out of the tables folder if it were joined to the path unchecked.
  for (const char* code : {"de", "fr", "it", "pt", "xx", "../en", "EN", "", "e"}) {
    LogCapture log;
    EXPECT_FALSE(manager.LoadLanguage(code)) << code;
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u) << code;
    EXPECT_EQ(manager.CurrentLanguageCode(), "en") << code;
    EXPECT_EQ(manager.GetText("Wave"), "Wave") << code;
  }
  EXPECT_EQ(changes, 0);
}

TEST(LanguageCode, Forms) {
  struct Case {
    const char* code;
    bool valid;
  };
  // Accepted are two or three lower-case letters, optionally followed by a hyphen and a further
  // part: "fil" passes while "engl" is too long and "en-" lacks the part after the hyphen.
  for (const Case& c : {Case{"en", true},
                        {"ru", true},
                        {"fil", true},
                        {"pt-br", true},
                        {"e", false},
                        {"engl", false},
                        {"En", false},
                        {"en-", false},
                        {"en_US", false},
                        {"../ru", false},
                        {"ru/..", false}}) {
    EXPECT_EQ(LanguageManager::IsValidCode(c.code), c.valid) << c.code;
  }
}

// The shipped tables: both languages hold the same keys, with the captions the game shows.
TEST(ShippedTables, EnglishAndRussianHaveTheSameKeys) {
  LanguageManager manager(LanguageManager::DefaultTablesDirectory());
  auto keys = [](const char* code, const char* section) {
    std::ifstream in(LanguageManager::DefaultTablesDirectory() / (std::string(code) + ".json"));
    std::set<std::string> out;
    const nlohmann::json doc = nlohmann::json::parse(in);
    // The document is const, and indexing a const JSON object by an absent key is not allowed, so
    // each shipped table must have both sections. Collecting into a set makes the comparison
    // independent of key order in the files.
    for (const auto& [k, v] : doc[section].items()) out.insert(k);
    return out;
  };
  EXPECT_EQ(keys("en", "texts"), keys("ru", "texts"));
  EXPECT_EQ(keys("en", "textures"), keys("ru", "textures"));
  ASSERT_TRUE(manager.LoadLanguage("ru"));
  EXPECT_EQ(manager.GetText("Wave"), "Волна");
  EXPECT_EQ(manager.GetText("Enemies"), "Враги");
  ASSERT_TRUE(manager.LoadLanguage("en"));
  EXPECT_EQ(manager.GetText("Wave"), "Wave");
  EXPECT_EQ(manager.GetText("Enemies"), "Enemies");
}

}  // namespace
}  // namespace cr
