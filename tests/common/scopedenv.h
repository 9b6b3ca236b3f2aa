#pragma once

// Environment variables set for a test's while, given back after.

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#include <memory>
#include <vector>

// An environment variable set for as long as this lives; the old value, or
// its absence, comes back after.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : name(name), wasSet(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (wasSet)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray name;
    bool wasSet;
    QByteArray old;
};

// Switches, variables set to "1", on for as long as this lives.
class ScopedSwitches
{
public:
    explicit ScopedSwitches(const QByteArrayList &names)
    {
        for (const QByteArray &name : names)
            on.push_back(std::make_unique<ScopedEnv>(name.constData(), "1"));
    }

private:
    std::vector<std::unique_ptr<ScopedEnv>> on;
};
