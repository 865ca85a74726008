#pragma once

#include <QString>

#include <filesystem>
#include <string>

// The application's UTF-8 texts and paths as Qt's, for comparing with what the widgets show.
inline QString qs(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

inline QString qs(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char *>(text.data()),
                             static_cast<qsizetype>(text.size()));
}

inline std::string utf8(const QString &text)
{
    return text.toStdString();
}
