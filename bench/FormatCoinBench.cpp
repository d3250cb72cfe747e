#include "engine/core/Decimal.h"
#include "game/data/FuncExtend.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using engine::Decimal;

// Balances from a new player's few coins to the top of the range, with and
// without fractions, as the garage shows them every frame.
std::vector<Decimal> Balances()
{
    std::vector<Decimal> out;
    Decimal v = Decimal::Parse("7.25");
    for (int i = 0; i < 28; ++i) {
        out.push_back(v);
        out.push_back(v + Decimal::Parse("0.5"));
        v = v * Decimal(10);
    }
    out.push_back(Decimal::MaxValue());
    return out;
}

void BM_GetFormatCoin(benchmark::State& state)
{
    const std::vector<Decimal> coins = Balances();
    const int fixNum = static_cast<int>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(game::FuncExtend::GetFormatCoin(coins[i], fixNum));
        if (++i == coins.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetFormatCoin)->Arg(0)->Arg(2);

// Runs op over a batch of operand pairs, so that the loop and the result
// store do not dominate the few nanoseconds of one operation.
template <typename Op>
void RunPairs(benchmark::State& state, const std::vector<Decimal>& a, const std::vector<Decimal>& b, Op op)
{
    std::vector<Decimal> out(a.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < a.size(); ++i) out[i] = op(a[i], b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.size()));
}

// n copies of values cycled, so the batch has some variety.
std::vector<Decimal> Cycle(std::initializer_list<const char*> values, std::size_t n = 256)
{
    std::vector<Decimal> out;
    while (out.size() < n)
        for (const char* v : values)
            if (out.size() < n) out.push_back(Decimal::Parse(v));
    return out;
}

// The income tick: balance plus income, the same scale on both sides.
void BM_DecimalAddSameScale(benchmark::State& state)
{
    RunPairs(state, Cycle({"123456789", "5", "98765432109876543210"}), Cycle({"1234", "20", "7"}),
             [](Decimal x, Decimal y) { return x + y; });
}
BENCHMARK(BM_DecimalAddSameScale);

// Different scales that must be aligned in wide arithmetic.
void BM_DecimalAddMixedScale(benchmark::State& state)
{
    RunPairs(state, Cycle({"123456789.123", "5.5"}), Cycle({"0.0000000000000000001", "0.25", "-3.14159"}),
             [](Decimal x, Decimal y) { return x + y; });
}
BENCHMARK(BM_DecimalAddMixedScale);

// A boost rate times the income, both small.
void BM_DecimalMultiplySmall(benchmark::State& state)
{
    RunPairs(state, Cycle({"1234.5", "60", "99999"}), Cycle({"2", "3"}), [](Decimal x, Decimal y) { return x * y; });
}
BENCHMARK(BM_DecimalMultiplySmall);

// Full 96-bit operands whose product must be rounded back into range.
void BM_DecimalMultiplyWide(benchmark::State& state)
{
    RunPairs(state, Cycle({"1.2345678901234567890123456789", "79228162514264337593.543950335"}),
             Cycle({"7.9228162514264337593543950335", "0.3333333333333333333333333333", "1.5"}),
             [](Decimal x, Decimal y) { return x * y; });
}
BENCHMARK(BM_DecimalMultiplyWide);

// Money divided by a threshold, as the money text does.
void BM_DecimalDivide(benchmark::State& state)
{
    RunPairs(state, Cycle({"10", "1234567", "999999", "79228162514264337593543950335"}), Cycle({"3", "1000", "1000000"}),
             [](Decimal x, Decimal y) { return x / y; });
}
BENCHMARK(BM_DecimalDivide);

} // namespace
