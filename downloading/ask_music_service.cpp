#include "downloading/couldmusic.h"
#include "downloading/failures.h"
#include "downloading/net/transfer_set.h"
#include "downloading/net/tried_again.h"
#include "downloading/service/reply_reading.h"
#include "downloading/stderr_line.h"

namespace {

std::string seconds_text(std::chrono::milliseconds wait)
{
    return std::to_string(wait.count()) + " ms";
}

// Server errors that are gone a moment later; 503 is the service asking to wait.
bool is_unavailable(long status)
{
    return status == 500 || status == 502 || status == 504;
}

// The service's code for a client it takes for a robot, as it takes one without the cookie that
// it hands out with its replies.
constexpr std::int64_t without_cookie = -462;

} // namespace

boost::json::value couldmusic::ask_music_service(const std::string &query)
{
    using clock = std::chrono::steady_clock;
    const std::string url = endpoints.music.origin() + query;
    const std::string &address = url;
    // Asked again once, when the refusal came with a cookie the request could not carry.
    bool asked_with_cookie = false;
    for (std::size_t refused = 0;;) {
        const std::size_t cookies_before = session().transfers().cookies_held();
        clock::time_point sent_at;
        const http_reply reply = tried_again(
            service_kind::music, address, endpoints.transient_waits,
            [this](std::chrono::milliseconds wait) { wait_for(wait); }, is_unavailable,
            [&] {
                // Its turn of the service's pace, and after any wait the service asked for.
                wait_for_music_service(std::chrono::ceil<std::chrono::milliseconds>(
                    patience.turn_of(url, clock::now()) - clock::now()));
                sent_at = clock::now();
                patience.sending(url, sent_at);
                return session().get(url, redirects::https_only,
                                     [this](std::int64_t, std::int64_t) { keep_window_alive(); });
            });
        if (is_unavailable(reply.status))
            throw service_unavailable("the music service still answers status " +
                                          std::to_string(reply.status) + " to GET " + address,
                                      reply.status);

        // Asked to wait by the HTTP status, or by the service's own code in a JSON reply.
        std::optional<std::string> asked = status_asking_to_wait(reply.status);
        std::optional<std::int64_t> code;
        boost::json::value document;
        if (!asked) {
            document = parse_json_reply(reply.body);
            code = read_service_code(document);
            asked = code_asking_to_wait(code);
        }
        if (asked)
            patience.refused(url, sent_at, clock::now());
        else
            patience.answered(url);
        if (!asked) {
            if (code == without_cookie && !asked_with_cookie &&
                session().transfers().cookies_held() > cookies_before) {
                asked_with_cookie = true;
                stderr_line("the music service refused GET " + address + " with code " +
                            std::to_string(*code) + " and set a cookie; asking again with it");
                continue;
            }
            // 404 is the service's word for an ID it does not know: the lookups say so.
            if (code && *code != 200 && *code != 404) {
                std::string what = "the music service refused GET " + address;
                what += " with code " + std::to_string(*code);
                throw service_refusal(what, code);
            }
            return document;
        }

        // Every request to the service waits, the next run's too when this is the last try.
        const bool tries_spent = refused >= endpoints.refusal_waits.size();
        const std::chrono::milliseconds wait = endpoints.refusal_wait(reply.retry_after, refused);
        patience.hold(url, clock::now() + wait);
        if (tries_spent) {
            std::string what = "the music service still asks to wait (" + *asked + ")";
            what += " after " + std::to_string(refused + 1) + " tries of GET " + address;
            throw service_refusal(what, std::nullopt);
        }
        stderr_line("the music service asks to wait (" + *asked + "); asking again in " +
                    seconds_text(wait));
        wait_for_music_service(std::chrono::ceil<std::chrono::milliseconds>(
            patience.turn_of(url, clock::now()) - clock::now()));
        ++refused;
    }
}
