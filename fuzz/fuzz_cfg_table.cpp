// Config tables: any text through JsonDocument::Parse and the typed reads the
// table readers make (rows of columns, each read as its own kind and as the
// wrong ones). Only JsonError may come out; anything else, or a compact text
// that does not read back to itself, is a fault.

#include "FuzzSupport.h"

#include "engine/core/Json.h"

#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

template <typename Read>
void MustRefuse(Read read)
{
    try {
        read();
    } catch (const engine::JsonError&) {
        return;
    }
    std::fputs("a typed read accepted a value of another kind\n", stderr);
    std::abort();
}

void ReadCell(engine::JsonNode cell)
{
    if (cell.IsInt()) {
        (void)cell.AsInt();
        MustRefuse([&] { (void)cell.AsDouble(); });
        MustRefuse([&] { (void)cell.AsString(); });
    } else if (cell.IsDouble()) {
        (void)cell.AsDouble();
        MustRefuse([&] { (void)cell.AsInt(); });
    } else if (cell.IsString()) {
        (void)cell.AsString();
        MustRefuse([&] { (void)cell.AsInt(); });
    } else {
        MustRefuse([&] { (void)cell.AsInt(); });
        MustRefuse([&] { (void)cell.AsString(); });
    }
    if (!cell.IsObject()) MustRefuse([&] { (void)cell["id"]; });
}

void ReadTable(const engine::JsonDocument& doc)
{
    const engine::JsonNode root = doc.Root();
    if (!root.IsObject()) return; // CfgMgr::GetCfg refuses it here
    std::size_t rows = 0;
    for (const engine::JsonMember row : root.Members()) {
        ++rows;
        if (!(root[row.key] == row.value)) std::abort();
        if (!row.value.IsObject()) {
            ReadCell(row.value);
            continue;
        }
        std::size_t columns = 0;
        for (const engine::JsonMember column : row.value.Members()) {
            ++columns;
            if (!row.value.Has(column.key)) std::abort();
            ReadCell(column.value);
        }
        if (columns != row.value.Count()) std::abort();
        MustRefuse([&] { (void)row.value["\x01no such column"]; });
    }
    if (rows != root.Count()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string written;
    try {
        engine::JsonDocument doc = engine::JsonDocument::Parse(fuzz::AsText(data, size), "CfgMgr: table \"fuzz\"", {"row", "column"});
        ReadTable(doc);
        written = doc.Write();
    } catch (const engine::JsonError&) {
        return 0;
    }
    // The compact text is a fixed point: what it reads back as writes the same.
    const engine::JsonDocument again = engine::JsonDocument::Parse(written, "rewritten");
    if (again.Write() != written) {
        std::fprintf(stderr, "compact text did not read back to itself:\n%s\n%s\n", written.c_str(), again.Write().c_str());
        std::abort();
    }
    return 0;
}
