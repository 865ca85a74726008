#include "downloading/services.h"

#include "downloading/build_settings.h"

#include <algorithm>

std::string service_endpoint::origin() const
{
    const bool default_port =
        (scheme == "https" && port == 443) || (scheme == "http" && port == 80);
    // "https" on 443 gives no port, but "http" on 443 gives ":443".
    std::string text = scheme + "://" + host;
    if (!default_port)
        text += ':' + std::to_string(port);
    return text;
}

std::chrono::milliseconds services::wait_asked(std::int64_t retry_after,
                                               std::chrono::milliseconds otherwise) const
{
    if (retry_after < 0)
        return otherwise;
    // A Retry-After of 600 becomes 60 s under the default limit; 0 means no wait.
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(retry_after), max_retry_after);
}

std::chrono::milliseconds services::refusal_wait(std::int64_t retry_after,
                                                 std::size_t earlier) const
{
    return wait_asked(retry_after,
                      refusal_waits.empty()
                          ? std::chrono::milliseconds(0)
                          : refusal_waits[std::min(earlier, refusal_waits.size() - 1)]);
}

services build_services()
{
    services s;
    s.music.host = MELVORAN_MUSIC_HOST;
    s.resolver.host = MELVORAN_RESOLVER_HOST;
    return s;
}
