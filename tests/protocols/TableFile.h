#pragma once
// The tests' own reading of a component's .tbl file, kept apart from the generator on purpose:
// the built catalogue is checked against the table, not against the generator's idea of it.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabletest {

struct Part {
    std::string name, type, description;
    bool secret = false;
};

struct Message {
    std::string name, trigger, description, log = "auto";
    std::vector<std::string> logExcluded;
    std::vector<Part> parts;
};

struct Group {
    std::string name;
    std::vector<Message> messages;
};

struct AppType {
    std::string name;
    std::vector<std::pair<std::string, std::string>> activations; // connection, type
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> routing; // group, routes
};

struct Table {
    std::vector<std::vector<std::string>> connections; // id, name, type, port
    std::vector<AppType> types;
    std::vector<Group> groups;
};

inline std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        if (word.front() == '"') {
            // A quoted field runs to the next quote; blanks inside it are kept as they stand.
            const auto open = line.find(word);
            const auto close = line.find('"', open + 1);
            words.push_back(line.substr(open + 1, close - open - 1));
            in.seekg(static_cast<std::streamoff>(close + 1));
        } else {
            words.push_back(word);
        }
    }
    return words;
}

inline Table ReadTable(const std::string& path)
{
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path);
    Table t;
    std::string line;
    while (std::getline(file, line)) {
        const auto w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        const std::string& k = w[0];
        if (k == "connection") t.connections.push_back({w[1], w[2], w[3], w[4]});
        if (k == "apptype") t.types.push_back({w[1], {}, {}});
        if (k == "activate") t.types.back().activations.emplace_back(w[1], w[2]);
        if (k == "routing") t.types.back().routing.push_back({w[1], {}});
        if (k == "send") t.types.back().routing.back().second.emplace_back(w[1], w[2]);
        if (k == "group") t.groups.push_back({w[1], {}});
        if (k == "message") t.groups.back().messages.push_back({w[1], w[2], "", "auto", {}, {}});
        if (k == "description") t.groups.back().messages.back().description = w[1];
        if (k == "log") {
            Message& m = t.groups.back().messages.back();
            m.log = w[1];
            for (std::size_t i = 2; i < w.size(); ++i) m.logExcluded.push_back(w[i].substr(1));
        }
        if (k == "part") {
            Part p{w[1], w[2], "", false};
            for (std::size_t i = 3; i < w.size(); ++i) {
                if (w[i] == "secret")
                    p.secret = true;
                else
                    p.description = w[i];
            }
            t.groups.back().messages.back().parts.push_back(p);
        }
    }
    return t;
}

// The template a message carries: the generated form, none, or the text the table gives.
inline std::string ExpectedTemplate(const Message& m)
{
    if (m.log == "none") return "";
    if (m.log != "auto") return m.log;
    std::string text = m.name + " ";
    for (const Part& p : m.parts) {
        bool excluded = false;
        for (const auto& x : m.logExcluded) excluded = excluded || x == p.name;
        if (!excluded) text += p.name + " : #" + p.name + "# ";
    }
    return text;
}

} // namespace tabletest
