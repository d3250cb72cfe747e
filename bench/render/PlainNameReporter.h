#pragma once
// Google Benchmark appends "/iterations:N" and "/manual_time" to the name of
// an entry that fixes its iteration count and times itself. Each entry here
// is one frame per iteration with a fixed frame count, so those suffixes say
// nothing; the reporters below print the plain names
// (BM_RenderedFrame/race/540x960) that the figures are looked up by.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace renderbench {

template <typename Base>
class PlainNames final : public Base {
public:
    using Base::Base;
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        std::vector<benchmark::BenchmarkReporter::Run> plain = runs;
        for (auto& run : plain) {
            run.run_name.iterations.clear();
            run.run_name.time_type.clear();
        }
        Base::ReportRuns(plain);
    }
};

// The reporter for a --benchmark_format or --benchmark_out_format value:
// "console" (tabular counters when asked) or "json"; null for another (csv),
// which is then left to the library's own reporter.
inline std::unique_ptr<benchmark::BenchmarkReporter> PlainNameReporter(const std::string& format, bool tabular, bool color)
{
    if (format == "json") return std::make_unique<PlainNames<benchmark::JSONReporter>>();
    if (format != "console") return nullptr;
    int options = benchmark::ConsoleReporter::OO_None;
    if (tabular) options |= benchmark::ConsoleReporter::OO_Tabular;
    if (color) options |= benchmark::ConsoleReporter::OO_Color;
    return std::make_unique<PlainNames<benchmark::ConsoleReporter>>(static_cast<benchmark::ConsoleReporter::OutputOptions>(options));
}

} // namespace renderbench
