// The real window in a process of its own, for tests that limit what that process may do.
//
//   window_runs <music port> <resolver port> <CA file> <playlist|song>:<id>...
//
// Each argument after the CA file is one run, started by typing the id into its entry and
// pressing Return. After each run one line tells the window's state: the button's text, the
// playlist entry, the song entry and the status, separated by tabs. At the end the process's
// peak resident size goes to stderr as "peak resident: <KiB> KiB".

#include "app_under_test.h"
#include "fake_service.h"

#include <QApplication>

#include <array>
#include <iostream>
#include <string>

#include <sys/resource.h>

namespace {

service_endpoint loopback(const char *port)
{
    return {"https", "127.0.0.1", std::stoi(port)};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::cerr << "usage: window_runs <music port> <resolver port> <CA file> <kind>:<id>...\n";
        return 2;
    }
    int qt_argc = 1;
    std::array<char *, 2> qt_argv{argv[0], nullptr};
    const QApplication application(qt_argc, qt_argv.data());

    services endpoints;
    endpoints.music = loopback(argv[1]);
    endpoints.resolver = loopback(argv[2]);
    endpoints.ca_file = argv[3];
    quick_waits(endpoints);
    const app_under_test app(endpoints);

    for (int i = 4; i < argc; ++i) {
        const QString run = QString::fromLocal8Bit(argv[i]);
        const QString kind = run.section(u':', 0, 0);
        const QString id = run.section(u':', 1);
        app.start_with(kind == u"playlist" ? app.playlist_entry() : app.song_entry(), id);
        std::cout << app.button()->text().toStdString() << '\t'
                  << app.playlist_entry()->text().toStdString() << '\t'
                  << app.song_entry()->text().toStdString() << '\t'
                  << app.status()->text().toStdString() << std::endl;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::cerr << "peak resident: " << usage.ru_maxrss << " KiB" << std::endl;
    return 0;
}
