#pragma once

#include <QString>

// Shown for empty input and for a reply that lacks what a lookup reads.
inline const QString invalid_id_message = QStringLiteral("请输入有效的歌单ID或歌曲ID");
