/*
 * Redirects std::cerr into a string by swapping its stream buffer, and puts the old buffer back on
 * destruction.
 */
#pragma once

#include <QString>

#include <iostream>
#include <sstream>
#include <string>

// What the program writes to std::cerr while this lives.
class captured_stderr {
public:
    captured_stderr()
        : previous(std::cerr.rdbuf(text.rdbuf()))
    {
    }
    ~captured_stderr() { std::cerr.rdbuf(previous); }
    captured_stderr(const captured_stderr &) = delete;
    captured_stderr &operator=(const captured_stderr &) = delete;

    std::string str() const { return text.str(); }
    bool has(const QString &part) const
    {
        return text.str().find(part.toStdString()) != std::string::npos;
    }

private:
    // Declared before previous, because the constructor's initializer for previous already uses
    // this stream's buffer.
    std::ostringstream text;
    std::streambuf *previous;
};
