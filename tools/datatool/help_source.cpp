/*
 * Turns a help content source into a scrambled content file, and its index rows into an SQLite
 * table. parseHelpSource walks the source once, collecting the seven-bit content values, the
 * current topic, and each "@" row with its source and content line numbers. compileHelpContent
 * scrambles the values. For each row it checks that the make belongs in this file and that
 * readHelpEntry, run over the scrambled bytes, finds the row's heading inside its own entry.
 * writeHelpIndex builds the database in a temporary file, then writes its bytes over the target.
 */
#include "tools/datatool/help_source.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "config/atomic_file.h"
#include "data/coded_text_file.h"
#include "data/help_content_file.h"

namespace hd::datatool {

namespace {

std::string lineError(size_t line, std::string_view message) {
    return "line " + std::to_string(line) + ": " + std::string(message);
}

std::string_view trimmed(std::string_view text) {
    // Only blanks are trimmed, not tabs. An all-blank value becomes empty, and parseRow then
    // refuses it.
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// "make | model | year | unit | engine" after the "@".
std::optional<HelpIndexRow> parseRow(std::string_view text, std::string_view topic) {
    HelpIndexRow row;
    for (size_t column = 0; column < 5; ++column) {
        const size_t bar = text.find('|');
        // The first four columns must each end at a bar and the fifth must not. "a|b|c|d" fails at
        // column 3 for want of a bar, and "a|b|c|d|e|f" fails at column 4 because a bar remains.
        if ((bar == std::string_view::npos) != (column == 4)) return std::nullopt;
        // With no bar, substr(0, npos) takes the rest of the text for the last column.
        row[column] = trimmed(text.substr(0, bar));
        if (row[column].empty()) return std::nullopt;
        text.remove_prefix(bar == std::string_view::npos ? text.size() : bar + 1);
    }
    // The sixth value, the topic, comes from the nearest topic line above, not from the row text.
    row[static_cast<size_t>(HelpColumn::Topic)] = topic;
    return row;
}

std::string value(const HelpIndexRow& row, HelpColumn column) {
    return row[static_cast<size_t>(column)];
}

// The number of the first line from `from` that holds the end mark.
size_t endLineOfEntry(std::string_view lines, size_t from) {
    // Lines are counted from 1, as in the content file. If no line from `from` on holds the end
    // mark, the result is one past the last line.
    size_t number = 1;
    for (size_t start = 0; start < lines.size(); ++number) {
        const size_t end = std::min(lines.find('\n', start), lines.size());
        if (number >= from &&
            lines.substr(start, end - start).find(kHelpEndMark) != std::string_view::npos)
            return number;
        start = end + 1;
    }
    return number;
}

// Deleters, so the database and the statement are closed on every early return in fillIndex.
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

std::string sqliteError(sqlite3* db) {
    // A null handle means the open could not even allocate one, so there is no message to ask for.
    return db ? sqlite3_errmsg(db) : "out of memory";
}

}  // namespace

HelpSource parseHelpSource(std::string_view content) {
    HelpSource source;
    std::string topic;
    size_t topicLine = 0;
    size_t contentLine = 0;
    // sourceLine counts every source line, for error messages. contentLine counts only lines
    // written to the content file, and topicLine is the content line of the latest topic (0 before
    // any).
    size_t sourceLine = 0;
    while (!content.empty()) {
        ++sourceLine;
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Comments and "@" rows are left out of the content and do not advance contentLine.
        if (line.starts_with('#')) continue;
        if (line.starts_with('@')) {
            if (topicLine == 0) {
                source.error = lineError(sourceLine, "an index row before the first topic line");
                return source;
            }
            const auto row = parseRow(line.substr(1), topic);
            if (!row) {
                source.error = lineError(
                    sourceLine, "an index row reads @ make | model | year | unit | engine");
                return source;
            }
            source.rows.push_back({*row, sourceLine, topicLine});
            continue;
        }
        // sevenBitValues reports its failure through source.error, which is then prefixed with the
        // line number.
        const auto values = sevenBitValues(line, source.error);
        if (!values) {
            source.error = lineError(sourceLine, source.error);
            return source;
        }
        // The limit applies to the converted values, not to the UTF-8 bytes of the source line.
        if (values->size() > kHelpLineLimit) {
            source.error = lineError(
                sourceLine, "longer than " + std::to_string(kHelpLineLimit) + " characters");
            return source;
        }
        ++contentLine;
        // The topic marker may sit anywhere on the line. The topic is whatever follows it, and
        // later "@" rows attach to it until the next topic line.
        if (const size_t marker = line.find(kHelpTopicPrefix); marker != std::string_view::npos) {
            topic = line.substr(marker + kHelpTopicPrefix.size());
            topicLine = contentLine;
        }
        // Every content line ends in a line feed, the last one included, even if the source lacks
        // one.
        source.values += *values + '\n';
    }
    return source;
}

CompileResult compileHelpContent(const HelpSource& source, std::string_view fileName) {
    if (!source.error.empty()) return {{}, source.error};
    std::string bytes = scrambleHelpValues(source.values);
    std::string plain;
    // plain rebuilds the content as text, so endLineOfEntry can search for the end mark by line.
    for (char value : source.values)
        appendSevenBitValue(plain, static_cast<uint8_t>(value));
    for (const HelpSource::DeclaredRow& declared : source.rows) {
        const HelpIndexRow& row = declared.row;
        const auto fail = [&](std::string_view message) {
            return CompileResult{{}, lineError(declared.sourceLine, message)};
        };
        // A row whose make maps to another content file would point the index at a file that lacks
        // its entry.
        if (helpContentFileForMake(value(row, HelpColumn::Make)) != fileName)
            return fail("the make " + value(row, HelpColumn::Make) + " has no entries in " +
                        std::string(fileName));
        const std::string heading =
            helpHeading(value(row, HelpColumn::Make), value(row, HelpColumn::Model),
                        value(row, HelpColumn::Engine), value(row, HelpColumn::Year),
                        value(row, HelpColumn::Unit));
        // Each row re-reads the scrambled bytes from their start, as the program reads the file.
        std::istringstream content(bytes);
        const auto vehicleLine =
            readHelpEntry(content, std::string(kHelpTopicPrefix) + value(row, HelpColumn::Topic),
                          heading, [](const std::string&) { return false; });
        // The heading must lie after this row's topic line and before the end mark of that entry.
        // If it is not found, or found in another entry, the row is refused.
        if (!vehicleLine || *vehicleLine <= declared.topicLine ||
            *vehicleLine >= endLineOfEntry(plain, declared.topicLine))
            return fail("the program would not find \"" + heading + "\" in this entry");
    }
    return {std::move(bytes), {}};
}

namespace {

std::string fillIndex(const std::filesystem::path& file, std::span<const HelpIndexRow> rows) {
    sqlite3* opened = nullptr;
    // Opened read-write with create. writeHelpIndex removes any earlier temporary first, so CREATE
    // TABLE meets an empty database.
    const int openResult =
        sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is owned even when the open failed, because a failed open can still return a
    // handle that must be closed.
    const std::unique_ptr<sqlite3, SqliteCloser> db(opened);
    if (openResult != SQLITE_OK) return sqliteError(db.get());

    // For columns a and b this builds "CREATE TABLE t (a TEXT, b TEXT)" and "INSERT INTO t VALUES
    // (?, ?)".
    std::string create = "CREATE TABLE " + std::string(kHelpIndexTable) + " (";
    std::string insert = "INSERT INTO " + std::string(kHelpIndexTable) + " VALUES (";
    for (std::string_view column : kHelpColumnNames) {
        const bool last = column == kHelpColumnNames.back();
        create += std::string(column) + (last ? " TEXT)" : " TEXT, ");
        insert += last ? "?)" : "?, ";
    }
    // The table creation and BEGIN go in one exec, so all inserts run in a single transaction that
    // COMMIT ends.
    if (sqlite3_exec(db.get(), (create + "; BEGIN").c_str(), nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return sqliteError(db.get());
    sqlite3_stmt* prepared = nullptr;
    sqlite3_prepare_v2(db.get(), insert.c_str(), -1, &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(prepared);
    // A failed prepare leaves the pointer null, which is caught here.
    if (!statement) return sqliteError(db.get());
    for (const HelpIndexRow& row : rows) {
        for (size_t column = 0; column < row.size(); ++column)
            sqlite3_bind_text(statement.get(), static_cast<int>(column + 1), row[column].c_str(),
                              static_cast<int>(row[column].size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement.get()) != SQLITE_DONE) return sqliteError(db.get());
        // Resetting lets the same statement run for the next row; each row's bindings replace the
        // last.
        sqlite3_reset(statement.get());
    }
    if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqliteError(db.get());
    return {};
}

}  // namespace

std::string writeHelpIndex(const std::filesystem::path& file, std::span<const HelpIndexRow> rows) {
    // For example, "help.db" is built as "help.db.tmp".
    const std::filesystem::path temporary = file.string() + ".tmp";
    std::error_code failure;
    // A leftover temporary would still hold its table and make CREATE TABLE fail.
    std::filesystem::remove(temporary, failure);
    std::string error = fillIndex(temporary, rows);
    // Replaced as every file of the program is: only a regular file that may
    // be written, through a symbolic link to the file it leads to.
    if (error.empty()) {
        std::ifstream in(temporary, std::ios::binary);
        // The finished database is read back whole and handed to writeFileAtomically.
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // A read that stopped at end of file counts as success; any other stream failure is
        // reported.
        if (!in.good() && !in.eof())
            error = "cannot read " + temporary.string();
        else if (!writeFileAtomically(file, bytes))
            error = std::strerror(errno);
    }
    // The temporary is removed whether the write succeeded or not.
    std::filesystem::remove(temporary, failure);
    return error;
}

std::string decodeHelpContent(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    HelpContentReader reader(in);
    std::string all;
    // nextLine gives each line without its line feed, so one is added back.
    for (std::string line; reader.nextLine(line);)
        all += line + '\n';
    return all;
}

}  // namespace hd::datatool
