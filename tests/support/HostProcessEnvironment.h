#pragma once

// The environment of a semaro-host process that runs the real module, in a
// sanitizer build: what the leak checker must know about the module's
// application object (see tests/lsan-host.supp), and a preloaded test
// library allowed before the sanitizer's runtime.

#include <QProcessEnvironment>
#include <QString>

inline void AddHostSanitizerOptions(QProcessEnvironment& env)
{
    auto append = [&env](const QString& name, const QString& option) {
        const QString value = env.value(name);
        env.insert(name, value.isEmpty() ? option : value + ":" + option);
    };
    append("LSAN_OPTIONS", QStringLiteral("suppressions=" SEMARO_TESTS_DIR "/lsan-host.supp"));
    append("ASAN_OPTIONS", QStringLiteral("verify_asan_link_order=0"));
}
