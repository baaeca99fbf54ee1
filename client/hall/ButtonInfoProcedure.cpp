/*
 * Asks the auction database for the desk buttons of one lot and hands out the result row by row. A
 * fixed parameter table gives names, types and binding order; SetParam converts values by it, and
 * Open binds them to the statement for the link's kind of database. A successful Open leaves its
 * query in query_, which Next and the field readers use, so the calls go SetParam, Open, Next,
 * then Integer or Text. Parameters outlast Close and a new Open: one that is not set again keeps
 * its former value.
 */
#include "client/hall/ButtonInfoProcedure.h"

#include "messaging/ZMTUtil.h"
#include "platform/Latin1.h"

#include <QSqlError>
#include <QSqlRecord>

#include <cmath>

namespace client {
namespace {

enum class ParamType { Text, Integer, Decimal };

struct ParamDef {
    const char* Name;
    ParamType Type;
    const char* ServerType; // what the function of a PostgreSQL server takes
};

// In the procedure's order, which is also the order of binding.
constexpr ParamDef kParams[] = {
    {"@AucCode", ParamType::Text, "varchar(2)"},
    {"@salcode", ParamType::Integer, "integer"},
    {"@LotNumber", ParamType::Integer, "integer"},
    {"@StartPrice", ParamType::Decimal, "numeric(9,3)"},
};
constexpr std::size_t kParamCount = std::size(kParams);
// The header's params_ has four entries and TableStatement writes four placeholders by hand, so a
// new parameter has to be added in those places too.
static_assert(kParamCount == 4);

// Counted in bytes, which equals characters because the text is Latin-1.
constexpr std::size_t kAucCodeLength = 2;
// A decimal of 9 digits, 3 of them after the point.
constexpr double kDecimalLimit = 999999.999;

constexpr const char* kResultFields = "BUDAUCCODE, BUDDESKNUMBER, BUDBUYCODE1, BUDBUYCODE2, BUYNAMESHORT1, "
                                      "BUYNAMESHORT2, BUDACTIVE1, BUDACTIVE2";

// The null keeps the parameter's type, so the driver still learns what kind of value the
// placeholder takes.
QVariant NullOf(ParamType Type)
{
    switch (Type) {
    case ParamType::Text: return QVariant(QMetaType::fromType<QString>());
    case ParamType::Integer: return QVariant(QMetaType::fromType<int>());
    case ParamType::Decimal: break;
    }
    return QVariant(QMetaType::fromType<double>());
}

// The value as the parameter takes it; nothing when it does not fit.
std::optional<QVariant> Converted(ParamType Type, const ButtonInfoProcedure::Value& Param)
{
    if (std::holds_alternative<std::monostate>(Param)) return NullOf(Type);
    if (Type == ParamType::Text) {
        const auto* text = std::get_if<std::string>(&Param);
        if (!text || text->size() > kAucCodeLength) return std::nullopt;
        return QVariant(platform::FromLatin1(*text));
    }
    if (Type == ParamType::Integer) {
        // A double is refused here even when it is a whole number, whereas a decimal parameter
        // does take an integer.
        const auto* number = std::get_if<int32_t>(&Param);
        if (!number) return std::nullopt;
        return QVariant(*number);
    }
    double number = 0;
    if (const auto* integer = std::get_if<int32_t>(&Param))
        number = *integer;
    else if (const auto* real = std::get_if<double>(&Param))
        number = *real;
    else
        return std::nullopt;
    // Rounds to the three decimals of the parameter before the limit is tested: 1.2346 becomes
    // 1.235, 999999.9994 becomes 999999.999 and fits, and 999999.9996 becomes 1000000 and is
    // refused. Infinity and NaN come through the rounding and fail the next test.
    number = std::round(number * 1000) / 1000;
    if (!std::isfinite(number) || std::fabs(number) > kDecimalLimit) return std::nullopt;
    return QVariant(number);
}

QString ServerStatement()
{
    // NOCOUNT keeps row-count messages from arriving ahead of the result rows. The loop then adds
    // "@AucCode = ?, @salcode = ?" and so on, one placeholder for each parameter.
    QString text = QStringLiteral("SET NOCOUNT ON; EXEC spGetButtonInfoLot;1 ");
    for (std::size_t i = 0; i < kParamCount; ++i)
        text += QLatin1String(kParams[i].Name) + QLatin1String(i + 1 < kParamCount ? " = ?, " : " = ?");
    return text;
}

QString FunctionStatement()
{
    // The casts give each placeholder a type, by which PostgreSQL can find the function with
    // matching argument types.
    QString text = QStringLiteral("SELECT * FROM spGetButtonInfoLot(");
    for (std::size_t i = 0; i < kParamCount; ++i)
        text += QStringLiteral("CAST(? AS %1)").arg(QLatin1String(kParams[i].ServerType)) +
                QLatin1String(i + 1 < kParamCount ? ", " : ")");
    return text;
}

// SQLite has no procedures: the lot's rows of the desk table, in the order they were written. The
// price is bound like the other parameters but selects nothing there.
QString TableStatement()
{
    // The arg row takes the placeholders in binding order, whatever order the conditions use them
    // in. IS is used because "=" with a null on either side selects no row.
    return QStringLiteral(
               "WITH arg(AucCode, SalCode, LotNumber, StartPrice) AS (SELECT ?, ?, ?, ?) "
               "SELECT %1 FROM ButtonInfoLot, arg WHERE BUDAUCCODE IS arg.AucCode "
               "AND BUDSALCODE IS arg.SalCode AND BUDLOTNUMBER IS arg.LotNumber ORDER BY ButtonInfoLot.rowid")
        .arg(QLatin1String(kResultFields));
}

QString StatementFor(DatabaseKind Kind)
{
    switch (Kind) {
    case DatabaseKind::SqlServer: return ServerStatement();
    case DatabaseKind::PostgreSql: return FunctionStatement();
    case DatabaseKind::Sqlite: break;
    }
    return TableStatement();
}

} // namespace

ButtonInfoProcedure::ButtonInfoProcedure(DatabaseLink& Link) : link_(Link)
{
    for (std::size_t i = 0; i < kParamCount; ++i) params_[i] = NullOf(kParams[i].Type);
}

bool ButtonInfoProcedure::SetParam(std::string_view Name, const Value& Param)
{
    for (std::size_t i = 0; i < kParamCount; ++i) {
        if (!zmt::SameText(Name, kParams[i].Name)) continue;
        std::optional<QVariant> value = Converted(kParams[i].Type, Param);
        if (!value) return false;
        params_[i] = std::move(*value);
        return true;
    }
    return false;
}

bool ButtonInfoProcedure::Open()
{
    // The old result goes first, so after a failure Next gives false instead of rows from an
    // earlier lot.
    Close();
    if (!link_.IsOpen() && !link_.Open()) {
        lastError_ = link_.LastError();
        return false;
    }
    QString error;
    {
        // The query lives in its own block so that, on failure, it is gone before the link is
        // closed below; its error text is copied out before that.
        QSqlQuery query(link_.Database());
        // Has to be set before the query runs. It spares the driver from caching rows, and Next
        // only ever moves forward.
        query.setForwardOnly(true);
        if (query.prepare(StatementFor(link_.Kind()))) {
            for (const QVariant& param : params_) query.addBindValue(param);
            if (query.exec()) {
                query_ = std::move(query);
                return true;
            }
        }
        error = query.lastError().text();
    }
    lastError_ = link_.Redacted(QStringLiteral("the procedure spGetButtonInfoLot failed: ") + error);
    link_.Close();
    return false;
}

void ButtonInfoProcedure::Close() { query_.reset(); }

bool ButtonInfoProcedure::Next() { return query_ && query_->next(); }

std::optional<QVariant> ButtonInfoProcedure::FieldValue(std::string_view Field) const
{
    // There is no current row before the first Next or after the last one, and both cases give
    // nothing.
    if (!query_ || !query_->isValid()) return std::nullopt;
    const int index = query_->record().indexOf(platform::FromLatin1(std::string(Field)));
    if (index < 0) return std::nullopt;
    return query_->value(index);
}

std::optional<int64_t> ButtonInfoProcedure::Integer(std::string_view Field) const
{
    const std::optional<QVariant> value = FieldValue(Field);
    if (!value) return std::nullopt;
    // A text that is not a number also reads as 0.
    return value->toLongLong();
}

std::optional<std::string> ButtonInfoProcedure::Text(std::string_view Field) const
{
    const std::optional<QVariant> value = FieldValue(Field);
    if (!value) return std::nullopt;
    return platform::ToLatin1(value->toString());
}

} // namespace client
