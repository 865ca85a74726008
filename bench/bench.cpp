/*
 * Measures six figures of the program against curl, plain JSON parsing and a bare Qt program, and
 * prints each to stdout with a verdict on its goal. Two fake services in this process hand out
 * generated playlists and audio; the program is driven mostly through its own widgets, and what it
 * saves is compared byte for byte with what was served. The figures run in a fixed order, since
 * the connection and re-run figures reuse the times, handshake counts and saved songs of the
 * throughput figure. Whatever goes wrong is thrown and ends the benchmark in main, so a figure is
 * printed only after its checks have passed.
 */
#include "downloading/service_query.h"
#include "support/app_under_test.h"
#include "support/fake_service.h"
#include "support/replies.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/ssl.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// These are 64-bit, so sizes built from them are computed in 64 bits as well.
constexpr qint64 kib = 1024;
constexpr qint64 mib = 1024 * kib;

// The defaults of a run. parse_settings shows them in the help and replaces them from the command
// line, where the two sizes are given in KiB but kept here in bytes.
struct settings {
    int songs = 50;
    qint64 song_bytes = 4 * mib;
    int runs = 5;
    qint64 big_bytes = 256 * mib;
    int tracks = 100'000;
    int startup_runs = 20;
};

// The id the resolver is asked for by the run of one big song.
constexpr std::uint64_t big_song = 900'001;

// Takes its own copy to sort, so the caller's list keeps the order of the runs. An even count
// gives the mean of the two middle values: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives 2.5.
double median(std::vector<double> values)
{
    // With no values, middle - 1 below would wrap round and index far outside the vector.
    if (values.empty())
        throw std::logic_error("median of nothing");
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The clock must have been started; reading it does not stop it, so one clock can give several
// readings, as the parse timing of figure 5 does.
double seconds(const QElapsedTimer &clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Rounds for display only. The verdicts compare the unrounded value, so a ratio of 1.0504 prints
// as 1.050 and is still MISSED against 1.05.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Figures go to stdout and progress notes to stderr, so a redirected stdout holds the results
// alone. The flush at each line makes them show as they come.
void print_figure(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

void note(const QString &line)
{
    std::cerr << "melvoran_bench: " << line.toStdString() << std::endl;
}

// Song audio made on the fly: byte p of song s is block[(p + s * shift) % block size]. Songs
// differ, a chunk out of place shows, and no song is ever held whole in memory.
class generated_audio {
public:
    generated_audio()
        : block(block_size, '\0')
    {
        // A fixed seed, so the block is the same from one start of the benchmark to the next.
        std::mt19937 random(20240601);
        std::uniform_int_distribution<int> byte(0, 255);
        for (char &c : block)
            c = static_cast<char>(byte(random));
    }

    // The song's bytes from the offset on, as many as lie contiguous in the block (at most
    // max_piece and at most length).
    std::string_view piece(std::uint64_t song, std::uint64_t offset, std::uint64_t length) const
    {
        // Song 2 at offset 0 starts at 2 * 4099 = 8198 in the block. Near the block's end the
        // piece is cut short: at start 1048000 only 577 bytes remain, and the caller asks again
        // from the next offset, which wraps to 0.
        const std::size_t start = (offset + song * shift) % block.size();
        return std::string_view(block).substr(
            start, std::min<std::uint64_t>({length, block.size() - start, max_piece}));
    }

    // Compares the file with the generated song piece by piece, so even the big song is checked
    // without loading it whole. A missing file or a wrong size fails before any byte is read.
    bool holds(const QString &path, std::uint64_t song, qint64 size) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() != size)
            return false;
        const auto total = static_cast<std::uint64_t>(size);
        for (std::uint64_t offset = 0; offset < total;) {
            const std::string_view expected = piece(song, offset, total - offset);
            // A short or failed read gives fewer bytes than expected, which compares as unequal
            // and so counts as a mismatch.
            const QByteArray got = file.read(static_cast<qint64>(expected.size()));
            if (std::string_view(got.constData(), static_cast<std::size_t>(got.size())) != expected)
                return false;
            // Ends for certain: with length above 0, piece gives at least one byte, as its start
            // lies inside the block.
            offset += expected.size();
        }
        return true;
    }

private:
    // One byte more than 1 MiB, so the pattern does not repeat at chunk sizes that are powers of
    // two: offset 1 MiB reads from block position 1048576, not from 0 again, and a chunk misplaced
    // by 1 MiB is noticed.
    static constexpr std::size_t block_size = 1024 * 1024 + 1;
    // Shares no factor with block_size, so song ids below 1048577, big_song among them, each start
    // at a different place in the block.
    static constexpr std::uint64_t shift = 4099;
    static constexpr std::uint64_t max_piece = std::uint64_t{256} * 1024;
    std::string block;
};

// The one source of the songs' names: the playlist, curl's output files and check_songs must agree
// on it. Pads to two digits, so 7 gives "song 07" and 120 gives "song 120".
QString song_name(int song)
{
    return QStringLiteral("song %1").arg(song, 2, 10, QChar(u'0'));
}

// The track ids are 1 to songs, the same numbers bench_services files the audio sizes under; a
// track outside them would get a 404 from the resolver.
std::string bench_playlist(int songs)
{
    std::string tracks = "[";
    for (int song = 1; song <= songs; ++song) {
        if (song > 1)
            tracks += ',';
        tracks += R"({"name":")" + song_name(song).toStdString() + R"(","id":)" +
                  std::to_string(song) + '}';
    }
    return playlist_reply("bench", tracks + ']');
}

// A playlist whose tracks carry, as the service's do, more than the two fields the program
// reads: artists, album and a few more, some 400 bytes a track. Every tenth name has a "/".
std::string large_playlist(int tracks)
{
    std::string reply = R"({"code":200,"result":{"id":1,"name":"large","trackCount":)" +
                        std::to_string(tracks) +
                        R"(,"creator":{"nickname":"收藏家","userId":1},"tracks":[)";
    for (int i = 0; i < tracks; ++i) {
        if (i > 0)
            reply += ',';
        // The six values go in through one arg call, which replaces all the markers in a single
        // pass. Twelve tracks in a row share an album and the artists repeat after 5000, while the
        // track ids stay distinct.
        reply +=
            QStringLiteral(
                R"({"name":"第%1%2","id":%3,"position":%1,"alias":[],"duration":%4,)"
                R"("popularity":95.0,"fee":8,"mvid":0,"artists":[{"name":"歌手%5","id":%5,)"
                R"("picUrl":null,"alias":[]}],"album":{"name":"专辑%6","id":%6,)"
                R"("picUrl":"https://example.invalid/cover/%6.jpg",)"
                R"("publishTime":1500000000000},"commentThreadId":"R_SO_4_%3",)"
                R"("mp3Url":null})")
                .arg(QString::number(i),
                     i % 10 == 0 ? QStringLiteral("首歌/Live") : QStringLiteral("首歌"),
                     QString::number(1'800'000'000LL + i), QString::number(180'000 + i % 120'000),
                     QString::number(10'000 + i % 5'000), QString::number(70'000'000 + i / 12))
                .toStdString();
    }
    return reply + "]}}";
}

// Made in one place because the service stores the playlist under this id and figure 5 asks for it
// by the same one.
QString large_playlist_id(int tracks)
{
    return QStringLiteral("large-%1").arg(tracks);
}

// The two fake services with everything the figures ask of them, made before the first request.
class bench_services {
public:
    // The handlers keep a reference to audio, which must therefore outlive this object, and read
    // the two maps while requests are served, so the maps are filled here and left unchanged
    // afterwards.
    bench_services(const settings &config, const generated_audio &audio)
    {
        playlists.emplace("bench", bench_playlist(config.songs));
        // Figure 5 looks up both sizes to see how the time grows when the tracks double.
        for (const int tracks : {config.tracks, 2 * config.tracks})
            playlists.emplace(large_playlist_id(tracks).toStdString(), large_playlist(tracks));
        for (int song = 1; song <= config.songs; ++song)
            audio_sizes.emplace(std::to_string(song), config.song_bytes);
        audio_sizes.emplace(std::to_string(big_song), config.big_bytes);

        // Served in pieces from the one copy, so the service adds no copy of its own to a run.
        music.server().Get("/api/playlist/detail",
                           [this](const httplib::Request &request, httplib::Response &response) {
                               const auto found = playlists.find(request.get_param_value("id"));
                               if (found == playlists.end()) {
                                   response.status = 404;
                                   return;
                               }
                               const std::string &body = found->second;
                               // The server calls the provider again with a new offset until the
                               // whole body is sent, at most 1 MiB at a time. The body may be held
                               // by reference, since an entry of a std::map stays where it is.
                               response.set_content_provider(
                                   body.size(), "application/json;charset=UTF-8",
                                   [&body](size_t offset, size_t length, httplib::DataSink &sink) {
                                       const std::size_t piece = std::min<size_t>(length, mib);
                                       return sink.write(body.data() + offset, piece);
                                   });
                           });
        // Gives the same name whatever id is asked for, which is why the memory figure looks for
        // "big song.mp3".
        music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"big song"}]})"));
        resolver.server().Get("/API/wyy/api.php", [this, &audio](const httplib::Request &request,
                                                                 httplib::Response &response) {
            const std::string id = request.get_param_value("id");
            const auto found = audio_sizes.find(id);
            if (found == audio_sizes.end()) {
                response.status = 404;
                return;
            }
            // Cannot throw here: the id has just been found among the keys, and those were all
            // made with std::to_string.
            const std::uint64_t song = std::stoull(id);
            response.set_content_provider(
                static_cast<size_t>(found->second), "audio/mpeg",
                [&audio, song](size_t offset, size_t length, httplib::DataSink &sink) {
                    // piece may give less than the length asked for; the server then comes back
                    // for the rest at the offset it has reached.
                    const std::string_view piece = audio.piece(song, offset, length);
                    return sink.write(piece.data(), piece.size());
                });
        });
    }

    services endpoints() const { return test_services(music, resolver); }

    // Built with the program's own resolver_query, so curl fetches a song by the same kind of
    // request.
    QString audio_url(int song) const
    {
        return resolver.endpoint().origin() + resolver_query(QString::number(song));
    }

    const std::string &playlist(const QString &id) const { return playlists.at(id.toStdString()); }

    // Counts since the services began. A caller that wants one run's share takes the difference of
    // two readings, as with the handshakes below.
    std::size_t resolver_requests() const { return resolver.requests().size(); }

    // TLS handshakes the resolver completed, as OpenSSL counts them.
    long resolver_handshakes() { return SSL_CTX_sess_accept_good(resolver.server().ssl_context()); }

private:
    // The maps stand before the services and are thus destroyed after them, because the handlers
    // read them for as long as a service can answer.
    std::map<std::string, std::string> playlists;
    std::map<std::string, qint64> audio_sizes;
    fake_service music;
    fake_service resolver;
};

// Called while bench is being constructed, so a missing tool stops the benchmark before anything
// is measured.
QString find_tool(const char *name)
{
    QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        throw std::runtime_error(std::string("no ") + name + " on the PATH");
    return path;
}

// Waits for the program to end, so a clock around the call covers its start as well as its work.
// Its stdout is dropped; its stderr passes through, so its own error message is seen.
void run_tool(const QString &program, const QStringList &arguments,
              const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // False for a program that could not start as well as for one still running after ten minutes.
    // A crash or a non-zero exit code throws too, so a failed run cannot pass for a fast one.
    if (!process.waitForFinished(600'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(
            (program + QStringLiteral(" failed: ") + process.errorString()).toStdString());
}

// The working directory becomes the folder, and the program's base save folder with it.
void enter(app_under_test &app, const QString &folder)
{
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder))
        throw std::runtime_error("cannot enter " + folder.toStdString());
    app.program->reset();
}

// Clearing up between runs is what keeps the disk use within the estimate of check_room.
void remove_folder(const QString &folder)
{
    if (!QDir(folder).removeRecursively())
        throw std::runtime_error("cannot remove " + folder.toStdString());
}

// Starts a run as a user would, typing into the entry and pressing Return, and gives the
// seconds from the key press until the status shows 下载完成.
double timed_run(app_under_test &app, QLineEdit *entry, const QString &typed)
{
    // The typing is not timed. The status is watched through a signal, and textChanged fires only
    // when the text differs, so a 下载完成 left by the run before does not count as this run's end.
    QElapsedTimer clock;
    double done = -1;
    const QMetaObject::Connection watch =
        QObject::connect(app.status(), &QLineEdit::textChanged, [&](const QString &text) {
            // Only the first 下载完成 sets the time; -1 means that it has not come yet.
            if (done < 0 && text == u"下载完成")
                done = seconds(clock);
        });
    QTest::keyClicks(entry, typed);
    clock.start();
    // The run has to finish while this key press is handled: no event loop is run afterwards to
    // wait for it, and a status not reached by then is reported as a failure.
    QTest::keyClick(entry, Qt::Key_Return);
    // The watcher refers to this function's local variables and must be gone before they are.
    QObject::disconnect(watch);
    if (done < 0)
        throw std::runtime_error("the run of " + typed.toStdString() + " did not end in 下载完成");
    return done;
}

// Reads one field of the process's own status: for "VmRSS:" a line "VmRSS:   51200 kB" loses its
// label and surrounding blanks, and the part before the space gives 51200.
qint64 status_kib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read /proc/self/status");
    const QByteArray wanted(field);
    // Reads until a line comes back empty, which means the end; even a blank line would still hold
    // its newline.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLongLong();
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

// From here on VmHWM is the peak over the current resident size.
void reset_peak_memory()
{
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    // QFile buffers the write, so only the flush hands it to the kernel and shows whether it was
    // accepted.
    if (!clear_refs.open(QIODevice::WriteOnly) || clear_refs.write("5") != 1 || !clear_refs.flush())
        throw std::runtime_error("cannot reset the peak resident size");
}

// Holds the services, the program under test and the results that pass from one figure to another.
// throughput_and_connections must come first: connections reads handshakes, and rerun needs
// program_times and kept_run.
class bench {
public:
    bench(const settings &config, QString work_folder)
        : config(config)
        , work(std::move(work_folder))
        , service(config, audio)
        , app(service.endpoints())
        , curl(find_tool("curl"))
        , sync(find_tool("sync"))
    {
    }

    void throughput_and_connections();
    void memory();
    void connections();
    void rerun();
    void large_playlists();
    void startup();

private:
    QString folder(const QString &name) const { return QDir(work).filePath(name); }
    // Where the program puts the songs of the playlist named "bench" below its base folder.
    QString saved_songs(const QString &root) const
    {
        return QDir(root).filePath(QStringLiteral("网易云音乐/bench"));
    }
    void check_songs(const QString &songs_folder) const;
    double curl_run(const QString &into);

    // The order of these members matters: service is built from config and refers to audio, and
    // app is given the endpoints of service. Destruction runs the other way, so the program goes
    // before the services it talks to.
    settings config;
    QString work;
    generated_audio audio;
    bench_services service;
    app_under_test app;
    QString curl;
    QString sync;

    std::vector<double> program_times;
    std::vector<long> handshakes;
    QString kept_run; // the last run of figure 1, with its songs, for the re-run
};

// Used on the program's folder and on curl's alike, so that neither time counts unless every song
// arrived whole. Throws at the first song that does not match.
void bench::check_songs(const QString &songs_folder) const
{
    for (int song = 1; song <= config.songs; ++song) {
        const QString path = QDir(songs_folder).filePath(song_name(song) + QStringLiteral(".mp3"));
        if (!audio.holds(path, static_cast<std::uint64_t>(song), config.song_bytes))
            throw std::runtime_error(path.toStdString() + " does not hold its song");
    }
}

// curl fetching every song over one connection into its file, then each file and the folder
// synced to disk: the durability the program gives its songs.
double bench::curl_run(const QString &into)
{
    // --fail turns an HTTP error into a failing exit code, which run_tool throws on, instead of an
    // error page saved as a song. --cacert makes curl accept the certificate of the test service.
    QStringList arguments{QStringLiteral("--silent"), QStringLiteral("--show-error"),
                          QStringLiteral("--fail"), QStringLiteral("--cacert"),
                          QString::fromStdString(test_cert("ca.pem"))};
    QStringList synced;
    for (int song = 1; song <= config.songs; ++song) {
        synced << QDir(into).filePath(song_name(song) + QStringLiteral(".mp3"));
        // curl pairs each --output with a URL in the order given, so every song needs its own.
        arguments << QStringLiteral("--output") << synced.back() << service.audio_url(song);
    }
    synced << into;

    // The clock spans both tools, their process starts included; the list of arguments is made
    // before it starts.
    QElapsedTimer clock;
    clock.start();
    run_tool(curl, arguments);
    run_tool(sync, synced);
    return seconds(clock);
}

// The program and curl take turns within each run, so a machine that slows down or speeds up over
// time affects both sides and not just one.
void bench::throughput_and_connections()
{
    std::vector<double> curl_times;
    for (int run = 0; run < config.runs; ++run) {
        const QString program_root = folder(QStringLiteral("program-%1").arg(run));
        enter(app, program_root);
        ::sync(); // each run starts with nothing left to write back
        const long handshakes_before = service.resolver_handshakes();
        program_times.push_back(timed_run(app, app.playlist_entry(), QStringLiteral("bench")));
        handshakes.push_back(service.resolver_handshakes() - handshakes_before);
        check_songs(saved_songs(program_root));
        // The earlier run is removed only once the new one has been checked. Then the kept run and
        // curl's copy are the most that lie on disk together, the two sets check_room allows for.
        if (!kept_run.isEmpty())
            remove_folder(kept_run);
        kept_run = program_root;

        const QString curl_root = folder(QStringLiteral("curl-%1").arg(run));
        if (!QDir().mkpath(curl_root))
            throw std::runtime_error("cannot make " + curl_root.toStdString());
        ::sync();
        curl_times.push_back(curl_run(curl_root));
        check_songs(curl_root);
        remove_folder(curl_root);
        note(QStringLiteral("figure 1: program %1 s, curl + sync %2 s")
                 .arg(fixed(program_times.back(), 3), fixed(curl_times.back(), 3)));
    }

    const double program = median(program_times);
    const double fetched = median(curl_times);
    // With medians of 2.06 s and 2.00 s the ratio is 1.03 and the goal is met; 2.20 s against 2.00
    // s gives 1.10 and misses it.
    const double ratio = program / fetched;
    print_figure(QStringLiteral("figure 1, throughput: %1 x curl (goal at most 1.05): %2; "
                                "program %3 s, curl + sync %4 s, medians of %5 runs each of "
                                "%6 songs of %7 KiB")
                     .arg(fixed(ratio, 3), QString::fromLatin1(verdict(ratio <= 1.05)),
                          fixed(program, 3), fixed(fetched, 3))
                     .arg(config.runs)
                     .arg(config.songs)
                     .arg(config.song_bytes / kib));
}

void bench::memory()
{
    note(QStringLiteral("figure 2: one song of %1 KiB").arg(config.big_bytes / kib));
    const QString root = folder(QStringLiteral("memory"));
    enter(app, root);
    ::sync();
    // Must come right before the run: otherwise the peak could stem from an earlier moment, such
    // as the making of the large playlists.
    reset_peak_memory();
    const qint64 before = status_kib("VmRSS:");
    timed_run(app, app.song_entry(), QString::number(big_song));
    const qint64 peak = status_kib("VmHWM:");
    if (!audio.holds(QDir(root).filePath(QStringLiteral("网易云音乐/big song.mp3")), big_song,
                     config.big_bytes))
        throw std::runtime_error("the big song was not saved whole");
    remove_folder(root);

    // Only the growth over the size before the run counts. From 60000 KiB to a peak of 340000 KiB
    // is 280000 KiB, which for a body of 256 MiB (262144 KiB) gives 1.068.
    const double ratio =
        static_cast<double>((peak - before) * kib) / static_cast<double>(config.big_bytes);
    print_figure(QStringLiteral("figure 2, memory: %1 x body (goal at most 1.10): %2; peak "
                                "resident %3 KiB over %4 MiB before the run, body %5 MiB")
                     .arg(fixed(ratio, 3), QString::fromLatin1(verdict(ratio <= 1.10)))
                     .arg(peak - before)
                     .arg(fixed(static_cast<double>(before) / kib, 1))
                     .arg(fixed(static_cast<double>(config.big_bytes) / mib, 1)));
}

// Judges the worst run, not the median: counts of 1, 1 and 2 give 2 and MISSED. Needs at least one
// run of figure 1, as there is no largest element of an empty list.
void bench::connections()
{
    const long most = *std::max_element(handshakes.begin(), handshakes.end());
    QStringList each;
    for (const long count : handshakes)
        each << QString::number(count);
    print_figure(QStringLiteral("figure 3, connections: %1 (goal 1): %2; TLS connections the "
                                "resolver accepted in each run of figure 1: %3")
                     .arg(most)
                     .arg(QString::fromLatin1(verdict(most == 1)), each.join(u' ')));
}

void bench::rerun()
{
    // Goes back into the folder that already holds every song, so what is timed is how the program
    // finds that nothing is left to fetch.
    enter(app, kept_run);
    const std::size_t requests_before = service.resolver_requests();
    std::vector<double> times;
    for (int run = 0; run < config.runs; ++run) {
        note(QStringLiteral("figure 4: run %1 of %2").arg(run + 1).arg(config.runs));
        times.push_back(timed_run(app, app.playlist_entry(), QStringLiteral("bench")));
    }
    // Summed over all the runs, so a single request in any of them misses the goal.
    const std::size_t requests = service.resolver_requests() - requests_before;
    // Checked again because a re-run must also leave the songs as they were.
    check_songs(saved_songs(kept_run));
    remove_folder(kept_run);

    // A median of 0.03 s against 2.00 s in figure 1 is 1.5 %, within the goal.
    const double share = median(times) / median(program_times) * 100;
    const bool met = requests == 0 && share <= 2;
    print_figure(QStringLiteral("figure 4, re-run: %1 resolver requests (goal 0), %2 % of figure "
                                "1's run (goal at most 2 %): %3; median of %4 runs, %5 ms")
                     .arg(requests)
                     .arg(fixed(share, 2), QString::fromLatin1(verdict(met)))
                     .arg(config.runs)
                     .arg(fixed(median(times) * 1000, 1)));
}

void bench::large_playlists()
{
    enter(app, folder(QStringLiteral("playlists")));
    couldmusic &program = *app.program;
    // The very bytes the service sends for this playlist, so both sides of the comparison parse
    // the same text.
    const QByteArray bytes =
        QByteArray::fromStdString(service.playlist(large_playlist_id(config.tracks)));
    // Times get_playlist alone: the resets before and after stay outside the clock, so freeing the
    // previous list is not charged to it. The track count is checked, so a lookup that failed or
    // stopped early cannot pass for a quick one.
    const auto looked_up = [&](int tracks) {
        program.reset();
        QElapsedTimer clock;
        clock.start();
        program.get_playlist(large_playlist_id(tracks));
        const double took = seconds(clock);
        if (program.song_list.size() != static_cast<std::size_t>(tracks))
            throw std::runtime_error("get_playlist read " +
                                     std::to_string(program.song_list.size()) + " tracks, not " +
                                     std::to_string(tracks));
        program.reset();
        return took;
    };

    std::vector<double> single;
    std::vector<double> twice;
    std::vector<double> parsed;
    std::vector<double> parsed_only;
    for (int run = 0; run < config.runs; ++run) {
        note(QStringLiteral("figure 5: run %1 of %2").arg(run + 1).arg(config.runs));
        single.push_back(looked_up(config.tracks));
        twice.push_back(looked_up(2 * config.tracks));
        // Parsed and freed, as get_playlist frees its own document before it returns; the
        // parse alone is shown beside.
        QElapsedTimer clock;
        clock.start();
        {
            // The inner block ends the document's life before the second reading of the clock, so
            // parsed includes the freeing and parsed_only does not.
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            parsed_only.push_back(seconds(clock));
            if (!document.isObject())
                throw std::runtime_error("the large playlist is not JSON");
        }
        parsed.push_back(seconds(clock));
    }
    remove_folder(folder(QStringLiteral("playlists")));

    const double ratio = median(single) / median(parsed);
    // Time in proportion to the tracks gives about 2 when they double, and time growing with their
    // square about 4, so 2.2 leaves a little room for noise only.
    const double growth = median(twice) / median(single);
    print_figure(QStringLiteral("figure 5, large playlists: %1 x QJsonDocument (goal at most "
                                "1.5): %2; %3 / %4 tracks: %5 (goal at most 2.2): %6; medians of "
                                "%7: get_playlist %8 ms and %9 ms, QJsonDocument parsing and "
                                "freeing %10 ms (parsing %11 ms) of %12 MiB")
                     .arg(fixed(ratio, 3), QString::fromLatin1(verdict(ratio <= 1.5)))
                     .arg(2 * config.tracks)
                     .arg(config.tracks)
                     .arg(fixed(growth, 3), QString::fromLatin1(verdict(growth <= 2.2)))
                     .arg(config.runs)
                     .arg(fixed(median(single) * 1000, 1), fixed(median(twice) * 1000, 1),
                          fixed(median(parsed) * 1000, 1), fixed(median(parsed_only) * 1000, 1),
                          fixed(static_cast<double>(bytes.size()) / mib, 1)));
}

void bench::startup()
{
    const QString where = folder(QStringLiteral("startup"));
    // The launched programs inherit this working directory, so whatever they might write lands in
    // the work folder.
    enter(app, where);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto launched = [&](const char *program) {
        QElapsedTimer clock;
        clock.start();
        // run_tool returns only when the program has ended, so both programs have to quit by
        // themselves for this to measure anything.
        run_tool(QString::fromLocal8Bit(program), {}, environment);
        return seconds(clock);
    };

    // One launch of each first, unmeasured, so that neither pays for a cold page cache.
    launched(MELVORAN_STARTED);
    launched(BARE_WIDGET_STARTED);
    std::vector<double> program_launches;
    std::vector<double> bare_launches;
    // Launches alternate, as in figure 1, so both programs meet the same conditions.
    for (int run = 0; run < config.startup_runs; ++run) {
        program_launches.push_back(launched(MELVORAN_STARTED));
        bare_launches.push_back(launched(BARE_WIDGET_STARTED));
    }
    remove_folder(where);

    const double ratio = median(program_launches) / median(bare_launches);
    print_figure(QStringLiteral("figure 6, start-up: %1 x a bare Qt widget program (goal at most "
                                "1.3): %2; launch to exit at the first expose, medians of %3: "
                                "program %4 ms, bare widget %5 ms")
                     .arg(fixed(ratio, 3), QString::fromLatin1(verdict(ratio <= 1.3)))
                     .arg(config.startup_runs)
                     .arg(fixed(median(program_launches) * 1000, 1),
                          fixed(median(bare_launches) * 1000, 1)));
}

settings parse_settings(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Measures the program against curl, plain parsing and a bare Qt program."));
    parser.addHelpOption();
    const settings defaults;
    // Registers the option with its default and hands it back; the option itself is the key by
    // which its value is read after parsing.
    const auto number = [&](const char *name, const char *what, qint64 value) {
        QCommandLineOption option(QString::fromLatin1(name), QString::fromLatin1(what),
                                  QStringLiteral("n"), QString::number(value));
        parser.addOption(option);
        return option;
    };
    const QCommandLineOption songs = number("songs", "songs of the playlist", defaults.songs);
    const QCommandLineOption song_kib =
        number("song-kib", "size of each song in KiB", defaults.song_bytes / kib);
    const QCommandLineOption runs =
        number("runs", "runs of each kind to take the median of", defaults.runs);
    const QCommandLineOption big_kib =
        number("big-kib", "size of the one big song in KiB", defaults.big_bytes / kib);
    const QCommandLineOption tracks =
        number("tracks", "tracks of the large playlist (and twice as many)", defaults.tracks);
    const QCommandLineOption startup_runs =
        number("startup-runs", "launches of each program", defaults.startup_runs);
    // Ends the process here for --help and for an unknown option, so nothing below runs in those
    // cases.
    parser.process(application);

    // An option that was not given yields its default as text and passes the same check. "0", "-3"
    // and "abc" all throw; the rest of the code relies on this, as median and the largest
    // handshake count need at least one run.
    const auto positive = [&](const QCommandLineOption &option) {
        bool ok = false;
        const qint64 value = parser.value(option).toLongLong(&ok);
        if (!ok || value <= 0)
            throw std::runtime_error("--" + option.names().constFirst().toStdString() +
                                     " takes a positive number");
        return value;
    };
    settings config;
    config.songs = static_cast<int>(positive(songs));
    config.song_bytes = positive(song_kib) * kib;
    config.runs = static_cast<int>(positive(runs));
    config.big_bytes = positive(big_kib) * kib;
    config.tracks = static_cast<int>(positive(tracks));
    config.startup_runs = static_cast<int>(positive(startup_runs));
    return config;
}

// With the defaults, two sets of 50 songs of 4 MiB make 400 MiB, more than the big song's 256 MiB;
// with 64 MiB to spare that asks for 464 MiB. Checked first, so that a full disk does not break
// off a long benchmark midway.
void check_room(const QString &folder, const settings &config)
{
    // Two runs' songs lie on disk at once (the kept run and the next), or the big song.
    const qint64 needed =
        std::max(2 * config.song_bytes * config.songs, config.big_bytes) + 64 * mib;
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    if (available < needed)
        throw std::runtime_error("needs " + std::to_string(needed / mib) + " MiB free in " +
                                 folder.toStdString() + ", has " + std::to_string(available / mib));
}

} // namespace

// Returns 1 only when something failed. A figure that misses its goal prints MISSED and still
// leaves the exit code 0.
int main(int argc, char **argv)
{
    // Has to be set before QApplication is made, which picks its platform then. A platform chosen
    // by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);
    const QString started_in = QDir::currentPath();
    try {
        const settings config = parse_settings(application);
        // Songs go to the disk the benchmark is started on; all of it is removed at the end.
        QTemporaryDir work(QDir(started_in).filePath(QStringLiteral("melvoran-bench-XXXXXX")));
        if (!work.isValid())
            throw std::runtime_error("cannot make a work folder in " + started_in.toStdString());
        check_room(work.path(), config);
        {
            // The inner block stops the program and the services before the work folder they use
            // is removed.
            bench figures(config, work.path());
            figures.throughput_and_connections();
            figures.memory();
            figures.connections();
            figures.rerun();
            figures.large_playlists();
            figures.startup();
        }
        // The figures moved the working directory into the work folder; step out of it before work
        // is destroyed at the end of the try block and deletes it.
        QDir::setCurrent(started_in);
    } catch (const std::exception &failure) {
        QDir::setCurrent(started_in);
        std::cerr << "melvoran_bench: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
