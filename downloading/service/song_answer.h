#pragma once

#include "downloading/net/http_client.h"

// Whether an answer to an audio request is a song, from its head alone: what a resolver sends
// for a song it cannot serve must never be saved, since an existing file is never replaced.
bool is_song(const reply_head &head);
