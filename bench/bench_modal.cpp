// The analysis library's solver against LAPACK's banded generalized solver
// (dsbgvx, eigenvalues 1 to 3) on the same matrices: the classic reference
// barrel, breech clamped, on the mesh and degree analyze chooses for it.
// Each reports, as a counter, the largest relative error of its three
// eigenvalues against the closed form of the uniform tube. Then a whole
// suppressor sweep's designs one by one, as the command runs them.
#include "analysis/eigensolver.h"
#include "analysis/modal_analysis.h"
#include "tests/support/lapack_band.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace analysis;

barrel reference_barrel()
{
    barrel b;
    b.bore = 0.3;
    b.contour = {{0, 1.0}, {6, 1.0}, {24, 1.0}};
    b.steel = *named_steel("416R");
    return b;
}

struct reference_problem {
    barrel b = reference_barrel();
    analysis_result chosen = [this] {
        analysis_options options;
        options.theory = beam_theory::euler_bernoulli;
        options.shapes = false;
        return analyze(b, options);
    }();
    discrete_model model{b, beam_theory::euler_bernoulli,
                         refined_boundaries(b, feature_boundaries(b), 24.0 / chosen.mesh_divisions * (1 + 1e-12)),
                         chosen.degree};

    // The uniform tube's closed form: (beta L)^4 EI / (rho A L^4).
    double worst_error(const std::vector<double> &values) const
    {
        const double roots[] = {1.87510406871196, 4.69409113297418, 7.85475743823761};
        const double pi = 4 * std::atan(1.0), area = pi / 4 * (1 - 0.09), inertia = pi / 64 * (1 - 0.0081);
        double worst = 0;
        for (std::size_t i = 0; i < values.size() && i < 3; ++i) {
            const double exact = std::pow(roots[i] / 24, 4) * b.steel.modulus * inertia / (b.steel.density * area);
            worst = std::max(worst, std::fabs(values[i] - exact) / exact);
        }
        return worst;
    }
};

const reference_problem &problem()
{
    static const reference_problem p;
    return p;
}

void BM_engine_first3_modes(benchmark::State &state)
{
    const reference_problem &p = problem();
    std::vector<double> values;
    for (auto _ : state) {
        values = elastic_eigenvalues(p.model, 3);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["relative_error"] = p.worst_error(values);
    state.counters["unknowns"] = p.model.stiffness.size();
}
BENCHMARK(BM_engine_first3_modes)->Unit(benchmark::kMicrosecond);

void BM_lapack_dsbgvx_first3_modes(benchmark::State &state)
{
    const reference_problem &p = problem();
    std::vector<double> values;
    for (auto _ : state) {
        values = lapack_band_eigenvalues(p.model.stiffness, p.model.mass, 1, 3);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["relative_error"] = p.worst_error(values);
}
BENCHMARK(BM_lapack_dsbgvx_first3_modes)->Unit(benchmark::kMicrosecond);

// One design of the suppressor sweep as the command analyses it, on the
// discretisation chosen for the sweep: with the cache, the bare barrel's
// model and modes kept from one design to the next and the can's mass added
// to them; without, each design's model built and solved whole.
void BM_suppressor_design(benchmark::State &state)
{
    barrel b;
    b.bore = 0.308;
    b.contour = {{0, 1.2}, {3, 1.2}, {26, 0.75}};
    b.steel = *named_steel("416R");
    b.attachments.push_back({"suppressor", std::nullopt, 0.9, cylinder_inertia(0.9, 7, 1.5, 0.36), 3.5});
    analysis_options options;
    options.theory = state.range(0) ? beam_theory::timoshenko : beam_theory::euler_bernoulli;
    options.shapes = false;
    const analysis_result chosen = analyze(b, options);
    options.elements = chosen.mesh_divisions;
    options.degree = chosen.degree - 2;
    options.estimate = false;
    model_cache cache;
    cache.keep_modes = true;
    if (state.range(1)) options.reuse = &cache;
    int k = 0;
    for (auto _ : state) {
        b.attachments[0].mass = 0.0001 * (k++ % 10000);
        b.attachments[0].inertia = cylinder_inertia(b.attachments[0].mass, 7, 1.5, 0.36);
        benchmark::DoNotOptimize(analyze(b, options));
    }
}
BENCHMARK(BM_suppressor_design)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"timoshenko", "cached"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
