/*
 * Tells a picture's type from its first bytes, not from what the server declared; input shorter
 * than a signature matches none.
 */
#include "downloading/tags/cover_image.h"

std::string_view cover_mime_type(std::string_view bytes)
{
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xff\xd8\xff"sv))
        return "image/jpeg";
    if (bytes.starts_with("\x89PNG\r\n\x1a\n"sv))
        return "image/png";
    return {};
}

bool is_cover_image(std::string_view bytes)
{
    return !cover_mime_type(bytes).empty();
}
