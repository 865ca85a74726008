/*
 * Rounds the wait up, so 1200 ms left reads as 2 seconds.
 */
#include "downloading/wait_message.h"

std::string wait_message(std::chrono::nanoseconds left)
{
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    return "音乐服务请求频繁，等待 " + std::to_string(seconds) + " 秒";
}
