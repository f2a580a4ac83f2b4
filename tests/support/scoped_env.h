#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

/// Sets or unsets one environment variable for a scope and puts back what was there before (set,
/// set to empty, or unset) when the scope ends, also when an assertion ends the test early.
class ScopedEnv
{
public:
    /// `value` nothing unsets the variable.
    ScopedEnv(const char* name, std::optional<QByteArray> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        set(std::move(value));
    }
    ~ScopedEnv() { restore(); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    /// Changes the variable again within the scope; the value before the guard still comes back.
    void set(std::optional<QByteArray> value)
    {
        active_ = true;
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    /// Puts the old value back now (once); for callers that must act after it, such as tzset().
    void restore()
    {
        if (!active_) return;
        active_ = false;
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
    bool active_ = false;
};
