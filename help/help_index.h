#pragma once
// The help database: which combinations of make, model, year, control unit,
// engine and topic have an entry. Opened once and kept open; every query
// binds the chosen values as parameters.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <span>

#include "data/help_content_file.h"

namespace hd {

struct HelpCondition {
    HelpColumn column;
    QString value;
};

class HelpIndex {
public:
    explicit HelpIndex(const std::filesystem::path& file);
    ~HelpIndex();
    HelpIndex(const HelpIndex&) = delete;
    HelpIndex& operator=(const HelpIndex&) = delete;

    bool isOpen() const { return failure_.isEmpty(); }
    // Why the database could not be opened, for the user.
    const QString& failure() const { return failure_; }

    // The distinct values of `column` in the rows that hold every condition,
    // in no particular order; empty when the query fails.
    QStringList distinctValues(HelpColumn column, std::span<const HelpCondition> conditions) const;

private:
    QString connectionName_;
    QString failure_;
};

}  // namespace hd
