// The Windows libcurl (Schannel, zlib) against real HTTPS servers on the Linux side of Wine, as
// loopback_https_servers.cpp runs them. Run as a console program with the test CA and the
// servers' ports, then any doctest options:
//   curl_https_test.exe ca=Z:\...\ca.pem trusted=PORT rogue=PORT wrong_host=PORT expired=PORT

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "loopback_content.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What main was given: the CA file and each server's port, by name.
std::map<std::string, std::string, std::less<>> &given()
{
    static std::map<std::string, std::string, std::less<>> values;
    return values;
}

constexpr std::array server_names{"trusted", "rogue", "wrong_host", "expired"};

struct easy_cleanup {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using easy_handle = std::unique_ptr<CURL, easy_cleanup>;
struct slist_cleanup {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using slist_handle = std::unique_ptr<curl_slist, slist_cleanup>;

struct reply {
    CURLcode result = CURLE_OK;
    std::string error;
    long status = 0;
    std::string body;
    std::string content_encoding;
    curl_off_t received = 0; // body bytes as they came over the wire, before decoding
};

struct request {
    std::string server;
    std::string path;
    long ssl_options = 0;
    bool accept_encoding = false;
};

size_t keep_body(char *data, size_t size, size_t count, void *body) noexcept
{
    static_cast<std::string *>(body)->append(data, size * count);
    return size * count;
}

template <typename T> void set(CURL *handle, CURLoption option, T value)
{
    REQUIRE_MESSAGE(curl_easy_setopt(handle, option, value) == CURLE_OK, "option ", option);
}

// curl_global_init for the life of main, undone only if it was done.
class curl_global {
public:
    curl_global()
        : status(curl_global_init(CURL_GLOBAL_DEFAULT))
    {
    }
    ~curl_global()
    {
        if (status == CURLE_OK)
            curl_global_cleanup();
    }
    curl_global(const curl_global &) = delete;
    curl_global &operator=(const curl_global &) = delete;

    const CURLcode status;
};

reply get(const request &wanted)
{
    const easy_handle handle(curl_easy_init());
    REQUIRE(handle);
    CURL *curl = handle.get();
    reply got;
    std::array<char, CURL_ERROR_SIZE> error{};
    // Schannel's check here reads a certificate's DNS names only, not its IP addresses: the
    // servers are reached as localhost, a name their certificates carry too, at 127.0.0.1.
    const std::string &port = given().at(wanted.server);
    const slist_handle resolve(
        curl_slist_append(nullptr, ("localhost:" + port + ":127.0.0.1").c_str()));
    REQUIRE(resolve);
    const std::string url = "https://localhost:" + port + wanted.path;
    set(curl, CURLOPT_URL, url.c_str());
    set(curl, CURLOPT_RESOLVE, resolve.get());
    set(curl, CURLOPT_ERRORBUFFER, error.data());
    set(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    set(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    set(curl, CURLOPT_CAINFO, given().at("ca").c_str());
    set(curl, CURLOPT_SSL_OPTIONS, wanted.ssl_options);
    if (wanted.accept_encoding)
        set(curl, CURLOPT_ACCEPT_ENCODING, ""); // every coding this libcurl can undo
    set(curl, CURLOPT_WRITEFUNCTION, keep_body);
    set(curl, CURLOPT_WRITEDATA, &got.body);
    // Only so that a server that stops answering ends the test instead of hanging it.
    set(curl, CURLOPT_TIMEOUT, 120L);

    got.result = curl_easy_perform(curl);
    got.error = error.data();
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &got.status);
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &got.received);
    curl_header *coding = nullptr;
    if (curl_easy_header(curl, "Content-Encoding", 0, CURLH_HEADER, -1, &coding) == CURLHE_OK)
        got.content_encoding = coding->value;
    return got;
}

} // namespace

TEST_CASE("TLS is Windows' own, Schannel")
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    REQUIRE(info->ssl_version);
    CHECK(std::string_view(info->ssl_version).starts_with("Schannel"));
}

TEST_CASE("a server whose certificate the test CA issued serves its bytes whole")
{
    long ssl_options = 0;
    SUBCASE("default checks") {}
    SUBCASE("revocation checked as far as it can be")
    {
        ssl_options = CURLSSLOPT_REVOKE_BEST_EFFORT;
    }

    const reply got = get({"trusted", "/song", ssl_options});
    REQUIRE_MESSAGE(got.result == CURLE_OK, got.error);
    CHECK(got.status == 200);
    const std::string expected = song_bytes();
    CHECK(got.body.size() == expected.size());
    const bool same = got.body == expected; // not shown: 300 kB either side
    CHECK(same);
}

TEST_CASE("a certificate not issued by the test CA for this host is refused")
{
    struct row {
        const char *server;
        const char *reason; // in curl's message, so that it is refused for this reason
    };
    const std::array<row, 3> rows{{
        // The other CA is in no store, so the chain ends short of any root.
        {"rogue", "CERT_TRUST_IS_PARTIAL_CHAIN"},
        {"wrong_host", "failed to match connection hostname"},
        {"expired", "CERT_TRUST_IS_NOT_TIME_VALID"},
    }};
    for (const row &row : rows) {
        const std::string server = row.server;
        CAPTURE(server);
        const reply got = get({server, "/song", CURLSSLOPT_REVOKE_BEST_EFFORT});
        CHECK(got.result == CURLE_PEER_FAILED_VERIFICATION);
        CHECK_MESSAGE(got.error.find(row.reason) != std::string::npos, got.error);
        CHECK(got.body.empty());
    }
}

TEST_CASE("a gzip-coded reply is undone")
{
    const reply got = get({"trusted", "/lyrics", CURLSSLOPT_REVOKE_BEST_EFFORT, true});
    REQUIRE_MESSAGE(got.result == CURLE_OK, got.error);
    CHECK(got.content_encoding == "gzip");
    const std::string expected = lyrics_text();
    CHECK(got.received < static_cast<curl_off_t>(expected.size()) / 4);
    const bool same = got.body == expected;
    CHECK(same);
}

int main(int argc, char **argv)
{
    std::vector<char *> for_doctest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto equals = arg.find('=');
        if (!arg.starts_with('-') && equals != std::string_view::npos)
            given()[std::string(arg.substr(0, equals))] = arg.substr(equals + 1);
        else
            for_doctest.push_back(argv[i]);
    }
    bool complete = given().contains("ca");
    for (const char *name : server_names)
        complete = complete && given().contains(name);
    if (!complete) {
        std::fprintf(stderr,
                     "usage: %s ca=FILE trusted=PORT rogue=PORT wrong_host=PORT "
                     "expired=PORT [doctest options]\n",
                     argv[0]);
        return 2;
    }

    const curl_global curl;
    if (curl.status != CURLE_OK) {
        std::fprintf(stderr, "curl_global_init: %s\n", curl_easy_strerror(curl.status));
        return 1;
    }
    doctest::Context context(static_cast<int>(for_doctest.size()), for_doctest.data());
    return context.run();
}
