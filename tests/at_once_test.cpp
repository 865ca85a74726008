#include "downloading/disk/song_file.h"
#include "downloading/disk/song_on_disk.h"
#include "support/app_under_test.h"
#include "support/at_next_pump.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/test_world.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A playlist of tracks 1 to n, named "song <id>".
std::string numbered_tracks(int n)
{
    std::string tracks = "[";
    for (int id = 1; id <= n; ++id)
        tracks += std::string(id > 1 ? "," : "") + R"({"name":"song )" + std::to_string(id) +
                  R"(","id":)" + std::to_string(id) + "}";
    return tracks + "]";
}

// Audio requests that are held until `together` of them are open at once, each released as
// soon as it belongs to such a group; it records the most ever open together. A client that
// never opens that many is released after the limit, so that its test fails rather than hangs.
class gathering_audio {
public:
    explicit gathering_audio(int together)
        : together(together)
    {
    }

    void serve(fake_service &resolver)
    {
        resolver.server().Get("/API/wyy/api.php", [this](const httplib::Request &request,
                                                         httplib::Response &response) {
            {
                std::unique_lock held(lock);
                most = std::max(most, ++open);
                const int group = groups;
                if (open >= together) {
                    ++groups;
                    gathered.notify_all();
                } else {
                    gathered.wait_for(held, 20s, [&] { return groups != group; });
                }
                // Closed before the answer leaves, so that the client's next request, sent
                // once it has this answer, never finds it still counted.
                --open;
            }
            response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
        });
    }

    int most_open() const
    {
        const std::scoped_lock held(lock);
        return most;
    }

private:
    const int together;
    mutable std::mutex lock;
    std::condition_variable gathered;
    int open = 0;
    int most = 0;
    int groups = 0;
};

// While set, one kind of file work (a sync, a look at what a name holds, a write into a folder)
// on the named files or folders waits until the test lets it through; a test that never does is
// let through after the limit, and fails rather than hangs. The threads that did that kind of
// work, on any file, are kept.
class held_file_work {
public:
    using observer = std::function<void(const std::filesystem::path &)>;
    held_file_work(void (*observe)(observer), QString file_name)
        : held_file_work(observe, QStringList{std::move(file_name)})
    {
    }
    held_file_work(void (*observe)(observer), QStringList file_names)
        : observe(observe)
        , file_names(std::move(file_names))
    {
        observe([this](const std::filesystem::path &path) {
            std::unique_lock held(lock);
            threads.push_back(std::this_thread::get_id());
            if (!this->file_names.contains(QString::fromStdString(path.filename().string())))
                return;
            ++waiting;
            if (!released.wait_for(held, 20s, [&] { return let_through; }))
                was_timed_out = true;
        });
    }
    ~held_file_work()
    {
        release();
        observe({});
    }
    held_file_work(const held_file_work &) = delete;
    held_file_work &operator=(const held_file_work &) = delete;

    bool is_waiting()
    {
        const std::scoped_lock held(lock);
        return waiting > 0;
    }
    // How many pieces of the work have come to be held.
    int held_count()
    {
        const std::scoped_lock held(lock);
        return waiting;
    }
    void release()
    {
        {
            const std::scoped_lock held(lock);
            let_through = true;
        }
        released.notify_all();
    }
    // Let through by the limit, not by the test: whoever waited for it was held up.
    bool timed_out()
    {
        const std::scoped_lock held(lock);
        return was_timed_out;
    }
    std::vector<std::thread::id> threads_seen()
    {
        const std::scoped_lock held(lock);
        return threads;
    }

private:
    void (*const observe)(observer);
    const QStringList file_names;
    std::mutex lock;
    std::condition_variable released;
    int waiting = 0;
    bool let_through = false;
    bool was_timed_out = false;
    std::vector<std::thread::id> threads;
};

// A song of that many bytes, each of a few neighbours different, beginning as audio_for(id) does.
std::string long_audio(const std::string &id, std::size_t size)
{
    std::string bytes = audio_for(id);
    for (std::size_t at = bytes.size(); at < size; ++at)
        bytes += static_cast<char>(at * 7 % 251);
    return bytes;
}

// Watches a run while one file's work is held: once ready() holds with the work waiting, posts
// an event to the window's thread and does meanwhile(); once the window has delivered it, a sign
// that its thread waits for no disk, lets the work through.
class window_answers_while_held {
public:
    window_answers_while_held(held_file_work &held, std::function<bool()> ready,
                              std::function<void()> meanwhile = {})
        : held(held)
        , ready(std::move(ready))
        , meanwhile(std::move(meanwhile))
    {
        QObject::connect(&watcher, &QTimer::timeout, [this] { look(); });
        watcher.start(0);
    }

    bool delivered() const { return was_delivered; }
    // Come to the end: the event delivered while the work was held, then the work let through.
    bool checked() const { return now == stage::checked; }

private:
    void look()
    {
        if (now == stage::before && held.is_waiting() && ready()) {
            posted.post();
            if (meanwhile)
                meanwhile();
            now = stage::posted;
        } else if (now == stage::posted && was_delivered) {
            now = stage::checked;
            held.release();
        }
    }

    held_file_work &held;
    const std::function<bool()> ready;
    const std::function<void()> meanwhile;
    bool was_delivered = false;
    at_next_pump posted{[this] { was_delivered = true; }};
    enum class stage { before, posted, checked } now = stage::before;
    QTimer watcher;
};

} // namespace

class at_once_test : public QObject {
    Q_OBJECT

private slots:
    // Eight songs, each answered only once four are asked for together: a run of fewer at once
    // never completes them (the audio service gives up waiting and the count fails), one of more
    // opens more connections than four.
    void four_songs_in_transfer_at_once()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", numbered_tracks(8))));
        gathering_audio audio(4);
        audio.serve(resolver);

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(audio.most_open(), 4);
        QVERIFY(resolver.connections() <= std::size_t{4});
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QStringList names{u"list.m3u8"_qs};
        for (int id = 1; id <= 8; ++id) {
            const QString name = u"song "_qs + QString::number(id) + u".mp3"_qs;
            names << name;
            QCOMPARE(song_audio(folder + u'/' + name),
                     QByteArray::fromStdString(audio_for(std::to_string(id))));
        }
        names.sort();
        QCOMPARE(listing(folder), names);
        QCOMPARE(resolver_ids(resolver),
                 (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    }

    // One song's sync is held on the disk: the window's thread still handles its events, the
    // other songs are saved, and the held song has no name until its sync is let through.
    void window_thread_never_waits_for_the_disk()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", numbered_tracks(4))));
        serve_audio(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        held_file_work sync(observe_syncs, u"song 1.mp3"_qs);

        QSignalSpy clicks(app.button(), &QPushButton::clicked);
        QStringList while_held;
        const window_answers_while_held watch(
            sync,
            [&] {
                while_held = listing(folder);
                return while_held.contains(u"song 2.mp3"_qs) &&
                       while_held.contains(u"song 3.mp3"_qs) &&
                       while_held.contains(u"song 4.mp3"_qs);
            },
            [&] { QTest::mouseClick(world.app.button(), Qt::LeftButton); });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QVERIFY(watch.checked());
        QVERIFY(watch.delivered());
        QCOMPARE(clicks.count(), 1); // the run began by Return
        QVERIFY(!while_held.contains(u"song 1.mp3"_qs));
        for (const QString &name : {u"song 2.mp3"_qs, u"song 3.mp3"_qs, u"song 4.mp3"_qs})
            QVERIFY2(while_held.contains(name), qPrintable(name));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(song_audio(folder + u"/song 1.mp3"_qs), QByteArray::fromStdString(audio_for("1")));
    }

    // Every song's sync is held on the disk: the songs whose audio is all in leave their places
    // among the transfers to the next ones, whose syncs come to be held too, but no more than
    // eight songs are in hand, so that a slow disk gathers no more. Once let through, all are
    // named.
    void songs_being_synced_leave_their_transfers_to_the_next()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", numbered_tracks(12))));
        serve_audio(resolver);
        QStringList songs;
        for (int id = 1; id <= 12; ++id)
            songs << u"song "_qs + QString::number(id) + u".mp3"_qs;
        held_file_work syncs(observe_syncs, songs);
        // A ninth song would be asked for at once; it is given a while to show.
        std::optional<std::chrono::steady_clock::time_point> eight_held;
        std::vector<std::string> asked_while_held;
        const window_answers_while_held watch(syncs, [&] {
            if (syncs.held_count() < 8)
                return false;
            const auto now = std::chrono::steady_clock::now();
            if (!eight_held)
                eight_held = now;
            if (now - *eight_held < 300ms)
                return false;
            asked_while_held = resolver_ids(world.resolver);
            return true;
        });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QVERIFY(watch.checked());
        QVERIFY(!syncs.timed_out());
        QCOMPARE(syncs.held_count(), 12);
        QCOMPARE(asked_while_held,
                 (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        for (int id = 1; id <= 12; ++id)
            QCOMPARE(song_audio(folder + u"/song "_qs + QString::number(id) + u".mp3"_qs),
                     QByteArray::fromStdString(audio_for(std::to_string(id))));
    }

    // What each name holds is looked at by the disk workers, never on the window's thread: while
    // the look at the first song's is held, the window handles its events and the songs after it
    // are saved, kept or failed, each counted.
    void window_thread_never_looks_at_the_disk()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", numbered_tracks(4))));
        serve_audio(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        // Song 2 saved before files carried an id, song 4's name taken by a folder.
        QVERIFY(QDir().mkpath(folder + u"/song 4.mp3"_qs));
        QVERIFY(write_file(folder + u"/song 2.mp3"_qs, QByteArray::fromStdString(audio_for("2"))));
        held_file_work look(observe_looks, u"song 1.mp3"_qs);

        const window_answers_while_held watch(
            look, [&] { return world.app.button()->text() == u"3/4"_qs; });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QVERIFY(watch.checked());
        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "3"}));
        QCOMPARE(song_audio(folder + u"/song 1.mp3"_qs), QByteArray::fromStdString(audio_for("1")));
        const std::vector<std::thread::id> threads = look.threads_seen();
        QCOMPARE(threads.size(), std::size_t{4});
        for (const std::thread::id thread : threads)
            QVERIFY(thread != std::this_thread::get_id());
    }

    // A folder's making, a song's sync as the window closes, the folders' syncs after the run has
    // stopped: while each is held, the window still handles its events, and the song held is
    // named whole all the same.
    void window_thread_never_waits_for_a_run_end_data()
    {
        QTest::addColumn<bool>("folder_call"); // else a song's sync
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("closed_first"); // before the held call, else while it is held
        QTest::newRow("the creator's folder made") << true << u"小明"_qs << false;
        QTest::newRow("the folders synced after a stop") << true << u"网易云音乐"_qs << true;
        QTest::newRow("a song synced as the window closes") << false << u"song 1.mp3"_qs << false;
    }
    void window_thread_never_waits_for_a_run_end()
    {
        QFETCH(bool, folder_call);
        QFETCH(QString, held);
        QFETCH(bool, closed_first);
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", numbered_tracks(1))));
        at_next_pump close([&] { world.app.root->close(); });
        resolver.server().Get(
            "/API/wyy/api.php", [&](const httplib::Request &request, httplib::Response &response) {
                if (closed_first)
                    close.post();
                response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
            });
        held_file_work work(folder_call ? observe_folder_calls : observe_syncs, held);
        const bool closing = !folder_call;
        const window_answers_while_held watch(
            work, [] { return true; },
            [&] {
                if (closing)
                    world.app.root->close();
            });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QVERIFY(watch.checked());
        QVERIFY(!work.timed_out());
        for (const std::thread::id thread : work.threads_seen())
            QVERIFY(thread != std::this_thread::get_id());
        const QString song = QDir(here.save_folder()).filePath(u"小明/song 1.mp3"_qs);
        if (closed_first)
            QVERIFY(!app.root->isVisible());
        else
            QCOMPARE(song_audio(song), QByteArray::fromStdString(audio_for("1")));
        if (!closing && !closed_first)
            QCOMPARE(app.status()->text(), u"下载完成"_qs);
    }

    // A disk that takes none of a song's bytes for longer than the stall limit holds its writer
    // full, and the transfer paused: that is no silence of the peer. Once the writer has room the
    // transfer goes on, and the song is saved whole from its one request.
    void transfer_paused_for_the_disk_is_no_stall()
    {
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", numbered_tracks(1))));
        // Far more than the writer holds and the connection carries while it is paused.
        const std::string song = long_audio("1", std::size_t{32} << 20);
        std::atomic<std::size_t> sent{0};
        const auto send = [&](size_t offset, size_t left, httplib::DataSink &sink) {
            const std::size_t piece = std::min(left, 256 * std::size_t{1024});
            if (!sink.write(song.data() + offset, piece))
                return false;
            sent = offset + piece;
            return true;
        };
        resolver.server().Get("/API/wyy/api.php",
                              [&](const httplib::Request &, httplib::Response &response) {
                                  response.set_content_provider(song.size(), "audio/mpeg", send);
                              });
        services endpoints = test_services(music, resolver);
        endpoints.stall_timeout = 1s;
        app_under_test app(endpoints);
        held_file_work writes(observe_writes, u"小明"_qs);
        std::size_t sent_while_held = 0;
        std::optional<std::chrono::steady_clock::time_point> held_since;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!held_since && writes.is_waiting())
                held_since = now;
            if (held_since && now - *held_since >= 1500ms) {
                sent_while_held = sent;
                writes.release();
                watcher.stop();
            }
        });
        watcher.start(0);

        app.start_with(app.playlist_entry(), u"77"_qs);

        QVERIFY2(sent_while_held > 0 && sent_while_held < song.size(),
                 qPrintable(QString::number(sent_while_held)));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(song_audio(QDir(here.save_folder()).filePath(u"小明/song 1.mp3"_qs)),
                 QByteArray::fromStdString(song));
        QCOMPARE(resolver_ids(resolver), std::vector<std::string>{"1"});
    }

    // The disk holds a song's first bytes while its last ones come in, so that its naming waits
    // behind them, and the window is closed: the run ends its transfers at once, the song still
    // in transfer is not kept, and the song all in is named, whole, once the disk has done what
    // it was handed.
    void song_all_in_is_named_after_the_window_closes()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", numbered_tracks(2))));
        held_file_work writes(observe_writes, u"小明"_qs);
        std::thread letting_through;
        // Two pumps after song 1's last byte was sent, the run has read it and handed the song's
        // naming to the disk. Song 2 is asked for beside it, and may be asked later than song 1
        // has come in whole: the window is closed only once both have sent what they send, so
        // that song 2 is in transfer then. The disk is let through once the run has ended.
        std::atomic<int> sends_left{2};
        int pumps_to_wait = 2;
        at_next_pump close([&] {
            if (pumps_to_wait-- > 0) {
                close.post();
                return;
            }
            world.app.root->close();
            letting_through = std::thread([&writes] {
                std::this_thread::sleep_for(500ms);
                writes.release();
            });
        });
        const std::string song = long_audio("1", std::size_t{1} << 20);
        std::atomic<bool> released{false};
        resolver.server().Get(
            "/API/wyy/api.php", [&](const httplib::Request &request, httplib::Response &response) {
                if (request.get_param_value("id") == "1") {
                    response.set_content_provider(
                        song.size(), "audio/mpeg",
                        [&](size_t offset, size_t left, httplib::DataSink &sink) {
                            if (!sink.write(song.data() + offset, left))
                                return false;
                            if (--sends_left == 0)
                                close.post();
                            return true;
                        });
                    return;
                }
                // Song 2 sends a little and holds the rest back.
                response.set_content_provider(1000000, "audio/mpeg",
                                              [&](size_t offset, size_t, httplib::DataSink &sink) {
                                                  if (offset == 0) {
                                                      const std::string piece(100000, 'x');
                                                      if (!sink.write(piece.data(), piece.size()))
                                                          return false;
                                                      if (--sends_left == 0)
                                                          close.post();
                                                      return true;
                                                  }
                                                  for (int i = 0; i < 1000 && !released; ++i)
                                                      std::this_thread::sleep_for(10ms);
                                                  return false;
                                              });
            });

        app.start_with(app.playlist_entry(), u"77"_qs);
        released = true;
        if (letting_through.joinable())
            letting_through.join();

        QVERIFY(!app.root->isVisible());
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QCOMPARE(listing(folder), QStringList{u"song 1.mp3"_qs});
        QCOMPARE(song_audio(folder + u"/song 1.mp3"_qs), QByteArray::fromStdString(song));
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "2"}));
    }

    // The first song is held back until the three beside it have ended, one of them failed:
    // the status names the first all along, the counter and the bar only grow, the end counts
    // the failure, and the list has the songs in the playlist's order, not the order they ended.
    void progress_of_songs_at_once()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", numbered_tracks(4))));
        std::atomic<bool> others_done{false};
        resolver.server().Get("/API/wyy/api.php",
                              [&](const httplib::Request &request, httplib::Response &response) {
                                  const std::string id = request.get_param_value("id");
                                  if (id == "1")
                                      for (int i = 0; i < 2000 && !others_done; ++i)
                                          std::this_thread::sleep_for(10ms);
                                  if (id == "3") {
                                      response.status = 404;
                                      return;
                                  }
                                  response.set_content(audio_for(id), "audio/mpeg");
                              });
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);

        struct shown {
            double bar;
            int done;
            QString status;
        };
        std::vector<shown> seen;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const QString label = world.app.button()->text();
            if (!label.contains(u'/'))
                return;
            seen.push_back({world.app.root->processbar->rect().width(),
                            label.section(u'/', 0, 0).toInt(), world.app.status()->text()});
            // Songs 2 and 4 saved, 3 failed: three done while the first is in transfer.
            if (!others_done && seen.back().done == 3)
                others_done = true;
        });
        sampler.start(0);

        app.start_with(app.playlist_entry(), u"77"_qs);
        sampler.stop();

        QVERIFY(others_done);
        QVERIFY(!seen.empty());
        for (std::size_t at = 1; at < seen.size(); ++at) {
            QVERIFY(seen[at - 1].bar <= seen[at].bar);
            QVERIFY(seen[at - 1].done <= seen[at].done);
        }
        for (const shown &at : seen)
            if (at.done < 4)
                QCOMPARE(at.status, u"song 1.mp3"_qs);
        QVERIFY(std::any_of(seen.begin(), seen.end(),
                            [](const shown &at) { return at.done == 3 && at.bar == 195.0; }));
        QCOMPARE(seen.back().done, 4);
        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        QCOMPARE(app.status()->toolTip(), u"song 3.mp3：未得到音频（HTTP 404）"_qs);
        QCOMPARE(listing(folder), (QStringList{u"list.m3u8"_qs, u"song 1.mp3"_qs, u"song 2.mp3"_qs,
                                               u"song 4.mp3"_qs}));
        QStringList listed;
        for (const QString &line :
             QString::fromUtf8(read_file(folder + u"/list.m3u8"_qs)).split(u'\n'))
            if (!line.isEmpty() && !line.startsWith(u'#'))
                listed << line;
        QCOMPARE(listed, (QStringList{u"song 1.mp3"_qs, u"song 2.mp3"_qs, u"song 4.mp3"_qs}));
    }
};

QTEST_MAIN(at_once_test)
#include "at_once_test.moc"
