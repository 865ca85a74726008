#pragma once

#include <chrono>
#include <string>

// What the status field says while the run waits for the music service, which asked it to or
// paces its requests: "音乐服务请求频繁，等待 <n> 秒", n the whole seconds left, rounded up.
std::string wait_message(std::chrono::nanoseconds left);
