/*
 * Builds what the figures run against and gives them the means to judge a run. The constructor
 * derives the song sets from the settings and hands them to the fake services, whose endpoints the
 * window then gets. After a run, the check functions throw at the first thing amiss in a folder,
 * while find_songs counts what is there. The curl_run overloads for a song set and a radio only
 * build a list of fetches; the third writes that list out, runs curl and sync on it and returns
 * the time.
 */
#include "bench_world.h"

#include "report.h"
#include "tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <utility>

namespace {

// Songs are found again by their size: figure 15 passes cut_bytes to single_song_id to get the id
// it asks for.
std::vector<qint64> single_songs(const settings &config)
{
    return {config.mid_bytes, config.big_bytes, config.live_bytes, config.cut_bytes};
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here: config
// must stay first, as the sets read it, the sets and audio before service, and service before app,
// which needs its endpoints. In these initialisers config is the member; the parameter config_ has
// been moved from. The first ids lie ten million apart (1, 10'000'001, 20'000'001), which leaves
// each set room for its own.
bench_world::bench_world(settings config_, QString work_folder)
    : config(std::move(config_))
    , playlist_songs{.playlist = QStringLiteral("101"),
                     .first_id = 1,
                     .songs = config.songs,
                     .song_bytes = config.song_bytes,
                     .instrumental_every = 10}
    , small_songs{QStringLiteral("102"), 10'000'001, config.small_songs, config.small_bytes}
    , big_songs{QStringLiteral("103"), 20'000'001, songs_at_once, config.big_bytes}
    , far_songs{QStringLiteral("104"), 30'000'001, config.far_songs, config.far_bytes}
    , strict_songs{QStringLiteral("105"), 40'000'001, config.strict_songs, config.strict_bytes}
    , failing_lyric_songs{.playlist = QStringLiteral("106"),
                          .first_id = 50'000'001,
                          .songs = config.failing_songs,
                          .song_bytes = config.failing_bytes,
                          .failing_lyrics_every = config.failing_every}
    , answered_lyric_songs{QStringLiteral("107"), 60'000'001, config.failing_songs,
                           config.failing_bytes}
    , long_run_songs{.playlist = QStringLiteral("108"),
                     .first_id = 70'000'001,
                     .songs = config.long_run_songs,
                     .song_bytes = config.long_run_bytes,
                     .failing_lyrics_every = config.failing_every,
                     .failing_lyrics_last = true}
    , radio_programs{QStringLiteral("301"), 80'000'001, config.radio_programs, config.radio_bytes}
    , library{QStringLiteral("110"),
              {QStringLiteral("109"), 90'000'001, config.library_songs, config.library_bytes},
              config.library_playlists}
    , service(audio,
              {playlist_songs, small_songs, big_songs, far_songs, strict_songs, failing_lyric_songs,
               answered_lyric_songs, long_run_songs, library.songs},
              {radio_programs}, {library}, single_songs(config), config.tracks)
    , app(service.endpoints())
    , work(std::move(work_folder))
    , curl(find_tool("curl"))
    , sync(find_tool("sync"))
{
}

// Gives a path only and makes nothing on disk; whoever writes there needs the folder to exist
// already.
QString bench_world::folder(const QString &name) const
{
    return QDir(work).filePath(name);
}

namespace {

// Goes by presence and size, not by content: an empty file counts as no lyrics.
bool has_lyric_file(const song_set &set, int index, const QString &where)
{
    const QFileInfo lyrics(QDir(where).filePath(set.lyric_file_name(index)));
    return lyrics.isFile() && lyrics.size() > 0;
}

} // namespace

// Goes by the names the set expects, so other files in the folder pass unnoticed. For runs in
// which some lyrics are meant to fail, find_songs is the one to use, as this throws at the first
// that is missing.
void bench_world::check_songs(const song_set &set, const QString &where) const
{
    for (int index = 0; index < set.songs; ++index) {
        const QString path = QDir(where).filePath(set.file_name(index));
        if (!audio.holds(path, set.id(index), set.song_bytes))
            throw std::runtime_error(path.toStdString() + " does not hold its song");
        if (set.has_lyrics(index) && !has_lyric_file(set, index, where))
            throw std::runtime_error(path.toStdString() + " has no lyrics beside it");
    }
}

void bench_world::check_programs(const radio_set &radio, const QString &where) const
{
    for (int index = 0; index < radio.programs; ++index) {
        const QString path = QDir(where).filePath(radio.file_name(index));
        if (!audio.holds(path, radio.track(index), radio.program_bytes))
            throw std::runtime_error(path.toStdString() + " does not hold its program");
    }
    // The list is only looked for, not read, so an empty one passes.
    const QString list = QDir(where).filePath(radio.list_file());
    if (!QFileInfo(list).isFile())
        throw std::runtime_error("no list " + list.toStdString());
}

songs_found bench_world::find_songs(const song_set &set, const QString &where) const
{
    songs_found found;
    for (int index = 0; index < set.songs; ++index) {
        if (audio.holds(QDir(where).filePath(set.file_name(index)), set.id(index), set.song_bytes))
            ++found.whole;
        // Counted apart from whole: a song that is not whole can still add to lyrics, and
        // lyrics_due depends on the set alone, not on the folder.
        if (set.has_lyrics(index)) {
            ++found.lyrics_due;
            if (has_lyric_file(set, index, where))
                ++found.lyrics;
        }
    }
    return found;
}

double bench_world::curl_run(const song_set &set, const QString &into, curl_way way) const
{
    std::vector<curl_fetch> fetches;
    // In the program's order: an album's cover before its first song, a song's lyrics after it.
    for (int index = 0; index < set.songs; ++index) {
        const int album = set.album(index);
        // One cover an album, numbered from 1: album 0 goes into "cover 1.jpg". Ten songs in two
        // albums make 2 + 10 + 10 = 22 fetches.
        if (set.starts_album(index))
            fetches.emplace_back(service.cover_url(set, album),
                                 QStringLiteral("cover %1.jpg").arg(album + 1));
        fetches.emplace_back(service.audio_url(set.id(index)), set.file_name(index));
        // Asked for without a look at has_lyrics, so each song costs a lyric request.
        fetches.emplace_back(service.lyric_url(set.id(index)), set.lyric_file_name(index));
    }
    return curl_run(fetches, into, way);
}

// Programs bring no lyric requests, and their audio goes by track(index), the same id
// check_programs compares the file with.
double bench_world::curl_run(const radio_set &radio, const QString &into, curl_way way) const
{
    std::vector<curl_fetch> fetches;
    for (int index = 0; index < radio.programs; ++index) {
        const int group = radio.group(index);
        if (radio.starts_group(index))
            fetches.emplace_back(service.cover_url(radio, group),
                                 QStringLiteral("cover %1.jpg").arg(group + 1));
        fetches.emplace_back(service.audio_url(radio.track(index)), radio.file_name(index));
    }
    return curl_run(fetches, into, way);
}

double bench_world::curl_run(const std::vector<curl_fetch> &fetches, const QString &into,
                             curl_way way) const
{
    // The URLs and files go in a config file, as a thousand of them would not fit a command line.
    const QString config_path = folder(QStringLiteral("curl.config"));
    QFile config_file(config_path);
    if (!config_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw std::runtime_error("cannot write " + config_path.toStdString());
    QStringList synced;
    // Each url line is followed by its own output line, as curl pairs them in order. The quotes
    // hold names with spaces together, such as "cover 1.jpg"; a quote or backslash inside a name
    // would change how curl reads the line.
    for (const auto &[url, file] : fetches) {
        config_file.write(
            QStringLiteral("url = \"%1\"\noutput = \"%2\"\n").arg(url, file).toUtf8());
        synced << file;
    }
    // The folder itself, so that the new files' entries reach the disk as well as their bytes.
    synced << QStringLiteral(".");
    // Closing writes out what QFile still buffers; curl would otherwise read a config cut short.
    config_file.close();
    QStringList arguments{QStringLiteral("--silent"),
                          QStringLiteral("--show-error"),
                          QStringLiteral("--fail"),
                          QStringLiteral("--cacert"),
                          QString::fromStdString(test_cert("ca.pem")),
                          QStringLiteral("--config"),
                          config_path};
    // Its meter of parallel transfers shows in spite of --silent.
    if (way == curl_way::at_once)
        arguments << QStringLiteral("--parallel") << QStringLiteral("--parallel-max")
                  << QString::number(songs_at_once) << QStringLiteral("--no-progress-meter");

    // Started only now, so that writing the config is not timed, while curl's start-up and the
    // syncs are.
    QElapsedTimer clock;
    clock.start();
    run_tool(curl, arguments, into);
    run_tool(sync, synced, into);
    return seconds(clock);
}

// Makes missing parents too, and a folder that already exists is no error: its files stay.
void make_folder_at(const QString &where)
{
    if (!QDir().mkpath(where))
        throw std::runtime_error("cannot make " + where.toStdString());
}

// A folder that is already gone counts as removed. On a failure some of its files may have been
// deleted before the throw.
void remove_folder(const QString &where)
{
    if (!QDir(where).removeRecursively())
        throw std::runtime_error("cannot remove " + where.toStdString());
}
