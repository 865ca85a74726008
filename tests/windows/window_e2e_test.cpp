// The Windows program's window end to end: the real win32_window with the real couldmusic in it,
// talking HTTPS to the fake services of fake_music_services.cpp on the Linux side, driven
// through the window's own messages as a user's typing, clicks and keys reach it. Run under
// Wine, on a display, with the test CA and the services' ports, then any doctest options:
//   window_e2e_test.exe ca=Z:\...\ca.pem music=PORT resolver=PORT rogue=PORT images=PORT

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "tests/windows/driven_window.h"
#include "tests/windows/fake_catalogue.h"
#include "tests/windows/given_arguments.h"
#include "tests/windows/scratch_folder.h"

#include "downloading/disk/win32_file_error.h"
#include "downloading/net/http_client.h"
#include "downloading/text/utf16.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const std::wstring done_text = L"下载完成";
const std::wstring invalid_id_text = L"请输入有效的歌单ID或歌曲ID";
const std::wstring start_text = L"开始";

// The services as the program would reach them, the music service on the server of that name.
services fake_services(const char *music = "music")
{
    services s;
    // Schannel with a CA file matches a certificate's DNS names only, not its IP addresses.
    s.music = {"https", "localhost", std::stoi(given(music))};
    s.resolver = {"https", "localhost", std::stoi(given("resolver"))};
    s.ca_file = given("ca");
    s.transient_waits = {std::chrono::milliseconds(10), std::chrono::milliseconds(30)};
    s.refusal_waits = {std::chrono::milliseconds(10), std::chrono::milliseconds(20)};
    return s;
}

// Services no one listens at: a run that asked anything of them would stop, saying so.
services unreachable_services()
{
    services s = fake_services();
    s.music.port = 1;
    s.resolver.port = 1;
    return s;
}

// A text as doctest shows it: UTF-8.
std::string shown(const std::wstring &text)
{
    return utf8(text);
}

std::string shown_list(const std::vector<std::wstring> &texts)
{
    std::string list;
    for (const std::wstring &text : texts)
        list += (list.empty() ? "" : " | ") + shown(text);
    return list;
}

// The files in a folder, by name, with their bytes.
std::map<std::wstring, std::string> files_in(const std::wstring &folder)
{
    std::map<std::wstring, std::string> files;
    for (const folder_entry &entry : entries(folder))
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY))
            files[entry.name] = read_file(folder + L"\\" + entry.name);
    return files;
}

std::string shown_names(const std::map<std::wstring, std::string> &files)
{
    std::vector<std::wstring> names;
    for (const auto &[name, bytes] : files)
        names.push_back(name);
    return shown_list(names);
}

// A song file's bytes after the ID3v2 tag every saved song begins with: its audio.
std::string audio_of(const std::string &song)
{
    if (song.size() < 10 || !song.starts_with("ID3"))
        return song;
    std::size_t size = 0; // syncsafe: seven bits a byte
    for (std::size_t at = 6; at < 10; ++at)
        size = (size << 7) | (static_cast<unsigned char>(song[at]) & 0x7fU);
    return song.substr(std::min(song.size(), 10 + size));
}

void check_saved(const std::map<std::wstring, std::string> &files, const std::wstring &name,
                 const std::string &id)
{
    CAPTURE(shown(name));
    const auto found = files.find(name);
    REQUIRE_MESSAGE(found != files.end(), "saved: " << shown_names(files));
    CHECK(found->second.starts_with("ID3\x03"));
    const bool same = audio_of(found->second) == fake_audio(id); // 40 kB either side: not shown
    CHECK(same);
}

// What a fake service tells at that path.
std::string told_by(const char *service, const std::string &path)
{
    http_client client({}, given("ca"), std::chrono::seconds(10), std::chrono::seconds(10),
                       1 << 20);
    return client.get("https://localhost:" + given(service) + path, redirects::https_only).body;
}

// What the image host was asked for, a line each.
std::string image_requests()
{
    return told_by("images", "/requests");
}

// Whether the button counted the songs done up to all of them, never back, then said "开始".
bool counted_to(const std::vector<std::wstring> &history, std::size_t songs)
{
    const std::wstring of = L"/" + std::to_wstring(songs);
    std::size_t last = 0;
    for (std::size_t at = 0; at + 1 < history.size(); ++at) {
        const std::wstring &text = history[at];
        if (!text.ends_with(of))
            return false;
        const std::size_t done = std::stoul(text.substr(0, text.size() - of.size()));
        if (done < last || done > songs)
            return false;
        last = done;
    }
    return last == songs && !history.empty() && history.back() == start_text;
}

} // namespace

TEST_CASE("a playlist is saved whole, counted in the button, its bar drawn to the end")
{
    driven_window window(fake_services());
    // A song's temporary that a power cut left in the playlist's folder: the run removes it.
    const std::wstring folder = window.save_folder() + L"\\测试者";
    const std::wstring left = L".melvoran-0123456789abcdef.part";
    REQUIRE(make_folders(folder));
    REQUIRE(write_file(folder + L"\\" + left, "half a song"));
    window.type(playlist_id_entry, L"1001");
    window.click();
    window.loop_until([&] { return window.text(song_name_entry) == done_text; });

    const std::map<std::wstring, std::string> files = files_in(folder);
    CHECK_MESSAGE(files.size() == 4, shown_names(files));
    CHECK_FALSE(files.contains(left));
    check_saved(files, L"晴天.mp3", "2001");
    check_saved(files, L"🎵夜曲.mp3", "2002");
    check_saved(files, L"Plain Song.mp3", "2003");
    // The playlist's list beside its songs, in its order, UTF-8 without a byte order mark.
    const auto list = files.find(L"list.m3u8");
    REQUIRE_MESSAGE(list != files.end(), shown_names(files));
    CHECK(list->second == "#EXTM3U\n#PLAYLIST:list\n#MELVORAN:playlist=1001\n"
                          "#EXTINF:-1,晴天\n晴天.mp3\n#EXTINF:-1,🎵夜曲\n🎵夜曲.mp3\n"
                          "#EXTINF:-1,Plain Song\nPlain Song.mp3\n");

    CAPTURE(shown_list(window.button_history()));
    // Songs end four at once, so two may end between the button's samples: it counts up,
    // never back, to all of them.
    CHECK(counted_to(window.button_history(), 3));
    CHECK(window.text(start_button) == start_text);
    CHECK(window.text(song_name_entry) == done_text);
    // The run's own ID is cleared once it is done.
    CHECK(window.text(playlist_id_entry).empty());

    const std::vector<double> &bar = window.bar_samples();
    CAPTURE(bar.size());
    CHECK(std::is_sorted(bar.begin(), bar.end()));
    CHECK(std::any_of(bar.begin(), bar.end(), [](double at) { return at > 0 && at < 260; }));
    CHECK(window.root.bar_length() == doctest::Approx(260));
    // The full bar covers the canvas, which is narrower than 260 pixels.
    const canvas_colours painted = window.canvas_ends();
    CHECK(painted.left == green);
    CHECK(painted.right == green);
}

TEST_CASE("a playlist is saved four songs at once, its names given in the playlist's order")
{
    driven_window window(fake_services());
    window.type(playlist_id_entry, wide_of(four_at_once_playlist_id));
    window.click();
    // The resolver gives no song's audio before four are asked for at once: a run that asks for
    // fewer never ends, and the loop gives up.
    window.loop_until([&] { return window.text(song_name_entry) == done_text; });

    const std::wstring folder = window.save_folder() + L"\\测试者";
    const std::map<std::wstring, std::string> files = files_in(folder);
    CHECK_MESSAGE(files.size() == 9, shown_names(files)); // and the list
    // Each name claimed as its song starts, in the playlist's order, whichever song's audio came
    // first: of the two of one name, the first in the playlist has it.
    const std::array<std::wstring, 8> names{L"一.mp3", L"二.mp3",       L"同名.mp3", L"四.mp3",
                                            L"五.mp3", L"同名 (2).mp3", L"七.mp3",   L"八.mp3"};
    const std::vector<fake_track> &tracks = fake_playlist_of(four_at_once_playlist_id).tracks;
    REQUIRE(tracks.size() == names.size());
    std::string list =
        "#EXTM3U\n#PLAYLIST:list\n#MELVORAN:playlist=" + four_at_once_playlist_id + "\n";
    for (std::size_t at = 0; at < names.size(); ++at) {
        check_saved(files, names[at], tracks[at].id);
        list += "#EXTINF:-1," + tracks[at].name + "\n" + shown(names[at]) + "\n";
    }
    const auto listed = files.find(L"list.m3u8");
    REQUIRE_MESSAGE(listed != files.end(), shown_names(files));
    CHECK(listed->second == list);

    // Four at once, never more.
    CHECK(told_by("resolver", "/most_open") == "4");
    CAPTURE(shown_list(window.button_history()));
    CHECK(counted_to(window.button_history(), names.size()));
}

TEST_CASE("a song's tag in Chinese, its cover and its lyrics, read back as a player would")
{
    driven_window window(fake_services());
    window.type(playlist_id_entry, L"1003");
    window.click();
    window.loop_until([&] { return window.text(song_name_entry) == done_text; });

    const std::wstring folder = window.save_folder() + L"\\测试者";
    const std::map<std::wstring, std::string> files = files_in(folder);
    CHECK_MESSAGE(files.size() == 3, shown_names(files)); // the song, its lyrics, the list
    // The name is cut before its "/", the title is not.
    check_saved(files, L"晴天.mp3", tagged_song_id);

    // TagLib for Windows, opening the file by its wide name.
    TagLib::MPEG::File song((folder + L"\\晴天.mp3").c_str(), false);
    REQUIRE(song.isValid());
    REQUIRE(song.hasID3v2Tag());
    const TagLib::ID3v2::Tag &tag = *song.ID3v2Tag();
    CHECK(tag.header()->majorVersion() == 3);
    struct row {
        std::string id;
        std::string text;
    };
    const std::array<row, 6> rows{{
        {"TIT2", "晴天/Live"},
        {"TPE1", "周杰伦/费玉清"},
        {"TALB", "叶惠美"},
        {"TRCK", "3"},
        {"TPOS", "1"},
        {"TDRC", "2003"}, // the year's TYER, as TagLib reads it
    }};
    for (const row &r : rows) {
        CAPTURE(r.id);
        const TagLib::ID3v2::FrameList frames = tag.frameList(r.id.c_str());
        REQUIRE(frames.size() == 1);
        const auto *text =
            dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame *>(frames.front());
        REQUIRE(text);
        CHECK(text->textEncoding() == TagLib::String::UTF16);
        CHECK(text->toString().to8Bit(true) == r.text);
    }
    // A playlist does not say the album's artist.
    CHECK(tag.frameList("TPE2").isEmpty());
    // The song's page, by which a later run knows the file.
    const TagLib::ID3v2::FrameList pages = tag.frameList("WOAS");
    REQUIRE(pages.size() == 1);
    CHECK(pages.front()->toString().to8Bit(true) ==
          "https://music.163.com/song?id=" + tagged_song_id);
    const TagLib::ID3v2::FrameList pictures = tag.frameList("APIC");
    REQUIRE(pictures.size() == 1);
    const auto *cover = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(pictures.front());
    REQUIRE(cover);
    CHECK(cover->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    CHECK(cover->mimeType() == "image/jpeg");
    const TagLib::ByteVector picture = cover->picture();
    CHECK(std::string(picture.data(), picture.size()) == fake_cover());
    CHECK(image_requests() == "/cover.jpg?param=500y500\n");

    // UTF-8 with a byte order mark, the header of what the service said of the song, then each
    // translated line after the original of its time.
    const auto lyrics = files.find(L"晴天.lrc");
    REQUIRE_MESSAGE(lyrics != files.end(), shown_names(files));
    CHECK(lyrics->second == "\xef\xbb\xbf[ti:晴天/Live]\n[ar:周杰伦/费玉清]\n[al:叶惠美]\n"
                            "[00:01.00]故事的小黄花\n[00:01.00]little yellow flower\n");
    // The same lines in the tag, as players that read only the tag show them.
    const TagLib::ID3v2::FrameList in_tag = tag.frameList("USLT");
    REQUIRE(in_tag.size() == 1);
    const auto *uslt =
        dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(in_tag.front());
    REQUIRE(uslt);
    CHECK(uslt->textEncoding() == TagLib::String::UTF16);
    CHECK(uslt->language() == TagLib::ByteVector("XXX"));
    CHECK(uslt->text().to8Bit(true) == "[00:01.00]故事的小黄花\n[00:01.00]little yellow flower\n");
}

TEST_CASE("an album by its link: its folder, its songs with their ids, its list")
{
    driven_window window(fake_services());
    window.type(song_id_entry, L"https://music.163.com/#/album?id=" + wide_of(album_id));
    window.click();
    window.loop_until([&] { return window.text(song_name_entry) == done_text; });

    const std::wstring folder = window.save_folder() + L"\\周杰伦 - 叶惠美";
    const std::map<std::wstring, std::string> files = files_in(folder);
    CHECK_MESSAGE(files.size() == 3, shown_names(files));
    check_saved(files, L"晴天.mp3", "2001");
    check_saved(files, L"🎵夜曲.mp3", "2002");
    const auto list = files.find(L"叶惠美.m3u8");
    REQUIRE_MESSAGE(list != files.end(), shown_names(files));
    CHECK(list->second ==
          "#EXTM3U\n#PLAYLIST:叶惠美\n#MELVORAN:album=5001\n"
          "#EXTINF:269,周杰伦 - 晴天\n晴天.mp3\n#EXTINF:-1,周杰伦 - 🎵夜曲\n🎵夜曲.mp3\n");

    TagLib::MPEG::File song((folder + L"\\晴天.mp3").c_str(), false);
    REQUIRE(song.isValid());
    REQUIRE(song.hasID3v2Tag());
    const TagLib::ID3v2::Tag &tag = *song.ID3v2Tag();
    const TagLib::ID3v2::FrameList pages = tag.frameList("WOAS");
    REQUIRE(pages.size() == 1);
    CHECK(pages.front()->toString().to8Bit(true) == "https://music.163.com/song?id=2001");
    CHECK(tag.album().to8Bit(true) == "叶惠美");
    CHECK(tag.track() == 1);
    // The album's artist, in UTF-16 as every text frame.
    const TagLib::ID3v2::FrameList album_artist = tag.frameList("TPE2");
    REQUIRE(album_artist.size() == 1);
    const auto *album_artist_text =
        dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame *>(album_artist.front());
    REQUIRE(album_artist_text);
    CHECK(album_artist_text->textEncoding() == TagLib::String::UTF16);
    CHECK(album_artist_text->toString().to8Bit(true) == "周杰伦");
    // The service has no lyrics of this one: its tag says so with an empty lyric frame.
    const TagLib::ID3v2::FrameList lyrics = tag.frameList("USLT");
    REQUIRE(lyrics.size() == 1);
    CHECK(lyrics.front()->toString().isEmpty());
}

TEST_CASE("a radio by its link: its programs oldest first under their episodes' names, tagged "
          "as a show's, with its list")
{
    driven_window window(fake_services());
    window.type(song_id_entry, L"https://music.163.com/#/djradio?id=" + wide_of(radio_id));
    window.click();
    window.loop_until([&] { return window.text(song_name_entry) == done_text; });

    const std::wstring folder = window.save_folder() + L"\\主播 - 夜读";
    const std::map<std::wstring, std::string> files = files_in(folder);
    // No lyrics beside them: programs have none.
    CHECK_MESSAGE(files.size() == 4, shown_names(files));
    const std::vector<fake_episode> &episodes = fake_episodes();
    check_saved(files, L"001 - 第一期.mp3", episodes[0].main_track);
    check_saved(files, L"002 - 第二期.mp3", episodes[1].main_track);
    check_saved(files, L"003 - 番外.mp3", episodes[2].main_track);
    const auto list = files.find(L"夜读.m3u8");
    REQUIRE_MESSAGE(list != files.end(), shown_names(files));
    CHECK(list->second == "#EXTM3U\n#PLAYLIST:夜读\n#MELVORAN:radio=7001\n"
                          "#EXTINF:2400,主播 - 第一期\n001 - 第一期.mp3\n"
                          "#EXTINF:2400,主播 - 第二期\n002 - 第二期.mp3\n"
                          "#EXTINF:2400,主播 - 番外\n003 - 番外.mp3\n");

    TagLib::MPEG::File program((folder + L"\\001 - 第一期.mp3").c_str(), false);
    REQUIRE(program.isValid());
    REQUIRE(program.hasID3v2Tag());
    const TagLib::ID3v2::Tag &tag = *program.ID3v2Tag();
    struct row {
        std::string id;
        std::string text;
    };
    const std::array<row, 7> rows{{
        {"TIT2", "第一期"},
        {"TPE1", "主播"},
        {"TPE2", "主播"},
        {"TALB", "夜读"},
        {"TRCK", "1"},
        {"TCON", "Podcast"},
        {"TDRC", "2021"}, // the year's TYER, of its day in China
    }};
    for (const row &r : rows) {
        CAPTURE(r.id);
        const TagLib::ID3v2::FrameList frames = tag.frameList(r.id.c_str());
        REQUIRE(frames.size() == 1);
        CHECK(frames.front()->toString().to8Bit(true) == r.text);
    }
    // The program's page, by which a later run knows the file.
    const TagLib::ID3v2::FrameList pages = tag.frameList("WOAS");
    REQUIRE(pages.size() == 1);
    CHECK(pages.front()->toString().to8Bit(true) ==
          "https://music.163.com/program?id=" + episodes[0].id);
    // Without a cover of its own, the radio's picture.
    const TagLib::ID3v2::FrameList pictures = tag.frameList("APIC");
    REQUIRE(pictures.size() == 1);
    const auto *cover = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(pictures.front());
    REQUIRE(cover);
    const TagLib::ByteVector picture = cover->picture();
    CHECK(std::string(picture.data(), picture.size()) == fake_cover());
    CHECK(tag.frameList("USLT").isEmpty());
}

TEST_CASE("names that differ in case only are told apart as NTFS tells them apart")
{
    driven_window window(fake_services());
    window.type(playlist_id_entry, L"1004");
    window.click();
    window.loop_until([&] { return window.text(song_name_entry) == done_text; });

    const std::map<std::wstring, std::string> files = files_in(window.save_folder() + L"\\测试者");
    CHECK_MESSAGE(files.size() == 5, shown_names(files)); // and the list
    // One name to NTFS: the second is numbered as a copy, not taken for the first one's file.
    check_saved(files, L"Intro.mp3", "2005");
    check_saved(files, L"INTRO (2).mp3", "2006");
    check_saved(files, L"İstanbul.mp3", "2007");
    check_saved(files, L"istanbul.mp3", "2008");
}

TEST_CASE("a single song is saved under its Chinese name, started by Return in its entry")
{
    driven_window window(fake_services());
    window.type(song_id_entry, L"3001");
    window.press_return(song_id_entry);
    window.loop_until([&] { return window.text(song_name_entry) == done_text; });

    const std::map<std::wstring, std::string> files = files_in(window.save_folder());
    CHECK_MESSAGE(files.size() == 1, shown_names(files));
    check_saved(files, L"七里香.mp3", "3001");
    CHECK(window.text(song_id_entry).empty());
    CHECK(window.root.bar_length() == doctest::Approx(260));
}

TEST_CASE("Return, keypad Enter and the button start a run from any child; a bad ID asks no one")
{
    struct row {
        const char *name;
        control_id focus;
        driven_window::start way;
        std::wstring playlist;
        std::wstring song;
    };
    using start = driven_window::start;
    const std::array<row, 6> rows{{
        {"both empty, the button clicked", start_button, start::click, L"", L""},
        {"letters for a playlist, Return there", playlist_id_entry, start::return_key, L"abc", L""},
        {"letters for a song, keypad Enter there", song_id_entry, start::keypad_enter, L"", L"12x"},
        {"Return in the status field", song_name_entry, start::return_key, L"一二三", L""},
        {"Return on the button", start_button, start::return_key, L"", L"-5"},
        {"keypad Enter on the button", start_button, start::keypad_enter, L" ", L""},
    }};
    // A run that asked anything would stop with "下载中断：无法连接音乐服务".
    driven_window window(unreachable_services());
    for (const row &row : rows) {
        CAPTURE(row.name);
        window.type(playlist_id_entry, row.playlist);
        window.type(song_id_entry, row.song);
        window.type(song_name_entry, L"");
        window.start_run(row.way, row.focus);
        window.loop_until([&] { return !window.text(song_name_entry).empty(); });
        CHECK(shown(window.text(song_name_entry)) == shown(invalid_id_text));
        // What was typed stays, to be mended.
        CHECK(window.text(playlist_id_entry) == row.playlist);
        CHECK(window.text(song_id_entry) == row.song);
        CHECK(window.text(start_button) == start_text);
    }
    CHECK(entries(window.save_folder()).empty());
}

TEST_CASE("a music service whose certificate no trusted CA issued stops the run, saying why")
{
    driven_window window(fake_services("rogue"));
    window.type(playlist_id_entry, L"1001");
    window.press_return(playlist_id_entry);
    window.loop_until([&] { return window.text(song_name_entry).starts_with(L"下载中断"); });

    CHECK(shown(window.text(song_name_entry)) == shown(L"下载中断：音乐服务的证书无效"));
    CHECK(window.text(start_button) == start_text);
    CHECK(files_in(window.save_folder() + L"\\测试者").empty());
}

TEST_CASE("a song the resolver has no audio for is named in the status field's tip")
{
    driven_window window(fake_services());
    window.type(playlist_id_entry, L"1002");
    window.click();
    window.loop_until([&] { return window.text(song_name_entry).starts_with(done_text); });

    CHECK(shown(window.text(song_name_entry)) == shown(L"下载完成，1 首失败"));
    CHECK_MESSAGE(window.tip_of(song_name_entry).find(L"缺失的歌") != std::wstring::npos,
                  shown(window.tip_of(song_name_entry)));
    const std::map<std::wstring, std::string> files = files_in(window.save_folder() + L"\\测试者");
    CHECK_MESSAGE(files.size() == 2, shown_names(files)); // and the list, without the failed song
    check_saved(files, L"晴天.mp3", "2001");
    CHECK(files.at(L"list.m3u8").find("缺失的歌") == std::string::npos);
}

TEST_CASE("closing the window mid-transfer ends the run at once and leaves no file")
{
    driven_window window(fake_services());
    window.type(song_id_entry, std::wstring(trickling_song_id.begin(), trickling_song_id.end()));
    window.click();
    // The bar within the song is the sign that its audio is arriving: once it shows, the user
    // closes the window.
    // The close is posted in a sample of its own, so that the run's pump takes it at once and
    // then meets the WM_QUIT it brings: the outer loop must still get that.
    bool seen = false;
    bool closed = false;
    canvas_colours mid_song{};
    double closed_at = 0;
    const auto close_mid_song = [&] {
        const double length = window.root.bar_length();
        if (seen && !closed) {
            ::PostMessageW(window.top(), WM_CLOSE, 0, 0);
            closed = true;
        } else if (!seen && length >= 2) {
            closed_at = length;
            mid_song = window.canvas_ends();
            seen = true;
        }
    };
    const int status = window.loop_until([] { return false; }, close_mid_song);

    REQUIRE(closed);
    CHECK(status == 0);
    CHECK_FALSE(window.root.is_shown());
    CHECK(closed_at < 260);
    // A bar begun at the left, far from the canvas's right end.
    CHECK(mid_song.left == green);
    CHECK(mid_song.right == white);
    // Neither the song nor a part of it, hidden or not.
    std::vector<std::wstring> left;
    for (const folder_entry &entry : entries(window.save_folder()))
        left.push_back(entry.name);
    CHECK_MESSAGE(left.empty(), shown_list(left));
}

TEST_CASE("closing the window with four songs in transfer leaves their folder as it was")
{
    driven_window window(fake_services());
    // The user's own file in the playlist's folder, from before the run.
    const std::wstring folder = window.save_folder() + L"\\测试者";
    const std::string notes = "not a song";
    REQUIRE(make_folders(folder));
    REQUIRE(write_file(folder + L"\\笔记.txt", notes));
    window.type(playlist_id_entry, wide_of(trickling_playlist_id));
    window.click();
    // Once four songs' files are being written beside it, the fifth song waiting, the user
    // closes the window.
    bool closed = false;
    std::vector<std::wstring> in_transfer;
    const auto close_with_four = [&] {
        if (closed)
            return;
        const std::vector<folder_entry> found = entries(folder);
        if (found.size() < 5)
            return;
        for (const folder_entry &entry : found)
            in_transfer.push_back(entry.name);
        ::PostMessageW(window.top(), WM_CLOSE, 0, 0);
        closed = true;
    };
    const int status = window.loop_until([] { return false; }, close_with_four);

    REQUIRE(closed);
    CHECK(status == 0);
    CHECK_FALSE(window.root.is_shown());
    // Four files of songs in transfer and the user's file, no fifth song's.
    CHECK_MESSAGE(in_transfer.size() == 5, shown_list(in_transfer));
    // No song, no part of one, hidden or not; the user's file as it was.
    std::vector<std::wstring> left;
    for (const folder_entry &entry : entries(folder))
        left.push_back(entry.name);
    CHECK_MESSAGE(left == std::vector<std::wstring>{L"笔记.txt"}, shown_list(left));
    CHECK(read_file(folder + L"\\笔记.txt") == notes);
    std::vector<std::wstring> saved;
    for (const folder_entry &entry : entries(window.save_folder()))
        saved.push_back(entry.name);
    CHECK_MESSAGE(saved == std::vector<std::wstring>{L"测试者"}, shown_list(saved));
}

TEST_CASE("a WM_QUIT that comes during a run ends the program's loop once the run is done")
{
    driven_window window(fake_services());
    window.type(playlist_id_entry, L"1001");
    window.click();
    // Taken by the run's pump, the quit must reach the loop around it, its code kept.
    bool posted = false;
    const int status =
        window.loop_until([] { return false; },
                          [&] {
                              const std::wstring label = window.text(start_button);
                              // Songs still to come, whichever are done.
                              if (!posted && label.ends_with(L"/3") && label != L"3/3") {
                                  ::PostQuitMessage(7);
                                  posted = true;
                              }
                          });

    REQUIRE(posted);
    CHECK(status == 7);
    CHECK(window.root.is_shown());
    CHECK(files_in(window.save_folder() + L"\\测试者").size() == 4); // and the list
}

TEST_CASE("the window's grid follows its size and its DPI")
{
    driven_window window(unreachable_services());
    CHECK(window.title() == L"Melvoran");
    CHECK(window.child_ids() == std::vector<int>{playlist_id_label, playlist_id_entry,
                                                 song_id_label, song_id_entry, song_name_label,
                                                 song_name_entry, canvas, start_button});
    CHECK(window.text(playlist_id_label) == L"歌单ID:");
    CHECK(window.text(song_id_label) == L"歌曲ID:");
    CHECK(window.text(song_name_label) == L"正在下载:");
    CHECK(window.text(start_button) == start_text);
    const RECT frame = window.frame();
    CHECK(frame.left == 600);
    CHECK(frame.top == 300);

    struct size_case {
        const char *name;
        UINT dpi;
        SIZE client;
    };
    const std::array<size_case, 3> cases{{
        {"as made: 260 x 100 at 96 DPI", 96, {260, 100}},
        {"made larger", 96, {500, 240}},
        {"moved to a monitor at 192 DPI", 192, {520, 200}},
    }};
    const int font_at_96 = window.font_height();
    for (const size_case &at : cases) {
        CAPTURE(at.name);
        if (at.dpi != 96)
            window.change_dpi(at.dpi, at.client);
        else if (at.client.cx != 260)
            window.resize_client(at.client);
        const RECT client = window.client();
        CHECK(client.right == at.client.cx);
        CHECK(client.bottom == at.client.cy);

        const RECT button = window.rect_of(start_button);
        const int column = button.right; // column 0 is the button's: it is the widest there
        const int row = window.rect_of(playlist_id_entry).bottom;
        CHECK(button.left == 0);
        for (const control_id label : {playlist_id_label, song_id_label, song_name_label}) {
            const RECT r = window.rect_of(label);
            CHECK(r.left >= 0);
            CHECK(r.right <= column);
            CHECK(r.bottom - r.top < row); // its text's height, not the row's
        }
        int top = 0;
        for (const control_id entry : {playlist_id_entry, song_id_entry, song_name_entry}) {
            const RECT r = window.rect_of(entry);
            CHECK(r.left == column);
            CHECK(r.right == client.right);
            CHECK(r.top == top);
            CHECK(r.bottom - r.top == row);
            top += row;
        }
        const RECT canvas_rect = window.rect_of(canvas);
        CHECK(canvas_rect.left == column);
        CHECK(canvas_rect.right == client.right);
        CHECK(canvas_rect.top == 3 * row);
        CHECK(canvas_rect.bottom - canvas_rect.top == ::MulDiv(26, static_cast<int>(at.dpi), 96));
        CHECK(button.top == 3 * row);
        CHECK(button.bottom == canvas_rect.bottom);
        CHECK(window.children_share_a_font());
        CHECK(window.font_height() == ::MulDiv(font_at_96, static_cast<int>(at.dpi), 96));
    }
}

namespace {

// Each case's name on stderr as it begins: under Wine, stdout reaches its pipe only when the
// program ends, so a case that hung would leave no word of which one it was.
class case_names : public doctest::IReporter {
public:
    explicit case_names(const doctest::ContextOptions &) {}
    void report_query(const doctest::QueryData &) override {}
    void test_run_start() override {}
    void test_run_end(const doctest::TestRunStats &) override {}
    void test_case_start(const doctest::TestCaseData &data) override
    {
        std::fprintf(stderr, "case: %s\n", data.m_name);
    }
    void test_case_reenter(const doctest::TestCaseData &) override {}
    void test_case_end(const doctest::CurrentTestCaseStats &) override {}
    void test_case_exception(const doctest::TestCaseException &) override {}
    void subcase_start(const doctest::SubcaseSignature &) override {}
    void subcase_end() override {}
    void log_assert(const doctest::AssertData &) override {}
    void log_message(const doctest::MessageData &) override {}
    void test_case_skipped(const doctest::TestCaseData &) override {}
};

} // namespace

REGISTER_LISTENER("case_names", 1, case_names);

int main(int argc, char **argv)
{
    std::vector<char *> for_doctest = take_given(argc, argv);
    for (const char *name : {"ca", "music", "resolver", "rogue", "images"})
        if (!has_given(name)) {
            std::fprintf(stderr,
                         "usage: %s ca=FILE music=PORT resolver=PORT rogue=PORT images=PORT "
                         "[doctest options]\n",
                         argv[0]);
            return 2;
        }
    doctest::Context context(static_cast<int>(for_doctest.size()), for_doctest.data());
    return context.run();
}
