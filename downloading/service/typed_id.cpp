#include "downloading/service/typed_id.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

bool is_whole_id(QStringView text)
{
    if (text.isEmpty() || text.size() > 19)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool is_service_host(const QString &host)
{
    return host == u"music.163.com" || host == u"y.music.163.com" || host == u"m.music.163.com";
}

std::optional<id_kind> kind_named(const QString &segment)
{
    if (segment == u"playlist")
        return id_kind::playlist;
    if (segment == u"song")
        return id_kind::song;
    return std::nullopt;
}

// Everything that may be a web address in a share text: an optional scheme, a host and the
// address characters after it. Each match runs as far as it can, so a host in another address's
// path or query, or at the end of a longer host, is not read as a link of its own.
const QRegularExpression &address_pattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:[A-Za-z][A-Za-z0-9+.-]*://)?[A-Za-z0-9.-]+)"
                       R"((?::[0-9]+)?(?:[/?#][A-Za-z0-9._~:/?#@!$&*+,;=%-]*)?)"));
    return pattern;
}

// The id and kind a link of the music service names: the digits after /playlist/ or /song/,
// or the "id" item of the query. The web player routes by the fragment ("/#/playlist?id=1"),
// which then stands for the path and query.
std::optional<typed_id> linked_id(QString address)
{
    // Punctuation closing a sentence is not part of the link.
    while (!address.isEmpty() && QStringLiteral(".,;:!?").contains(address.back()))
        address.chop(1);
    const QUrl url(address.contains(u"://") ? address : QStringLiteral("https://") + address);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") ||
        !is_service_host(url.host()))
        return std::nullopt;

    const QString fragment = url.fragment(QUrl::FullyEncoded);
    const QUrl route = fragment.startsWith(u'/') ? QUrl(fragment) : url;
    const QStringList segments = route.path().split(u'/', Qt::SkipEmptyParts);
    if (segments.size() >= 2 && is_whole_id(segments.last())) {
        if (const auto kind = kind_named(segments[segments.size() - 2]))
            return typed_id{*kind, segments.last()};
        return std::nullopt;
    }
    const auto kind = segments.isEmpty() ? std::nullopt : kind_named(segments.last());
    const QString id = QUrlQuery(route).queryItemValue(QStringLiteral("id"), QUrl::FullyEncoded);
    if (!kind || !is_whole_id(id))
        return std::nullopt;
    return typed_id{*kind, id};
}

} // namespace

std::optional<typed_id> read_typed_id(const QString &text, id_kind entry)
{
    auto addresses = address_pattern().globalMatch(text);
    while (addresses.hasNext())
        if (auto linked = linked_id(addresses.next().captured()))
            return linked;
    // QChar::isSpace counts U+3000, the ideographic space, so trimmed() removes it too.
    const QString bare = text.trimmed();
    if (!is_whole_id(bare))
        return std::nullopt;
    return typed_id{entry, bare};
}
