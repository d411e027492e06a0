/*
 * Opens the help index read-only as an SQLite database under a connection name of its own, and
 * runs one probe query to check that the table has every column. Any failure is turned into a
 * Polish text for the user; an empty failure text is what marks the index as open. distinctValues
 * builds one SELECT DISTINCT with a bound parameter for each condition. The destructor closes and
 * removes the named connection.
 */
#include "help/help_index.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace hd {
namespace {

const QString kDriver = QStringLiteral("QSQLITE");

QString columnName(HelpColumn column) {
    return QString::fromLatin1(helpColumnName(column));
}

// SQLite's result codes that tell the kind of fault.
constexpr int kSqlitePermission = 3;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCannotOpen = 14;
constexpr int kSqliteNotADatabase = 26;

// Why the index cannot be read, in Polish; SQLite's own (English) text follows
// in parentheses.
QString failureText(const QString& name, const QSqlError& error) {
    const QString sqliteText =
        error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    const QString detail = QStringLiteral(" (SQLite: %1).").arg(sqliteText);
    // The native code may carry extended bits above the primary code.
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    if (code == kSqliteNotADatabase || code == kSqliteCorrupt)
        return QStringLiteral("Plik %1 jest uszkodzony: nie jest bazą danych SQLite").arg(name) +
               detail;
    if (code == kSqliteCannotOpen || code == kSqlitePermission)
        return QStringLiteral(
                   "Nie można otworzyć pliku %1: brak uprawnień do odczytu lub plik "
                   "jest niedostępny")
                   .arg(name) +
               detail;
    // When the code does not tell the kind of fault, SQLite's message text is searched for a
    // missing table or column.
    if (sqliteText.contains(QStringLiteral("no such table")) ||
        sqliteText.contains(QStringLiteral("no such column")))
        return QStringLiteral("Plik %1 jest uszkodzony: brak tabeli %2 lub jej kolumn")
                   .arg(name, QString::fromLatin1(kHelpIndexTable)) +
               detail;
    return QStringLiteral("Plik %1 jest uszkodzony albo nie ma tabeli %2")
               .arg(name, QString::fromLatin1(kHelpIndexTable)) +
           detail;
}

}  // namespace

HelpIndex::HelpIndex(const std::filesystem::path& file) {
    // Each instance gets its own connection name. openIndex builds the new index before the old
    // one is destroyed, and the old destructor removes only its own connection.
    static int connections = 0;
    connectionName_ = QStringLiteral("HmHelp%1").arg(++connections);
    const QString name = QString::fromStdString(std::string(kHelpIndexFile));
    // SQLite would create a missing file as an empty database.
    if (!std::filesystem::is_regular_file(file)) {
        failure_ = QStringLiteral("Brak pliku %1 obok programu.").arg(name);
        return;
    }
    if (!QSqlDatabase::isDriverAvailable(kDriver)) {
        failure_ = QStringLiteral("Brak sterownika bazy danych SQLite (%1).").arg(kDriver);
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, connectionName_);
    db.setDatabaseName(QString::fromStdString(file.string()));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QString columns;
    // Builds the comma-separated list of every column from kHelpColumnNames.
    for (std::string_view column : kHelpColumnNames)
        columns += (columns.isEmpty() ? "" : ", ") + QString::fromLatin1(column);
    QSqlQuery probe(db);
    // The probe selects every column with LIMIT 1, so a missing table or column fails here, while
    // an empty table still passes.
    if (!db.open() || !probe.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 1")
                                      .arg(columns, QString::fromLatin1(kHelpIndexTable))))
        failure_ = failureText(name, db.isOpen() ? probe.lastError() : db.lastError());
}

HelpIndex::~HelpIndex() {
    // The check is false when the constructor returned before addDatabase, for a missing file or
    // driver.
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase::database(connectionName_, false).close();
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

QStringList HelpIndex::distinctValues(HelpColumn column,
                                      std::span<const HelpCondition> conditions) const {
    QStringList values;
    if (!isOpen()) return values;
    QString statement = QStringLiteral("SELECT DISTINCT %1 FROM %2")
                            .arg(columnName(column), QString::fromLatin1(kHelpIndexTable));
    // The first condition opens the WHERE clause and the rest are joined with AND. For Make and
    // Model that gives "… WHERE <make>=? AND <model>=?", and values are bound in the same order.
    for (const HelpCondition& condition : conditions)
        statement += (&condition == conditions.data() ? QStringLiteral(" WHERE ")
                                                      : QStringLiteral(" AND ")) +
                     columnName(condition.column) + QStringLiteral("=?");
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    query.prepare(statement);
    for (const HelpCondition& condition : conditions)
        query.addBindValue(condition.value);
    // A failed query gives an empty list, the same as when no rows match.
    if (!query.exec()) return values;
    while (query.next())
        values.push_back(query.value(0).toString());
    return values;
}

}  // namespace hd
