#include "downloading/services.h"

#include "downloading/build_settings.h"

std::string service_endpoint::origin() const
{
    const bool default_port =
        (scheme == "https" && port == 443) || (scheme == "http" && port == 80);
    std::string text = scheme + "://" + host;
    if (!default_port)
        text += ':' + std::to_string(port);
    return text;
}

services build_services()
{
    services s;
    s.music.host = MELVORAN_MUSIC_HOST;
    s.resolver.host = MELVORAN_RESOLVER_HOST;
    return s;
}
