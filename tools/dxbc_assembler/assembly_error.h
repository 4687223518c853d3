#pragma once

#include <stdexcept>
#include <string>

namespace wgc::dxbc {

// A fault in an assembly source. It carries the line so that the tool can point at it.
class AssemblyError : public std::runtime_error {
public:
    AssemblyError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}

    int line() const { return line_; }

private:
    int line_;
};

}  // namespace wgc::dxbc
