#include "tools/catalogue_gen/CatalogueTable.h"

#include "messaging/ZMTUtil.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

namespace catalogue_gen {
namespace {

// The blank-separated fields of a line; a field in double quotes may hold blanks.
std::vector<std::string> Fields(const std::string& Line)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < Line.size()) {
        if (Line[i] == ' ' || Line[i] == '\t') {
            ++i;
        } else if (Line[i] == '"') {
            const auto close = Line.find('"', i + 1);
            if (close == std::string::npos) throw std::runtime_error("unclosed quote");
            // There is no escape inside quotes: the next quote ends the field. An empty pair gives
            // an empty field, which still counts as one.
            fields.push_back(Line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // Only a blank ends an unquoted field, so a quote in its middle is kept as an ordinary
            // character: a"b c gives a"b and c.
            const auto end = Line.find_first_of(" \t", i);
            fields.push_back(Line.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? Line.size() : end;
        }
    }
    return fields;
}

// How a definition's user-level template is made, settled once its parts are known.
struct LogRule {
    // True from the start, so a message without a log line gets a template naming all its parts.
    bool Generated = true;
    std::set<std::string> Excluded;
};

// For a message Login with parts User and Pin, Pin excluded, this gives "Login User : #User# ",
// with the closing blank kept.
std::string GeneratedTemplate(const Definition& D, const LogRule& Rule)
{
    std::string text = D.Name + " ";
    for (const Part& p : D.Parts)
        if (!Rule.Excluded.count(p.Name)) text += p.Name + " : #" + p.Name + "# ";
    return text;
}

class Reader {
public:
    Table Read(std::istream& In)
    {
        std::string line;
        for (int number = 1; std::getline(In, line); ++number) {
            try {
                // getline removes only the line feed; without this a table with CRLF line ends
                // would carry the carriage return into its last field.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                const auto fields = Fields(line);
                if (!fields.empty() && fields[0][0] != '#') Item(fields);
            } catch (const std::exception& e) {
                throw std::runtime_error("line " + std::to_string(number) + ": " + e.what());
            }
        }
        // Runs outside the loop above, so its faults name the message instead of a line.
        SettleTemplates();
        if (table_.ClassName.empty()) throw std::runtime_error("no component line");
        return table_;
    }

private:
    // Needs at least one field. Keys it does not know go on to DefinitionItem, which refuses what
    // is left over.
    void Item(const std::vector<std::string>& f)
    {
        const std::string& key = f[0];
        if (key == "component") {
            Expect(f, 2);
            table_.ClassName = f[1];
        } else if (key == "apptypeindex") {
            Expect(f, 3);
            table_.IndexEnum = f[1];
            table_.IndexPrefix = f[2];
        } else if (key == "connection") {
            Expect(f, 5);
            // Filled by position, in the order Id, Name, Type, Port. All four stay text; the
            // writer puts Id, Type and Port into the generated code without quotes.
            table_.Connections.push_back({f[1], f[2], f[3], f[4]});
        } else if (key == "apptype") {
            Expect(f, 2);
            table_.AppTypes.push_back({f[1], {}, {}});
        } else if (key == "activate") {
            Expect(f, 3);
            CurrentAppType().Activations.push_back({f[1], f[2]});
        } else if (key == "routing") {
            Expect(f, 2);
            CurrentAppType().Routing.push_back({f[1], {}});
        } else if (key == "send") {
            Expect(f, 3);
            if (CurrentAppType().Routing.empty()) throw std::runtime_error("send route outside a routing entry");
            CurrentAppType().Routing.back().SendRoutes.push_back({f[1], f[2]});
        } else if (key == "group") {
            Expect(f, 2);
            table_.Groups.push_back({f[1], {}});
        } else {
            DefinitionItem(f);
        }
    }

    void DefinitionItem(const std::vector<std::string>& f)
    {
        const std::string& key = f[0];
        if (key == "message") {
            if (f.size() != 3 && !(f.size() == 4 && f[3] == "sender"))
                throw std::runtime_error("message <name> <trigger> [sender]");
            if (table_.Groups.empty()) throw std::runtime_error("message outside a group");
            Group& group = table_.Groups.back();
            for (const Definition& other : group.Definitions)
                if (other.Trigger == f[2]) throw std::runtime_error("trigger " + f[2] + " twice in the group");
            group.Definitions.push_back({group.Name, f[1], f[2], "", "", f.size() == 4, {}});
            rules_.emplace_back();
        } else if (key == "description") {
            Expect(f, 2);
            CurrentDefinition().Description = f[1];
        } else if (key == "log") {
            Log(f);
        } else if (key == "part") {
            Part(f);
        } else {
            throw std::runtime_error("unknown item " + key);
        }
    }

    void Log(const std::vector<std::string>& f)
    {
        Definition& d = CurrentDefinition();
        LogRule& rule = rules_.back();
        // A second log line for the same message replaces the first entirely, so exclusions from
        // two lines do not add up.
        rule = LogRule{};
        if (f.size() >= 2 && f[1] == "auto") {
            for (std::size_t i = 2; i < f.size(); ++i) {
                // Takes "-Pin" as Pin; a lone "-" is refused by the length test.
                if (f[i].size() < 2 || f[i][0] != '-') throw std::runtime_error("log auto takes -<part> only");
                rule.Excluded.insert(f[i].substr(1));
            }
        } else {
            Expect(f, 2);
            rule.Generated = false;
            d.Template = f[1] == "none" ? std::string() : f[1];
        }
    }

    void Part(const std::vector<std::string>& f)
    {
        if (f.size() < 3 || f.size() > 5) throw std::runtime_error("part <name> <type> [secret] [\"description\"]");
        static const std::set<std::string> types = {"text", "int", "bool", "float"};
        if (!types.count(f[2])) throw std::runtime_error("unknown field type " + f[2]);
        // Inside this class the plain name Part means the method, so the struct has to be
        // qualified.
        catalogue_gen::Part part{f[1], f[2], "", false};
        for (std::size_t i = 3; i < f.size(); ++i) {
            // The description must be the last field: secret "code" is accepted, "code" secret is
            // not. A second secret in last place is taken as the description.
            if (f[i] == "secret" && !part.Secret)
                part.Secret = true;
            else if (part.Description.empty() && i == f.size() - 1)
                part.Description = f[i];
            else
                throw std::runtime_error("part <name> <type> [secret] [\"description\"]");
        }
        Definition& d = CurrentDefinition();
        // Parts are found by name ignoring case, so no two of one message may differ only in it.
        for (const catalogue_gen::Part& other : d.Parts)
            if (zmt::SameText(other.Name, part.Name)) throw std::runtime_error("part " + part.Name + " twice");
        d.Parts.push_back(part);
    }

    void SettleTemplates()
    {
        std::size_t n = 0;
        for (Group& g : table_.Groups)
            for (Definition& d : g.Definitions) {
                // Messages are only ever appended to the last group, so walking groups and
                // definitions in order meets them in reading order, which is the order of rules_.
                const LogRule& rule = rules_[n++];
                // Exclusions match a part's name exactly, including case, and a misspelt one stops
                // the run rather than letting the part into the template.
                for (const std::string& name : rule.Excluded)
                    if (std::none_of(d.Parts.begin(), d.Parts.end(), [&](const auto& p) { return p.Name == name; }))
                        throw std::runtime_error(d.Name + ": log excludes " + name + ", which is no part");
                if (rule.Generated) d.Template = GeneratedTemplate(d, rule);
            }
    }

    // The count includes the key itself, while the message reports it without: Expect(f, 3)
    // complains about 2 fields.
    static void Expect(const std::vector<std::string>& f, std::size_t count)
    {
        if (f.size() != count) throw std::runtime_error(f[0] + " takes " + std::to_string(count - 1) + " fields");
    }

    AppType& CurrentAppType()
    {
        if (table_.AppTypes.empty()) throw std::runtime_error("outside an application type");
        return table_.AppTypes.back();
    }

    Definition& CurrentDefinition()
    {
        if (table_.Groups.empty() || table_.Groups.back().Definitions.empty())
            throw std::runtime_error("outside a message");
        return table_.Groups.back().Definitions.back();
    }

    Table table_;
    // One entry per message, added together with its definition; SettleTemplates pairs the two by
    // position.
    std::vector<LogRule> rules_;
};

} // namespace

Table ReadTable(const std::string& Path)
{
    std::ifstream in(Path);
    if (!in) throw std::runtime_error("cannot read " + Path);
    return Reader().Read(in);
}

} // namespace catalogue_gen
