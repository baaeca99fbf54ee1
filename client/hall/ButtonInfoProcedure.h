#pragma once
// The desk-button procedure "spGetButtonInfoLot" of the auction database: four parameters, each
// of them bound on every call and null until set, and a result read row by row and field by
// name. Servers run it as their stored procedure or function. On SQLite a query over the table
// "ButtonInfoLot" stands in for it: the result's fields plus BUDSALCODE and BUDLOTNUMBER, its
// rows chosen by auction code, sale code and lot number (null matching null), in written order.

#include "client/hall/DatabaseLink.h"

#include <QSqlQuery>
#include <QVariant>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace client {

class ButtonInfoProcedure {
public:
    // A parameter's value: null, a text, an integer or a number with decimals.
    using Value = std::variant<std::monostate, std::string, int32_t, double>;

    explicit ButtonInfoProcedure(DatabaseLink& Link);

    // Sets the parameter of that name ("@AucCode", "@salcode", "@LotNumber", "@StartPrice"),
    // matched ignoring case. False, changing nothing, for an unknown name or a value that does
    // not fit the parameter (a text of more than 2 characters, a price beyond 999999.999).
    bool SetParam(std::string_view Name, const Value& Param);

    // Runs the procedure with the parameters as set, opening the link first when it is closed.
    // A failure closes the link, so that the next call connects again. False with LastError.
    bool Open();
    void Close();
    // Moves to the next result row; false after the last.
    bool Next();
    // A field of the current row by name, ignoring case: nothing when the result has no such
    // field; a null reads as 0 or as the empty text.
    std::optional<int64_t> Integer(std::string_view Field) const;
    std::optional<std::string> Text(std::string_view Field) const;

    const QString& LastError() const { return lastError_; }

private:
    std::optional<QVariant> FieldValue(std::string_view Field) const;

    DatabaseLink& link_;
    QVariant params_[4];
    std::optional<QSqlQuery> query_;
    QString lastError_;
};

} // namespace client
