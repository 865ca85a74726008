// Shared by the fault matrix: faults of the two services and of the disk, each met by a real run
// in the real window. Every case checks what is on disk afterwards (nothing outside the save
// folder, no temporary file, earlier files untouched) and that the window is ready for the next
// run, and then makes one. Faults covered elsewhere are listed in docs/reliability.md.
#pragma once

#include "downloading/disk/path_safe_name.h"
#include "downloading/service/reply_reading.h"
#include "support/app_under_test.h"
#include "support/captured_stderr.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

inline constexpr std::size_t mebibyte = std::size_t{1024} * 1024;
inline const QString base = u"网易云音乐"_qs;
inline const QString invalid = u"请输入有效的歌单ID或歌曲ID"_qs;
inline const std::string three_tracks =
    R"([{"name":"晴天","id":1},{"name":"七里香","id":2},{"name":"稻香","id":3}])";

// Where a run leaves the window, whatever happened in it.
inline void check_idle(const app_under_test &app)
{
    QVERIFY(app.playlist_entry()->text().isEmpty());
    QVERIFY(app.song_entry()->text().isEmpty());
    QCOMPARE(app.button()->text(), u"开始"_qs);
    QVERIFY(app.program->song_list.empty());
}

// The song reply of the run a case makes afterwards, see check_next_run_saves().
inline const char *const next_song = R"({"songs":[{"name":"下一首"}]})";

// A run after the case, of song 9 that the music service answers with next_song: it must be
// saved whole into the base folder.
inline void check_next_run_saves(const app_under_test &app, const scratch_directory &here)
{
    app.start_with(app.song_entry(), u"9"_qs);
    QCOMPARE(song_audio(QDir(here.save_folder()).filePath(u"下一首.mp3"_qs)),
             QByteArray::fromStdString(audio_for("9")));
    QCOMPARE(app.status()->text(), u"下载完成"_qs);
    check_idle(app);
}

// Aborts the TCP connection under a request, so the peer gets a reset instead of an orderly
// close. Disconnecting the socket sends the reset at once; the server still closes it as usual.
inline void reset_connection(const SSL *ssl)
{
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    // Should it fail, the client's reason for stopping tells.
    (void)::connect(SSL_get_fd(ssl), &unspecified, sizeof unspecified);
}

// Answers with half of a declared body, then resets the connection.
inline void reset_mid_body(const httplib::Request &request, httplib::Response &response)
{
    response.set_content_provider(100000, "audio/mpeg",
                                  [ssl = request.ssl](size_t, size_t, httplib::DataSink &sink) {
                                      const std::string half(50000, 'x');
                                      sink.write(half.data(), half.size());
                                      std::this_thread::sleep_for(100ms);
                                      reset_connection(ssl);
                                      return false;
                                  });
}
