#include "downloading/services.h"

#include "downloading/build_settings.h"

QString service_endpoint::origin() const
{
    const bool default_port =
        (scheme == u"https" && port == 443) || (scheme == u"http" && port == 80);
    QString text = scheme + QStringLiteral("://") + host;
    if (!default_port)
        text += u':' + QString::number(port);
    return text;
}

services build_services()
{
    services s;
    s.music.host = QStringLiteral(MELVORAN_MUSIC_HOST);
    s.resolver.host = QStringLiteral(MELVORAN_RESOLVER_HOST);
    return s;
}
