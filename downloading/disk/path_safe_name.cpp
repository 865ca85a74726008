#include "downloading/disk/path_safe_name.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

constexpr qsizetype max_utf8_bytes = 255;
constexpr qsizetype max_utf16_units = 255;
const QChar substitute = u'_';

bool forbidden(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'|':
    case U'?':
    case U'*':
        return true;
    default:
        return c < 0x20 || c == 0x7f;
    }
}

// Separators, characters Windows refuses and unpaired surrogates each become the substitute.
QString replace_forbidden(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            out += c;
            out += name[++i];
        } else if (c.isSurrogate() || forbidden(c.unicode())) {
            out += substitute;
        } else {
            out += c;
        }
    }
    return out;
}

bool fits(const QString &stem, const QString &suffix)
{
    return stem.size() + suffix.size() <= max_utf16_units &&
           stem.toUtf8().size() + suffix.toUtf8().size() <= max_utf8_bytes;
}

// Cut the stem so that stem + suffix fits, at a character boundary: a grapheme boundary where
// one is close enough, otherwise between code points.
QString cut_to_fit(const QString &stem, const QString &suffix)
{
    if (fits(stem, suffix))
        return stem;
    qsizetype point_cut = 0;
    for (qsizetype i = 0; i < stem.size();) {
        const qsizetype next = i + (stem[i].isHighSurrogate() ? 2 : 1);
        if (!fits(stem.first(next), suffix))
            break;
        point_cut = i = next;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, stem);
    graphemes.setPosition(point_cut);
    const qsizetype grapheme_cut =
        graphemes.isAtBoundary() ? point_cut : graphemes.toPreviousBoundary();
    return stem.first(grapheme_cut > 0 ? grapheme_cut : point_cut);
}

// Windows drops trailing dots and spaces, which would merge "a." with "a"; "." and ".." go too.
QString replace_trailing_dots_and_spaces(QString name)
{
    for (qsizetype i = name.size() - 1; i >= 0 && (name[i] == u'.' || name[i] == u' '); --i)
        name[i] = substitute;
    return name;
}

bool is_reserved_device(const QString &name)
{
    // The device names are reserved with any extension, and Windows ignores spaces before it.
    QString base = name.section(u'.', 0, 0);
    while (base.endsWith(u' '))
        base.chop(1);
    base = base.toUpper();
    static const QStringList plain{QStringLiteral("CON"),    QStringLiteral("PRN"),
                                   QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                   QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (plain.contains(base))
        return true;
    if (base.size() != 4 || !(base.startsWith(u"COM") || base.startsWith(u"LPT")))
        return false;
    const QChar digit = base[3];
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' ||
           digit == u'\u00b3';
}

// The empty stem, trailing dots and spaces and the device names, after the length cut.
QString finish(const QString &stem, const QString &suffix)
{
    QString component =
        replace_trailing_dots_and_spaces((stem.isEmpty() ? QString(substitute) : stem) + suffix);
    if (is_reserved_device(component))
        component.prepend(substitute);
    return component;
}

QString safe_component(const QString &name, const QString &suffix)
{
    QString component = finish(cut_to_fit(replace_forbidden(name), suffix), suffix);
    if (fits(component, QString()))
        return component;
    // A reserved name at the length limit grew by its prefix: cut again. It now starts with the
    // substitute, so it is no longer reserved and gets no second prefix.
    return finish(cut_to_fit(component.chopped(suffix.size()), suffix), suffix);
}

} // namespace

QString path_safe_name(const QString &name)
{
    return safe_component(name, QString());
}

QString song_file_name(const QString &name, int copy)
{
    const QString suffix =
        copy > 1 ? QStringLiteral(" (%1).mp3").arg(copy) : QStringLiteral(".mp3");
    return safe_component(name, suffix);
}
