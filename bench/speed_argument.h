#pragma once
// `--speed F` of the benchmarks that run the protocol clock faster.

#include <QStringList>
#include <optional>

// F, or `fallback` without the option; nothing when F is no positive number.
inline std::optional<double> speedArgument(const QStringList& arguments, double fallback) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--speed"));
    const double speed =
        at > 0 && at + 1 < arguments.size() ? arguments[at + 1].toDouble() : fallback;
    if (speed > 0) return speed;
    return std::nullopt;
}
