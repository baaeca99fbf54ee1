/*
 * Turns the command line into a THouseOptions by way of one option table. The same rows declare
 * the options to the parser, supply the help text and write the values, so a new option with its
 * own field needs just a row there. ParseHouseOptions starts from the struct's defaults, lets the
 * row of each option that was given overwrite its field, and stops at the first value refused. The
 * default file names go in last, when it is known which were left out.
 */
#include "tools/auction_house/HouseOptions.h"

#include <QCommandLineParser>
#include <QHostAddress>

#include <functional>
#include <limits>
#include <vector>

namespace auction_house {

namespace {

// One option: its name, the name of its value (empty for a flag), its help, and how its value
// goes into the options; false when it does not read.
struct TOptionRow {
    const char* Name;
    // Must be "" for a flag, never null: ParseHouseOptions looks at its first character to decide
    // whether there is a value to fetch.
    const char* ValueName;
    const char* Help;
    // A flag's function gets an empty text. After false the caller drops the whole options object,
    // so a field may already have been written.
    std::function<bool(THouseOptions&, const QString&)> Take;
};

// Both bounds are allowed values. Text that is empty, no decimal number or too big for long long
// clears ok. Value is overwritten even on failure, which is why the callers pass a local and copy
// it only on success.
bool TakeNumber(const QString& Text, long long Lowest, long long Highest, long long& Value)
{
    bool ok = false;
    Value = Text.toLongLong(&ok);
    return ok && Value >= Lowest && Value <= Highest;
}

// The range check comes before the narrowing cast: 65536 is refused, where the cast alone would
// make it 0, which means any free port.
bool TakePort(const QString& Text, uint16_t& Port)
{
    long long value = 0;
    if (!TakeNumber(Text, 0, 65535, value)) return false;
    Port = static_cast<uint16_t>(value);
    return true;
}

// Lowest and Highest must fit in Whole, since the cast itself checks nothing.
template <class Whole>
bool TakeWhole(const QString& Text, long long Lowest, long long Highest, Whole& Value)
{
    long long value = 0;
    if (!TakeNumber(Text, Lowest, Highest, value)) return false;
    Value = static_cast<Whole>(value);
    return true;
}

// Takes an IPv4 loopback address written as numbers. QHostAddress looks up no names, so
// "localhost" gives a null address and is refused, as is the IPv6 loopback. What is stored is Qt's
// own spelling of the address, not the text typed.
bool TakeLoopback(const QString& Text, std::string& Address)
{
    const QHostAddress address(Text);
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol || !address.isLoopback()) return false;
    Address = address.toString().toStdString();
    return true;
}

// An option given with an empty value is an error rather than a way back to the default.
bool TakeText(const QString& Text, std::string& Value)
{
    Value = Text.toStdString();
    return !Value.empty();
}

// Built on the first call and shared from then on. The order of the rows is the order in which the
// options are declared and their values read, so of two bad values the one in the earlier row is
// reported, wherever they stood on the command line.
const std::vector<TOptionRow>& OptionTable()
{
    static const std::vector<TOptionRow> table = {
        {"server-address", "address", "Loopback address of the auction server link (127.0.0.1).",
         [](THouseOptions& o, const QString& v) { return TakeLoopback(v, o.ServerAddress); }},
        {"server-port", "port", "Port of the auction server link (8527; 0: any free port).",
         [](THouseOptions& o, const QString& v) { return TakePort(v, o.ServerPort); }},
        {"server-id", "id", "Network id of the auction server (2201VE01).",
         [](THouseOptions& o, const QString& v) { return TakeText(v, o.ServerId); }},
        {"gateway-address", "address",
         "Loopback address of the first clock's gateway (127.0.0.2); each further clock takes the next.",
         [](THouseOptions& o, const QString& v) { return TakeLoopback(v, o.GatewayAddress); }},
        {"gateway-port", "port", "Port of the gateways (8528; 0: any free port).",
         [](THouseOptions& o, const QString& v) { return TakePort(v, o.GatewayPort); }},
        {"gateway-id", "id", "Network id of the scripted mode's gateway (2201GE01).",
         [](THouseOptions& o, const QString& v) { return TakeText(v, o.GatewayId); }},
        {"buyers", "file", "The buyer list (buyers.json next to the program).",
         [](THouseOptions& o, const QString& v) { return TakeText(v, o.BuyersFile); }},
        {"lots", "file", "The clocks and their lots (lots.json next to the program).",
         [](THouseOptions& o, const QString& v) { return TakeText(v, o.LotsFile); }},
        {"clock-speed", "ms", "Milliseconds per price step on every clock (default: each clock's own).",
         [](THouseOptions& o, const QString& v) {
             // Starts at 1 because a ClockSpeed of 0 stands for each clock's own speed, which is
             // had by leaving the option out.
             long long value = 0;
             if (!TakeNumber(v, 1, 60000, value)) return false;
             o.ClockSpeed = static_cast<int32_t>(value);
             return true;
         }},
        {"seed", "number", "Seed of the draws among equal buyers (default: drawn from the clock).",
         [](THouseOptions& o, const QString& v) {
             // 0 is a seed like any other, so "not given" is told by the empty optional. The upper
             // bound keeps the cast from losing bits.
             long long value = 0;
             if (!TakeNumber(v, 0, std::numeric_limits<uint32_t>::max(), value)) return false;
             o.Seed = static_cast<uint32_t>(value);
             return true;
         }},
        {"log", "", "Log every message in and out.",
         [](THouseOptions& o, const QString&) {
             o.LogMessages = true;
             return true;
         }},
        {"idle-ms", "ms", "Closes a link that sends nothing for this long (95000: three missed keep-alives).",
         [](THouseOptions& o, const QString& v) { return TakeWhole(v, 1, 86400000, o.Limits.IdleMs); }},
        {"log-budget", "bytes", "Error-log bytes one link may cause before the rest are suppressed (65536).",
         [](THouseOptions& o, const QString& v) { return TakeWhole(v, 0, 1LL << 40, o.Limits.LogBudget); }},
        {"login-delay-ms", "ms",
         "Pause before the answer to an address's second failed login in a row, doubled for each further one "
         "(1000).",
         [](THouseOptions& o, const QString& v) { return TakeWhole(v, 0, 60000, o.LoginDelayMs); }},
        {"manual-time", "",
         "For tests: the house's time moves only by \"advance <ms>\" lines on standard input, each answered "
         "with \"time <ms>\".",
         [](THouseOptions& o, const QString&) {
             o.ManualTime = true;
             return true;
         }},
        {"script", "file",
         "Scripted mode: answer messages as the script says (see PeerScript.h), and line checks as a gateway does.",
         [](THouseOptions& o, const QString& v) { return TakeText(v, o.ScriptFile); }},
    };
    return table;
}

void AddOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription("The simulated auction house: an auction server and one gateway per clock "
                                     "on this machine, for the remote-buyer program.");
    // Declares "help" and "help-all", which ParseHouseOptions asks for by name.
    parser.addHelpOption();
    for (const TOptionRow& row : OptionTable())
        parser.addOption(QCommandLineOption(QString::fromLatin1(row.Name), QString::fromUtf8(row.Help),
                                            QString::fromLatin1(row.ValueName)));
}

} // namespace

std::optional<THouseOptions> ParseHouseOptions(const QStringList& Arguments, const std::string& DefaultFolder,
                                               std::string& Error)
{
    QCommandLineParser parser;
    AddOptions(parser);
    // parse() only reports, where process() would print and end the program itself; errors and
    // help are thus left to the caller.
    if (!parser.parse(Arguments)) {
        Error = parser.errorText().toStdString();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Error = "unexpected argument: " + parser.positionalArguments().first().toStdString();
        return std::nullopt;
    }
    THouseOptions options;
    // Help is only noted here. The values are still read, so a bad one beside --help returns an
    // error.
    options.Help = parser.isSet("help") || parser.isSet("help-all");
    for (const TOptionRow& row : OptionTable()) {
        const QString name = QString::fromLatin1(row.Name);
        if (!parser.isSet(name)) continue;
        // An option given more than once yields its last value.
        const QString value = *row.ValueName ? parser.value(name) : QString();
        // For "--server-port 70000" the parser is content, TakePort refuses the number, and Error
        // becomes "bad value for --server-port: 70000".
        if (!row.Take(options, value)) {
            Error = "bad value for --" + std::string(row.Name) + ": " + value.toStdString();
            return std::nullopt;
        }
    }
    // TakeText lets no empty name through, so empty here means the option was not given.
    if (options.BuyersFile.empty()) options.BuyersFile = DefaultFolder + "/buyers.json";
    if (options.LotsFile.empty()) options.LotsFile = DefaultFolder + "/lots.json";
    return options;
}

std::string HouseHelpText()
{
    QCommandLineParser parser;
    AddOptions(parser);
    return parser.helpText().toStdString();
}

} // namespace auction_house
