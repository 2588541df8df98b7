#pragma once

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>

namespace kelp::test {

// Sets or unsets an environment variable for a scope, and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : ScopedEnv(name) {
        ::setenv(name, value.c_str(), 1);
    }
    ScopedEnv(const char* name, std::nullptr_t)
        : ScopedEnv(name) {
        ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    explicit ScopedEnv(const char* name)
        : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
    }

    const char* name_;
    std::optional<std::string> old_;
};

} // namespace kelp::test
