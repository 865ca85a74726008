#pragma once

// Shown for empty input and for a reply that lacks what a lookup reads.
inline constexpr const char *invalid_id_message = "请输入有效的歌单ID或歌曲ID";
