#pragma once

#include "bench_world.h"
#include "song_set.h"

#include <QString>

#include <vector>

// Runs of a playlist in the window and of curl + sync on the same songs, in rounds of three:
// the program, curl fetching them one at a time and curl fetching songs_at_once at a time.
struct paired_runs {
    std::vector<double> program;
    std::vector<double> curl;         // one at a time
    std::vector<double> curl_at_once; // songs_at_once at a time
    std::vector<long> handshakes;     // TLS connections the resolver accepted in each program run
    std::vector<std::size_t> covers;  // requests the image host saw in each program run
    std::vector<std::size_t> lyrics;  // lyric requests of each program run
    QString kept_run; // where the last program run was started, its songs still there

    // The median over the rounds of the program's time over curl's, one at a time.
    double ratio() const { return ratio_to(curl); }
    // The same over the times of another yardstick, one for each program run.
    double ratio_to(const std::vector<double> &yardstick) const;
};

// "curl 4 at once", as the figures name the like-for-like yardstick.
QString curl_at_once_yardstick();

// As many rounds as the settings' runs, each run starting with nothing left to write back. The
// program goes first or last, alternately, so that it does not always follow curl's writes, and
// curl at once stays beside it, as the like-for-like yardstick. Each round is noted on stderr
// under the name.
paired_runs compare_with_curl(bench_world &world, const song_set &set, const QString &name);
