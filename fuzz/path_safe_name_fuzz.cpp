// Any text as a name from the music service. The first byte chooses how the rest is read: as
// UTF-8, or as UTF-16 units, which may be unpaired surrogates. Both results must be one path
// component valid on Windows and Linux alike, and making a folder name safe twice changes
// nothing.

#include "downloading/disk/path_safe_name.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool holds, const char *what, const QString &name)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s: \"%s\"\n", what, qPrintable(name));
        std::abort();
    }
}

QString ascii_upper(QString text)
{
    for (QChar &c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return text;
}

// Windows reserves these with any extension, ignoring spaces before it.
bool is_device_name(const QString &component)
{
    QString base = component.section(u'.', 0, 0);
    while (base.endsWith(u' '))
        base.chop(1);
    base = ascii_upper(base);
    if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL")
        return true;
    if (base.size() != 4 || !(base.startsWith(u"COM") || base.startsWith(u"LPT")))
        return false;
    const QChar digit = base[3];
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' ||
           digit == u'\u00b3';
}

void check_component(const QString &component)
{
    require(!component.isEmpty(), "empty", component);
    require(component != u"." && component != u"..", "a dot name", component);
    require(component.size() <= 255, "more than 255 UTF-16 units", component);
    require(component.toUtf8().size() <= 255, "more than 255 UTF-8 bytes", component);
    require(!component.endsWith(u'.') && !component.endsWith(u' '), "a trailing dot or space",
            component);
    for (qsizetype i = 0; i < component.size(); ++i) {
        const QChar c = component[i];
        require(!QStringLiteral("/\\<>:\"|?*").contains(c), "a separator or refused character",
                component);
        require(c.unicode() >= 0x20 && c.unicode() != 0x7f, "a control character", component);
        if (c.isHighSurrogate()) {
            require(i + 1 < component.size() && component[i + 1].isLowSurrogate(),
                    "an unpaired high surrogate", component);
            ++i;
        } else {
            require(!c.isLowSurrogate(), "an unpaired low surrogate", component);
        }
    }
    require(!is_device_name(component), "a reserved device name", component);
}

QString name_from(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return {};
    const auto *rest = reinterpret_cast<const char *>(data + 1);
    const auto rest_size = static_cast<qsizetype>(size - 1);
    if (data[0] % 2 == 0)
        return QString::fromUtf8(rest, rest_size);
    QString units;
    for (qsizetype i = 0; i + 1 < rest_size; i += 2)
        units += QChar(static_cast<char16_t>(static_cast<std::uint8_t>(rest[i]) |
                                             static_cast<std::uint8_t>(rest[i + 1]) << 8));
    return units;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString name = name_from(data, size);

    const QString folder = path_safe_name(name);
    check_component(folder);
    require(path_safe_name(folder) == folder, "not stable when made safe again", folder);

    const QString song = song_file_name(name);
    check_component(song);
    require(song.endsWith(u".mp3"), "no .mp3 at the end", song);
    return 0;
}
