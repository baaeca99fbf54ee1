// catalogue_gen <table.tbl> <output folder> <base name>: writes <base name>.h and .cpp, the
// generated half of a protocol component, from its table.

#include "tools/catalogue_gen/CatalogueTable.h"
#include "tools/catalogue_gen/CatalogueWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Writes only when the text changed, so that an unchanged table rebuilds nothing.
void WriteIfChanged(const std::filesystem::path& Path, const std::string& Text)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream current;
    current << in.rdbuf();
    if (in && current.str() == Text) return;
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Text;
    if (!out) throw std::runtime_error("cannot write " + Path.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: catalogue_gen <table.tbl> <output folder> <base name>\n";
        return 2;
    }
    try {
        const std::filesystem::path table = argv[1];
        const std::filesystem::path folder = argv[2];
        const std::string base = argv[3];
        const catalogue_gen::Table t = catalogue_gen::ReadTable(table.string());
        std::ostringstream header;
        std::ostringstream source;
        catalogue_gen::WriteHeader(t, table.filename().string(), header);
        catalogue_gen::WriteSource(t, table.filename().string(), base, source);
        std::filesystem::create_directories(folder);
        WriteIfChanged(folder / (base + ".h"), header.str());
        WriteIfChanged(folder / (base + ".cpp"), source.str());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
}
