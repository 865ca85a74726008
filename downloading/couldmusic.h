#pragma once

#include "downloading/bound_text.h"
#include "downloading/http_client.h"
#include "downloading/services.h"
#include "downloading/song_list.h"

#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QMap>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>
#include <stdexcept>

// The user ended the run by closing the window: not a failure.
class run_ended : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The application: all state of the window and of a run, and every operation on it.
class couldmusic {
public:
    explicit couldmusic(QWidget *tk_root, services endpoints = build_services());
    couldmusic(const couldmusic &) = delete;
    couldmusic &operator=(const couldmusic &) = delete;

    void process();
    void reset();
    void get_playlist(const QString &playlist_id_text);
    void get_song_info(const QString &song_id_text);
    void download();
    void run();
    void layout();

    QWidget *root;
    bound_text playlist_id;
    bound_text song_id;
    bound_text song_name;
    bound_text var;
    int index = 0;
    song_list_map song_list;
    QString save_path;
    QMap<QString, QString> headers;
    QGraphicsView *canvas = nullptr;
    QGraphicsRectItem *processbar = nullptr;

private:
    services endpoints;
    // One client per run, so the run's requests share their connections.
    std::optional<http_client> client;
    bool running = false;
    bool window_shown = false;
    // Songs of this run whose resolver answer was not audio.
    int failed_songs = 0;

    http_client &session();
    // A lookup's reply, with transient faults tried again and the service's requests to wait
    // waited out. Throws service_refusal when it refuses.
    QJsonDocument ask_music_service(const QString &query);
    // The tracks of a playlist beyond those its first reply carried, in the playlist's order.
    void complete_playlist(const QString &playlist_id_text, const song_list_map &carried);
    // Fetches one song into save_path under the file name; counts it failed when the answer is
    // not a song.
    void fetch_song(const QString &id, const QString &file_name);
    QString audio_address(const QString &id) const;
    // Keeps the window alive for that long.
    void wait_for(std::chrono::milliseconds duration);
    // While a request is on its way: the bar within the song in hand, then the window's events.
    void process_within_song(qint64 received, qint64 length);
    // Handles the window's pending events; throws run_ended when the window was closed.
    void keep_window_alive();
    bool window_closed() const;
};

// "网易云音乐" in the current working directory, as an absolute path.
QString base_save_folder();
