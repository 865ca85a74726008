#include "support/app_under_test.h"
#include "support/at_next_pump.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/test_world.h"

#include <QDir>
#include <QTest>

// Qt Test calls the private slots as tests. A slot whose name ends in _data supplies the rows for
// the slot of the same name without that ending, which then runs once per row with everything
// built anew.
class run_control_test : public QObject {
    Q_OBJECT

    // Where a run leaves its state: idle, whatever happened in it.
    static void check_idle(const app_under_test &app, const scratch_directory &here)
    {
        // A failing check returns from this helper only: the test is marked as failed, but the
        // caller goes on with its next line.
        QVERIFY(app.playlist_entry()->text().isEmpty());
        QVERIFY(app.song_entry()->text().isEmpty());
        QCOMPARE(app.button()->text(), u"开始"_qs);
        QVERIFY(app.program->song_list.empty());
        QCOMPARE(app.program->index, 0);
        // A playlist run saves in a folder of its own below this one, so the path has to be back
        // at the base before the next run.
        QCOMPARE(qs(app.program->save_path), here.save_folder());
    }

private slots:
    void empty_input_shows_the_message_data()
    {
        QTest::addColumn<int>("key"); // 0: the button is clicked
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("button") << 0;
    }

    // With both entries empty a start is refused before it has any effect: no request goes out and
    // no folder is made.
    void empty_input_shows_the_message()
    {
        QFETCH(int, key);
        test_world world;
        auto &[here, music, resolver, app] = world;

        // The row's value picks the way of starting. Keypad Enter is sent with the keypad
        // modifier, as a real keypad sends it, so a shortcut that matches only the plain key would
        // fail its row.
        if (key)
            QTest::keyClick(app.playlist_entry(), Qt::Key(key),
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        else
            app.click_start();

        QCOMPARE(app.status()->text(), u"请输入有效的歌单ID或歌曲ID"_qs);
        QCOMPARE(app.button()->text(), u"开始"_qs);
        QVERIFY(!QFileInfo::exists(here.save_folder()));
        QVERIFY(music.requests().empty());
    }

    void playlist_wins_when_both_are_filled()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        // The playlist has no songs, so the run ends after one lookup and the resolver needs no
        // handler.
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", "[]")));

        // Typing alone starts nothing. The song entry is filled first, so that both hold an ID
        // when the playlist entry starts the run.
        QTest::keyClicks(app.song_entry(), u"99"_qs);
        app.start_with(app.playlist_entry(), u"42"_qs);

        const auto seen = music.requests();
        // A wrong count ends the test here, before seen[0] could read from an empty list.
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(seen[0].target, std::string("/api/playlist/detail?id=42"));
        // A playlist without songs leaves its title in the status, not 下载完成, and still gets its
        // folder.
        QCOMPARE(app.status()->text(), u"小明 的歌单"_qs);
        QVERIFY(QFileInfo(QDir(here.save_folder()).filePath(u"小明"_qs)).isDir());
        // The unused 99 is cleared as well: the reset empties both entries, not just the one that
        // was run.
        check_idle(app, here);
    }

    // Return starts a run from whichever widget has the focus, the status field too. Spaces
    // around an ID are dropped.
    void return_in_the_status_field_starts_a_run()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/song/detail/", answer(R"({"songs":[]})"));

        QTest::keyClicks(app.song_entry(), u" 7 "_qs);
        // The ID stays in the song entry while the focus moves away, so the key press reaches a
        // widget that is not an input field.
        app.status()->setFocus();
        QTest::keyClick(app.status(), Qt::Key_Return);

        const auto seen = music.requests();
        QCOMPARE(seen.size(), std::size_t{1});
        // %5B and %5D are the escaped square brackets: " 7 " is trimmed to 7 and sent both as id=7
        // and as the list [7].
        QCOMPARE(seen[0].target, std::string("/api/song/detail/?id=7&ids=%5B7%5D"));
        // A lookup that finds no song ends with the same message as a refused start. The request
        // count above tells the two apart.
        QCOMPARE(app.status()->text(), u"请输入有效的歌单ID或歌曲ID"_qs);
        // A single-song run makes the base folder even when it saves nothing.
        QVERIFY(QFileInfo(here.save_folder()).isDir());
        check_idle(app, here);
    }

    // What is not an ID is never sent: "1,2" would ask for two songs and save both names with
    // the audio of neither. The text stays in its entry to be mended.
    void text_that_is_no_id_asks_nothing_data()
    {
        // True types into the playlist entry, false into the song entry.
        QTest::addColumn<bool>("playlist");
        QTest::addColumn<QString>("typed");
        QTest::newRow("spaces only") << false << u"   "_qs;
        QTest::newRow("two ids") << false << u"1,2"_qs;
        // Put into the address unescaped, this would add a second parameter to the lookup.
        QTest::newRow("a query") << true << u"1&limit=5"_qs;
        // Larger than the greatest signed 64-bit number, 9223372036854775807, though it would
        // still fit an unsigned one.
        QTest::newRow("20 digits") << true << u"12345678901234567890"_qs;
        // Path and id look like a playlist link, so only the host can rule it out.
        QTest::newRow("a link of another host") << true << u"https://example.com/playlist?id=1"_qs;
    }

    void text_that_is_no_id_asks_nothing()
    {
        QFETCH(bool, playlist);
        QFETCH(QString, typed);
        test_world world;
        auto &[here, music, resolver, app] = world;

        app.start_with(playlist ? app.playlist_entry() : app.song_entry(), typed);

        QVERIFY(music.requests().empty());
        QCOMPARE(app.status()->text(), u"请输入有效的歌单ID或歌曲ID"_qs);
        // Compared with the text exactly as typed, so even the row of three spaces must come back
        // untrimmed.
        QCOMPARE((playlist ? app.playlist_entry() : app.song_entry())->text(), typed);
        QVERIFY(!QFileInfo::exists(here.save_folder()));
    }

    // The tooltip lists the last run's failures: a start refused before any request is no run
    // and leaves it; the next run that starts empties it.
    void refused_start_keeps_the_last_runs_failures()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", R"([{"name":"坏","id":1}])")));
        music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"好","id":2}]})"));
        // Song 1 gets a 404 and any other ID the audio of song 2, so the playlist run fails its
        // one song and the later single-song run succeeds.
        resolver.server().Get("/API/wyy/api.php",
                              [](const httplib::Request &request, httplib::Response &response) {
                                  if (request.get_param_value("id") == "1")
                                      response.status = 404;
                                  else
                                      response.set_content(audio_for("2"), "audio/mpeg");
                              });
        const QString failed = u"坏.mp3：未得到音频（HTTP 404）"_qs;

        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(app.status()->toolTip(), failed);

        // The playlist run's reset has emptied both entries, so this click is refused for lack of
        // input. The next start is refused for text that is no ID. The tooltip has to survive
        // both.
        app.click_start();
        QCOMPARE(app.status()->text(), u"请输入有效的歌单ID或歌曲ID"_qs);
        QCOMPARE(app.status()->toolTip(), failed);
        app.start_with(app.song_entry(), u"1,2"_qs);
        QCOMPARE(app.status()->text(), u"请输入有效的歌单ID或歌曲ID"_qs);
        QCOMPARE(app.status()->toolTip(), failed);

        // The refused "1,2" is still in the entry, and 2 has to stand there alone.
        app.song_entry()->clear();
        app.start_with(app.song_entry(), u"2"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QVERIFY(app.status()->toolTip().isEmpty());
    }

    // A link pasted as users paste it, in the app's share text: its kind decides, whichever
    // entry it was pasted into.
    void pasted_share_text_runs_its_playlist()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", R"([{"name":"晴天","id":1}])")));
        serve_audio(resolver);

        // Pasted: inserted at the cursor as a paste is.
        app.song_entry()->insert(
            u"分享xx创建的歌单「我的歌单」: "
            u"https://y.music.163.com/m/playlist?id=111&userid=9 (来自@网易云音乐)"_qs);
        // The text is already in the entry, so only the key is sent.
        QTest::keyClick(app.song_entry(), Qt::Key_Return);

        const auto seen = lookups(music);
        QCOMPARE(seen.size(), std::size_t{1});
        // The ID is taken from id=111. The userid=9 in the same link and the words around the link
        // play no part, and the playlist lookup is used although the text sits in the song entry.
        QCOMPARE(seen[0].target, std::string("/api/playlist/detail?id=111"));
        QCOMPARE(song_audio(QDir(here.save_folder()).filePath(u"小明/晴天.mp3"_qs)),
                 QByteArray::fromStdString(audio_for("1")));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app, here);
    }

    void failed_run_still_resets_and_the_window_stays_usable()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        std::string reply = "<html>busy</html>";
        // The handler holds reply by reference, so assigning a new text between the runs changes
        // what the second one receives.
        music.server().Get("/api/playlist/detail",
                           [&](const httplib::Request &, httplib::Response &response) {
                               response.set_content(reply, "application/json");
                           });

        // A song name left from earlier. The exact status text expected below has no room for it,
        // so the message for a failed lookup must not carry it.
        app.program->song_name.set("前一个");
        app.start_with(app.playlist_entry(), u"1"_qs);
        check_idle(app, here);
        // The body is HTML although its content type says JSON: the run breaks off on the content
        // and still resets.
        QCOMPARE(app.status()->text(), u"下载中断：音乐服务的回复无法识别"_qs);

        // The next playlist's folder lies directly in the base folder.
        reply = playlist_reply("小红", "[]");
        app.start_with(app.playlist_entry(), u"2"_qs);
        // The count covers both runs, one lookup each.
        QCOMPARE(music.requests().size(), std::size_t{2});
        QVERIFY(QFileInfo(QDir(here.save_folder()).filePath(u"小红"_qs)).isDir());
        check_idle(app, here);
    }

    // What is typed during a run belongs to the next one: it stays, and a start pressed for it
    // runs it once the run in hand has ended.
    void typed_during_a_run_data()
    {
        QTest::addColumn<bool>("entered");
        QTest::newRow("typed: it stays") << false;
        QTest::newRow("typed and entered: it runs next") << true;
    }

    // The keys arrive while the playlist's run is busy. That run must finish unharmed whether or
    // not Return was pressed.
    void typed_during_a_run()
    {
        QFETCH(bool, entered);
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", R"([{"name":"晴天","id":1}])")));
        music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"稻香"}]})"));
        serve_audio(resolver);
        // Delivered by the first event pump of the playlist's run.
        at_next_pump type([&] {
            // Reached through world because, before C++20, a lambda cannot capture a structured
            // binding such as app.
            QTest::keyClicks(world.app.song_entry(), u"5"_qs);
            if (entered)
                QTest::keyClick(world.app.song_entry(), Qt::Key_Return);
        });
        // Has to be posted before the start: start_with returns only after the run, which would be
        // too late to type into it.
        type.post();
        app.start_with(app.playlist_entry(), u"77"_qs);

        QVERIFY(QFileInfo(QDir(here.save_folder()).filePath(u"小明/晴天.mp3"_qs)).isFile());
        QVERIFY(app.playlist_entry()->text().isEmpty());
        const auto seen = lookups(music);
        if (entered) {
            QCOMPARE(seen.size(), std::size_t{2});
            QCOMPARE(seen.back().target, std::string("/api/song/detail/?id=5&ids=%5B5%5D"));
            // The second run is a single song, so its file lies in the base folder and not in 小明,
            // where the first run saved.
            QVERIFY(QFileInfo(QDir(here.save_folder()).filePath(u"稻香.mp3"_qs)).isFile());
            QCOMPARE(app.status()->text(), u"下载完成"_qs);
            check_idle(app, here);
        } else {
            // The 5 is still waiting in its entry, so check_idle, which wants both entries empty,
            // cannot be used here.
            QCOMPARE(seen.size(), std::size_t{1});
            QCOMPARE(app.song_entry()->text(), u"5"_qs);
            QCOMPARE(app.button()->text(), u"开始"_qs);
        }
    }

    void unreachable_service_stops_the_run()
    {
        scratch_directory here;
        fake_service resolver;
        services endpoints;
        {
            // Lives only long enough to give its address to endpoints. After this block the music
            // address has no service behind it.
            fake_service gone;
            endpoints = test_services(gone, resolver);
        }
        app_under_test app(endpoints);
        app.start_with(app.song_entry(), u"7"_qs);
        check_idle(app, here);
        // The run stops at the failed lookup and does not go on to ask for audio.
        QVERIFY(resolver.requests().empty());
    }

    // Computed afresh at every reset from the working directory of that moment.
    void base_folder_follows_the_working_directory()
    {
        scratch_directory first;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/song/detail/", answer(R"({"songs":[]})"));
        app_under_test app(test_services(music, resolver));
        QCOMPARE(qs(app.program->save_path), first.save_folder());

        // Becomes the working directory while the window still holds the path computed under
        // first.
        scratch_directory second;
        // The reset of this run moves save_path to second, and by the end of the run for 8 the
        // base folder exists there.
        app.start_with(app.song_entry(), u"7"_qs);
        QCOMPARE(qs(app.program->save_path), second.save_folder());
        app.start_with(app.song_entry(), u"8"_qs);
        QVERIFY(QFileInfo(second.save_folder()).isDir());
    }
};

// Creates the QApplication that widgets need. The moc include below is required because a Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(run_control_test)
#include "run_control_test.moc"
