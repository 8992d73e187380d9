#pragma once

#include <QStringList>

#include <optional>

namespace corvane::cli {

// "history", "show RUN", "undo RUN [--dry-run]": the recovery journal's runs.
// nullopt when arguments name none of these commands; otherwise the exit code.
std::optional<int> runHistoryCommand(const QStringList& arguments);

} // namespace corvane::cli
