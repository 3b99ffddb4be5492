/*
 * Tests the media feed. now_playing picks one reading from the players' list and makes it a
 * MediaNow, and player_app_name names a player. MediaReporter decides which rounds produce a
 * message, and media_round ties these to the settings and the open windows. The round test drives
 * fake desktop and media sources and records sent messages through RecordingEffects.
 */
#include "feeds/media.h"

#include <gtest/gtest.h>

#include "feed_fixture.h"

namespace vt::feeds {
namespace {

// Reorders the arguments into the reading's field order: bus, identity, title, artists, status;
// identity and artists default to empty.
platform::PlayerReading player(std::string bus, std::string status, std::string title,
                               std::vector<std::string> artists = {}, std::string identity = "") {
    return {std::move(bus), std::move(identity), std::move(title), std::move(artists), std::move(status)};
}

TEST(NowPlaying, TheFirstPlayingPlayerWithATitle) {
    // Player a is paused and b has an empty title, so c is chosen, and d, though playing, comes
    // later. c's two artists are joined with a comma and a space, and its identity becomes the
    // app.
    std::optional<MediaNow> now = now_playing({
        player("org.mpris.MediaPlayer2.a", "Paused", "Paused song"),
        player("org.mpris.MediaPlayer2.b", "Playing", ""),
        player("org.mpris.MediaPlayer2.c", "Playing", "Song", {"Ann", "Bo"}, "Cool Player"),
        player("org.mpris.MediaPlayer2.d", "Playing", "Other"),
    });
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, (MediaNow{"Song", "Ann, Bo", "Cool Player", true}));
    EXPECT_FALSE(now_playing({player("org.mpris.MediaPlayer2.a", "Stopped", "x")}));
    EXPECT_FALSE(now_playing({}));
}

TEST(PlayerAppName, IdentityElseTheBusNameWithoutPrefixOrInstance) {
    // With no identity, the bus name loses its common prefix and a trailing instance part; a
    // non-empty identity wins outright.
    EXPECT_EQ(player_app_name(player("org.mpris.MediaPlayer2.vlc.instance42", "", "", {}, "")), "vlc");
    EXPECT_EQ(player_app_name(player("org.mpris.MediaPlayer2.spotify", "", "", {}, "")), "spotify");
    EXPECT_EQ(player_app_name(player("org.mpris.MediaPlayer2.vlc", "", "", {}, "VLC media player")),
              "VLC media player");
}

TEST(NowPlaying, InvalidUtf8FromAPlayerIsReplacedNotFatal) {
    // Each invalid byte, the lone lead byte ending the artist included, becomes the same
    // three-byte sequence, so two bad bytes give two copies.
    std::optional<MediaNow> now = now_playing(
        {player("org.mpris.MediaPlayer2.x", "Playing", "Bad \xff\xfe title", {"Caf\xc3"}, "P\x80layer")});
    ASSERT_TRUE(now);
    EXPECT_EQ(now->title, "Bad \xEF\xBF\xBD\xEF\xBF\xBD title");
    EXPECT_EQ(now->artist, "Caf\xEF\xBF\xBD");
    EXPECT_EQ(now->app, "P\xEF\xBF\xBDlayer");
    // nlohmann::json's dump throws on invalid UTF-8 by default, so this shows the strings were
    // repaired before they reached JSON.
    EXPECT_NO_THROW(media_now_json(*now).dump());
}

TEST(MediaReporter, FirstReportAlwaysThenOnlyChanges) {
    MediaReporter reporter;
    MediaNow song{"Song", "Ann", "P", true};
    MediaNow other_artist{"Song", "Bo", "P", true};
    // A report with nothing playing carries now as null rather than leaving it out.
    nlohmann::json none = {{"t", "media"}, {"now", nullptr}};
    struct Step {
        std::optional<MediaNow> now;
        std::optional<nlohmann::json> sent;
    };
    const Step steps[] = {
        {std::nullopt, none},  // the first round sends even nothing
        {std::nullopt, std::nullopt},
        {song, nlohmann::json{{"t", "media"}, {"now", media_now_json(song)}}},
        {song, std::nullopt},
        {other_artist, nlohmann::json{{"t", "media"}, {"now", media_now_json(other_artist)}}},
        {std::nullopt, none},                                                                   // paused
        {other_artist, nlohmann::json{{"t", "media"}, {"now", media_now_json(other_artist)}}},  // resumed
    };
    int i = 0;
    // report returns a message only when the reading differs from the last one sent; a changed
    // artist alone counts, and so does a return to nothing after a song.
    for (const Step& step : steps) EXPECT_EQ(reporter.report(step.now), step.sent) << "step " << i++;
}

TEST(MediaRound, AsksThePlayersOnlyWhileTheWidgetIsOnAndAFaceShows) {
    // The test gets its own directory, removed at the end.
    AppHandle app = make_app(testing::fresh_dir("media"), {}, {});
    platform::fake::FakeDesktop desktop;
    platform::fake::FakeMedia media;
    testing::RecordingEffects effects;
    MediaReporter reporter;
    media.playing = {player("org.mpris.MediaPlayer2.x", "Playing", "Song")};

    // A round that did not ask (false) is what lets the thread sleep until the next change.
    testing::open_window(desktop, "clock-m0");
    // clock-m0 is a face, but the media widget is off by default, so no player is read.
    EXPECT_FALSE(media_round(*app, desktop.windows(), media, reporter, effects));
    EXPECT_EQ(media.reads, 0);  // widget off by default
    with_lock(app->settings, [](Settings& s) { s.widgets.media = true; });
    desktop.windows().destroy("clock-m0");
    testing::open_window(desktop, "main");
    // main is not a face, so with only it open the round still reads no player.
    EXPECT_FALSE(media_round(*app, desktop.windows(), media, reporter, effects));
    EXPECT_EQ(media.reads, 0);  // no face
    testing::open_window(desktop, "wall-m0");
    EXPECT_TRUE(media_round(*app, desktop.windows(), media, reporter, effects));
    // Both rounds read the players, but the second reading equals the first, so only one desk
    // message is sent.
    EXPECT_TRUE(media_round(*app, desktop.windows(), media, reporter, effects));
    EXPECT_EQ(media.reads, 2);
    ASSERT_EQ(effects.desk.size(), 1u);
    EXPECT_EQ(effects.desk[0]["now"]["title"], "Song");
    std::filesystem::remove_all(app->dir);
}

}  // namespace
}  // namespace vt::feeds
