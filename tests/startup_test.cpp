#include "downloading/http_client.h"
#include "support/app_under_test.h"
#include "support/fake_service.h"

#include <QFile>
#include <QTest>

namespace {

bool libcurl_mapped()
{
    QFile maps(u"/proc/self/maps"_qs);
    return maps.open(QIODevice::ReadOnly | QIODevice::Text) && maps.readAll().contains("/libcurl");
}

} // namespace

class startup_test : public QObject {
    Q_OBJECT

private slots:
    // On Linux libcurl and the libraries it needs are loaded at the first transfer, so the
    // window comes up without them.
    void window_comes_up_before_libcurl_is_loaded()
    {
#if !defined(Q_OS_LINUX)
        QSKIP("libcurl is loaded at the first transfer on Linux only");
#endif
        app_under_test app;
        QVERIFY(app.root->isVisible());
        QVERIFY(!libcurl_mapped());

        const http_client client({}, QString::fromStdString(test_cert("ca.pem")),
                                 std::chrono::milliseconds(5000), std::chrono::seconds(30));
        QVERIFY(libcurl_mapped());
    }
};

QTEST_MAIN(startup_test)
#include "startup_test.moc"
