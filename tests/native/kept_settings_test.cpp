#include "data/kept_settings.h"
#include "app_config.h"
#include "app_context.h"
#include "controls/commands.h"
#include "shell/command_routing.h"
#include "temp_home.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace glintdeck::test {
namespace {

using Values = std::vector<KeptValue>;

// ---- the file's text ----

TEST(KeptSettingsFile, WellFormedTextReadsBackAsWritten) {
    const Values values = {{"radius", "250"}, {"leftColor", "#00ff00"}, {"keysOn", "false"},
                           {"keysPos", "top"}, {"chipSize", "150"},     {"empty", ""}};
    const std::string text = keptSettingsText(values);
    EXPECT_EQ(text, "radius=250\nleftColor=#00ff00\nkeysOn=false\nkeysPos=top\nchipSize=150\nempty=\n");
    const KeptSettingsReading reading = keptSettingsFromText(text);
    EXPECT_TRUE(reading.remembering);
    EXPECT_EQ(reading.values, values);
    EXPECT_EQ(reading.problem, "");

    // Blank lines and Windows line ends count for nothing; an empty file keeps nothing yet.
    EXPECT_EQ(keptSettingsFromText("\nradius=41\r\n\t\ndim=0").values, (Values{{"radius", "41"}, {"dim", "0"}}));
    const KeptSettingsReading empty = keptSettingsFromText("");
    EXPECT_TRUE(empty.remembering);
    EXPECT_TRUE(empty.values.empty());
    EXPECT_EQ(empty.problem, "");
}

TEST(KeptSettingsFile, OneBadLineMeansTheDefaultsAndSaysWhich) {
    std::string many;
    for (size_t i = 0; i <= kKeptCountLimit; ++i) many += "k" + std::to_string(i) + "=1\n";
    const std::pair<std::string, std::string> cases[] = {
        {"radius=130\nnonsense\n", "\"nonsense\" is refused: not key=value"},
        {"radius=130\nradius=41\n", "\"radius=41\" is refused: the key is named twice"},
        {"=130\n", "\"=130\" is refused: not a setting key"},
        {"1radius=130\n", "\"1radius=130\" is refused: not a setting key"},
        {"ra dius=130\n", "\"ra dius=130\" is refused: not a setting key"},
        {"radius =130\n", "\"radius =130\" is refused: not a setting key"},
        {"key" + std::string(kKeptKeyLimit, 'x') + "=1\n", "is refused: not a setting key"},
        {"radius=" + std::string(kKeptValueLimit + 1, '1') + "\n", "is refused: the value is too long"},
        {"radius=13\x01" "0\n", "\"radius=13?0\" is refused: the value is not printable text"},
        {"leftColor=\xc3\xa9\n", "is refused: the value is not printable text"},
        {many, "\"k48=1\" is refused: too many settings"},
    };
    for (const auto& [text, why] : cases) {
        const KeptSettingsReading reading = keptSettingsFromText(text);
        EXPECT_TRUE(reading.remembering) << text;
        EXPECT_TRUE(reading.values.empty()) << text;
        EXPECT_EQ(reading.problem.rfind("kept settings: the defaults hold, the file's line ", 0), 0u) << reading.problem;
        EXPECT_NE(reading.problem.find(why), std::string::npos) << reading.problem;
    }
}

// ---- the file in the data folder ----

TEST(KeptSettingsFile, RoundTripThroughTheFolderAndNoFileMeansNotRemembering) {
    TempDir dir;
    const KeptSettingsReading none = readKeptSettings(dir.path());
    EXPECT_FALSE(none.remembering);
    EXPECT_EQ(none.problem, "");

    const Values values = {{"radius", "250"}, {"keysPos", "top"}};
    ASSERT_TRUE(writeKeptSettings(dir.path(), values).ok());
    EXPECT_EQ(readFile(dir / kKeptSettingsFile), "radius=250\nkeysPos=top\n");
    const KeptSettingsReading back = readKeptSettings(dir.path());
    EXPECT_TRUE(back.remembering);
    EXPECT_EQ(back.values, values);

    ASSERT_TRUE(forgetKeptSettings(dir.path()).ok());
    EXPECT_FALSE(readKeptSettings(dir.path()).remembering);
    EXPECT_TRUE(forgetKeptSettings(dir.path()).ok()) << "already gone";
}

TEST(KeptSettingsFile, AWriteReplacesTheFileWholeAndNeverFollowsALink) {
    TempDir dir;
    ASSERT_TRUE(writeKeptSettings(dir.path(), {{"radius", "41"}}).ok());
    struct stat before {};
    ASSERT_EQ(::stat((dir / kKeptSettingsFile).c_str(), &before), 0);
    ASSERT_TRUE(writeKeptSettings(dir.path(), {{"radius", "42"}}).ok());
    struct stat after {};
    ASSERT_EQ(::stat((dir / kKeptSettingsFile).c_str(), &after), 0);
    // A new file renamed into place: a reader holding the old one still reads all of the old one.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{kKeptSettingsFile}) << "no temporary file left behind";

    TempDir elsewhere;
    ASSERT_TRUE(writeFile(elsewhere / "target", "untouched"));
    ASSERT_TRUE(forgetKeptSettings(dir.path()).ok());
    ASSERT_EQ(::symlink((elsewhere / "target").c_str(), (dir / kKeptSettingsFile).c_str()), 0);
    ASSERT_TRUE(writeKeptSettings(dir.path(), {{"radius", "43"}}).ok());
    EXPECT_EQ(readFile(elsewhere / "target"), "untouched");
    EXPECT_EQ(readFile(dir / kKeptSettingsFile), "radius=43\n");
}

TEST(KeptSettingsFile, AnythingButASmallRegularFileMeansRememberingTheDefaults) {
    TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir / kKeptSettingsFile));
    KeptSettingsReading reading = readKeptSettings(dir.path());
    EXPECT_TRUE(reading.remembering);
    EXPECT_TRUE(reading.values.empty());
    EXPECT_NE(reading.problem, "");
    std::filesystem::remove(dir / kKeptSettingsFile);

    ASSERT_TRUE(writeFile(dir / kKeptSettingsFile, "radius=41\n" + std::string(8192, '\n')));
    reading = readKeptSettings(dir.path());
    EXPECT_TRUE(reading.remembering);
    EXPECT_TRUE(reading.values.empty());
    EXPECT_EQ(reading.problem, "kept settings: the defaults hold, the file is not a small regular file");
}

// A folder others may write into may hold their file: it is neither read, written nor cleared.
TEST(KeptSettingsFile, ARefusedFolderIsNeitherReadNorChanged) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir / kKeptSettingsFile, "radius=41\n"));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    EXPECT_FALSE(readKeptSettings(dir.path()).remembering);
    const Status write = writeKeptSettings(dir.path(), {{"radius", "42"}});
    EXPECT_FALSE(write.ok());
    EXPECT_EQ(write.error().rfind("create app data dir: ", 0), 0u) << write.error();

    const std::string appDir = dir.path();
    KeptSettings kept(appDir);
    EXPECT_FALSE(kept.remember(true).ok());
    EXPECT_FALSE(kept.keep("radius", "42").ok());
    ASSERT_TRUE(kept.remember(false).ok());
    EXPECT_EQ(readFile(dir / kKeptSettingsFile), "radius=41\n");
}

TEST(KeptSettingsFile, AMalformedFileIsReportedOnceOnStandardError) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir / kKeptSettingsFile, "radius=41\nbroken line\n"));
    const std::string appDir = dir.path();
    KeptSettings kept(appDir);
    testing::internal::CaptureStderr();
    const KeptSettingsReading first = kept.read();
    const KeptSettingsReading second = kept.read();  // the overlay and the settings page both ask
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(first.remembering);
    EXPECT_TRUE(first.values.empty());
    EXPECT_TRUE(second.values.empty());
    EXPECT_EQ(log,
              "[oxlen-glintdeck] kept settings: the defaults hold, the file's line \"broken line\" is refused: not key=value\n");

    // Keeping a value while the file is bad writes a sound file, from the defaults.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(kept.keep("dim", "20").ok());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile(dir / kKeptSettingsFile), "dim=20\n");
}

// ---- the commands ----

class NoLoginItem : public LoginItem {
public:
    Status enable() override { return Status::success(); }
    Status disable() override { return Status::success(); }
    Result<bool> isEnabled() override { return Result<bool>::value(false); }
};

class NoOpener : public SystemOpener {
public:
    Status open(const std::string&) override { return Status::failure("no"); }
    Status check(const std::string&) const override { return Status::failure("no"); }
};

class KeptSettingsCommands : public ::testing::Test {
protected:
    NoLoginItem loginItem;
    NoOpener opener;
    TempDir folder;
    AppContext context{folder.path(), loginItem, opener, {}, {}};
    CommandHandler handler = makeCommandHandler(context);

    std::pair<bool, std::string> call(const std::string& name, const char* args = "{}") {
        std::pair<bool, std::string> out{false, "unanswered"};
        CommandCall c(name, commandArgs(QJsonDocument::fromJson(QByteArray(args)).object()), "settings",
                      [&out](bool ok, const std::string& payload) { out = {ok, payload}; });
        EXPECT_TRUE(handler(c)) << name;
        return out;
    }
    std::optional<std::string> file() { return readFile(folder / kKeptSettingsFile); }
};

using Answer = std::pair<bool, std::string>;

TEST_F(KeptSettingsCommands, FirstStartRemembersNothingAndKeepingIsRefused) {
    EXPECT_EQ(call("settings_kept_get"), Answer(true, "null"));
    EXPECT_EQ(call("settings_keep", R"({"key":"radius","value":"41"})"),
              Answer(false, "the settings are not being remembered"));
    EXPECT_EQ(listDir(folder.path()), std::vector<std::string>{});
}

TEST_F(KeptSettingsCommands, TurningOnKeepsEachChangeAndTurningOffForgetsThem) {
    EXPECT_EQ(call("settings_remember_set", R"({"enabled":true})"), Answer(true, "true"));
    EXPECT_EQ(file(), "");
    EXPECT_EQ(call("settings_kept_get"), Answer(true, "{}"));

    EXPECT_EQ(call("settings_keep", R"({"key":"radius","value":"250"})"), Answer(true, "null"));
    EXPECT_EQ(call("settings_keep", R"({"key":"keysPos","value":"top"})"), Answer(true, "null"));
    EXPECT_EQ(call("settings_keep", R"({"key":"radius","value":"41"})"), Answer(true, "null"));
    EXPECT_EQ(file(), "radius=41\nkeysPos=top\n");
    EXPECT_EQ(call("settings_kept_get"), Answer(true, R"({"radius":"41","keysPos":"top"})"));
    // Turning it on again keeps what is kept.
    EXPECT_EQ(call("settings_remember_set", R"({"enabled":true})"), Answer(true, "true"));
    EXPECT_EQ(file(), "radius=41\nkeysPos=top\n");

    EXPECT_EQ(call("settings_keep", R"({"key":"radius","value":"4\n1"})"),
              Answer(false, "radius: the value is not printable text"));
    EXPECT_EQ(call("settings_keep", R"({"key":"../x","value":"1"})"), Answer(false, "../x: not a setting key"));
    EXPECT_EQ(call("settings_keep", R"({"key":"radius","value":41})").first, false) << "values are text";

    EXPECT_EQ(call("settings_remember_set", R"({"enabled":false})"), Answer(true, "false"));
    EXPECT_EQ(file(), std::nullopt);
    EXPECT_EQ(call("settings_kept_get"), Answer(true, "null"));
    EXPECT_EQ(call("settings_remember_set", R"({"enabled":false})"), Answer(true, "false")) << "already off";
    // What was kept before is forgotten: on again starts from nothing.
    EXPECT_EQ(call("settings_remember_set", R"({"enabled":true})"), Answer(true, "true"));
    EXPECT_EQ(call("settings_kept_get"), Answer(true, "{}"));
}

TEST_F(KeptSettingsCommands, AMalformedFileAnswersNoValuesButStillRemembering) {
    ASSERT_TRUE(writeFile(folder / kKeptSettingsFile, "radius=41\nradius=42\n"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(call("settings_kept_get"), Answer(true, "{}"));
    EXPECT_EQ(call("settings_kept_get"), Answer(true, "{}"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// The overlay hears every key: it may read what is kept, and change nothing.
TEST_F(KeptSettingsCommands, TheOverlayReadsTheKeptValuesAndCannotChangeThem) {
    ASSERT_TRUE(writeFile(folder / kKeptSettingsFile, "radius=41\n"));
    const std::pair<const char*, const char*> commands[] = {
        {"settings_kept_get", "{}"},
        {"settings_remember_set", R"({"enabled":false})"},
        {"settings_keep", R"({"key":"radius","value":"42"})"},
    };
    std::vector<Answer> answers;
    for (const std::string label : {config::kOverlayLabel, "overlay:HDMI-1"})
        for (const auto& [name, args] : commands)
            routeCommand(QString::fromUtf8(name), QString::fromUtf8(args), label, config::kWindows[0].caller, pageCommandCallers, handler,
                         [&answers](bool ok, const std::string& text) { answers.emplace_back(ok, text); });
    const std::vector<Answer> expected = {
        {true, R"({"radius":"41"})"},
        {false, "command settings_remember_set is not allowed in the main window"},
        {false, "command settings_keep is not allowed in the main window"},
        {true, R"({"radius":"41"})"},
        {false, "command settings_remember_set is not allowed in the overlay:HDMI-1 window"},
        {false, "command settings_keep is not allowed in the overlay:HDMI-1 window"},
    };
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(file(), "radius=41\n");
}

} // namespace
} // namespace glintdeck::test
