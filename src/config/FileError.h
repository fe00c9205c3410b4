#pragma once

#include <stdexcept>

// A settings file that exists but cannot be read, or that cannot be written.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
