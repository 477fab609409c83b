#pragma once
// Sets an environment variable for the life of the object (TZ is re-read).

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tarvelo::testing {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
        ::tzset();
    }
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace tarvelo::testing
