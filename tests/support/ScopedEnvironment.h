#pragma once
// Sets an environment variable for one test, for the test and the programs it starts, and removes
// it when the test ends, however it ends.

#include <cstdlib>
#include <string>
#include <utility>

namespace lxq_test {

class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
        setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() { unsetenv(name_.c_str()); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
};

} // namespace lxq_test
