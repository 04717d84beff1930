// newton_step side by side with the same mathematics in an optimised BLAS and
// LAPACK (single-threaded OpenBLAS: dsyrk for A A^T, dgesv for the normal
// equations, dgemv for A^T z), on the orbifold solver's own Jacobians. The
// inputs are examples/two_ideal_tetrahedra.tri grown by random 2-3 moves to
// n tetrahedra; each Jacobian is taken after three Newton steps from the
// fixed start, and its independent rows are what newton_step receives.
// Sizes are timed in interleaved rounds, and the median time per call is
// printed with the ratio and the agreement of the two steps (the largest
// difference relative to the largest component). Also the dense solves on
// their own: solve_real_equations and dgesv on the same normal matrix.
//
// Usage: newton_step_benchmark [examples/two_ideal_tetrahedra.tri [rounds]]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "benchmark_support.h"
#include "kernel.h"
#include "my_hyperbolic_structure.h"
#include "solve_equations.h"
#include "triangulations.h"

extern "C" {
void dsyrk_(const char *uplo, const char *trans, const int *n, const int *k, const double *alpha, const double *a,
            const int *lda, const double *beta, double *c, const int *ldc);
void dgesv_(const int *n, const int *nrhs, double *a, const int *lda, int *ipiv, double *b, const int *ldb,
            int *info);
void dgemv_(const char *trans, const int *m, const int *n, const double *alpha, const double *a, const int *lda,
            const double *x, const int *incx, const double *beta, double *y, const int *incy);
void openblas_set_num_threads(int num_threads);
}

namespace {

// One Newton system: the independent rows as newton_step takes them, and the
// same coefficients contiguous (row r of A at a[r * columns]), which is A^T
// in column-major order for the BLAS.
struct System {
    int tetrahedra;
    int rows;
    int columns;
    std::vector<std::vector<double>> row_storage;
    std::vector<double *> row_pointers;
    std::vector<double> a;
    std::vector<double> b;
};

System jacobian_after_three_steps(const char *path, int tetrahedra)
{
    Triangulation *manifold = read_file(path);
    grow(manifold, tetrahedra);
    if (initialize_settings(manifold, FALSE) != result_ok) {
        std::fprintf(stderr, "no valid start at %d tetrahedra\n", tetrahedra);
        std::exit(2);
    }

    double **equations;
    int num_rows, num_columns;
    allocate_equations(manifold, &equations, &num_rows, &num_columns);
    std::vector<double> delta(num_columns, 0.0);
    for (int step = 0; step <= 3; step++) {
        compute_equations(manifold, equations, num_rows, num_columns);
        double **ind_equations;
        int new_rows;
        if (select_independent_equations(equations, num_rows, num_columns, &ind_equations, &new_rows) != result_ok) {
            std::fprintf(stderr, "no independent equations at %d tetrahedra\n", tetrahedra);
            std::exit(2);
        }
        if (step == 3) {
            System system{manifold->num_tetrahedra, new_rows, num_columns, {}, {}, {}, {}};
            for (int r = 0; r < new_rows; r++) {
                system.row_storage.emplace_back(ind_equations[r], ind_equations[r] + num_columns + 1);
                system.a.insert(system.a.end(), ind_equations[r], ind_equations[r] + num_columns);
                system.b.push_back(ind_equations[r][num_columns]);
            }
            for (auto &row : system.row_storage)
                system.row_pointers.push_back(row.data());
            free_matrix(new_rows, ind_equations);
            free_matrix(num_rows, equations);
            free_triangulation(manifold);
            return system;
        }
        const FuncResult result = newton_step(ind_equations, new_rows, num_columns, delta.data());
        free_matrix(new_rows, ind_equations);
        if (result != result_ok || update_inner_products(manifold, delta.data(), num_columns) != result_ok) {
            std::fprintf(stderr, "Newton step %d failed at %d tetrahedra\n", step, tetrahedra);
            std::exit(2);
        }
    }
    return {};
}

// The BLAS form of newton_step: N = A A^T (upper triangle, mirrored), N z = b,
// delta = A^T z. Work arrays are the caller's.
void blas_step(const System &s, std::vector<double> &normal, std::vector<double> &z, std::vector<int> &pivots,
               double *delta)
{
    const int n = s.rows, k = s.columns, one = 1;
    const double alpha = 1.0, beta = 0.0;
    dsyrk_("U", "T", &n, &k, &alpha, s.a.data(), &k, &beta, normal.data(), &n);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < j; i++)
            normal[j + i * n] = normal[i + j * n];
    z = s.b;
    int info;
    dgesv_(&n, &one, normal.data(), &n, pivots.data(), z.data(), &n, &info);
    if (info != 0) {
        std::fprintf(stderr, "dgesv failed (%d)\n", info);
        std::exit(2);
    }
    dgemv_("N", &k, &n, &alpha, s.a.data(), &k, z.data(), &one, &beta, delta, &one);
}

// The normal matrix [A A^T | b] as rows, for the dense solves alone.
std::vector<std::vector<double>> normal_rows(const System &s)
{
    std::vector<std::vector<double>> rows(s.rows, std::vector<double>(s.rows + 1));
    for (int i = 0; i < s.rows; i++) {
        for (int j = 0; j < s.rows; j++) {
            double sum = 0.0;
            for (int c = 0; c < s.columns; c++)
                sum += s.a[i * s.columns + c] * s.a[j * s.columns + c];
            rows[i][j] = sum;
        }
        rows[i][s.rows] = s.b[i];
    }
    return rows;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds per call of body, over enough calls to take about 5 ms.
template <typename Body> double time_per_call(int calls, Body body)
{
    auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < calls; c++)
        body();
    return seconds_since(start) / calls;
}

struct Timings {
    std::vector<double> newton, blas, solve, gesv;
};

}  // namespace

int main(int argc, char *argv[])
{
    const char *path = argc > 1 ? argv[1] : "examples/two_ideal_tetrahedra.tri";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    openblas_set_num_threads(1);

    const int sizes[] = {8, 16, 32, 64, 128, 256};
    std::vector<System> systems;
    for (int n : sizes)
        systems.push_back(jacobian_after_three_steps(path, n));

    // Agreement, and the number of calls that makes one timing about 5 ms.
    std::vector<int> calls;
    std::vector<double> agreement;
    for (const System &s : systems) {
        std::vector<double> ours(s.columns), theirs(s.columns), normal(s.rows * s.rows), z;
        std::vector<int> pivots(s.rows);
        std::vector<double *> rows = s.row_pointers;
        if (newton_step(rows.data(), s.rows, s.columns, ours.data()) != result_ok) {
            std::fprintf(stderr, "newton_step failed at %d tetrahedra\n", s.tetrahedra);
            return 2;
        }
        blas_step(s, normal, z, pivots, theirs.data());
        double largest = 0.0, difference = 0.0;
        for (int c = 0; c < s.columns; c++) {
            largest = std::max(largest, std::fabs(ours[c]));
            difference = std::max(difference, std::fabs(ours[c] - theirs[c]));
        }
        agreement.push_back(difference / largest);
        const double once = time_per_call(1, [&] { newton_step(rows.data(), s.rows, s.columns, ours.data()); });
        calls.push_back(std::max(1, static_cast<int>(0.005 / once)));
    }

    std::vector<Timings> timings(systems.size());
    for (int round = 0; round < rounds; round++)
        for (size_t k = 0; k < systems.size(); k++) {
            const System &s = systems[k];
            std::vector<double> delta(s.columns), normal(s.rows * s.rows), z;
            std::vector<int> pivots(s.rows);
            std::vector<double *> rows = s.row_pointers;
            timings[k].newton.push_back(
                time_per_call(calls[k], [&] { newton_step(rows.data(), s.rows, s.columns, delta.data()); }));
            timings[k].blas.push_back(time_per_call(calls[k], [&] { blas_step(s, normal, z, pivots, delta.data()); }));

            // The dense solves alone, each on a fresh copy of the same normal matrix.
            const std::vector<std::vector<double>> fresh = normal_rows(s);
            std::vector<std::vector<double>> copy;
            std::vector<double *> copy_rows(s.rows);
            std::vector<double> column_major(s.rows * s.rows), rhs;
            double solve = 0.0, gesv = 0.0;
            for (int c = 0; c < calls[k]; c++) {
                copy = fresh;
                for (int r = 0; r < s.rows; r++)
                    copy_rows[r] = copy[r].data();
                solve += time_per_call(1, [&] { solve_real_equations(copy_rows.data(), s.rows, s.rows, z.data()); });
                for (int i = 0; i < s.rows; i++)
                    for (int j = 0; j < s.rows; j++)
                        column_major[i + j * s.rows] = fresh[i][j];
                rhs = s.b;
                gesv += time_per_call(1, [&] {
                    const int n = s.rows, one = 1;
                    int info;
                    dgesv_(&n, &one, column_major.data(), &n, pivots.data(), rhs.data(), &n, &info);
                });
            }
            timings[k].solve.push_back(solve / calls[k]);
            timings[k].gesv.push_back(gesv / calls[k]);
        }

    std::printf("newton_step against dsyrk + dgesv + dgemv (single-threaded OpenBLAS), median of %d\n"
                "interleaved rounds, milliseconds per call; the dense solves alone on the same\n"
                "normal matrix: solve_real_equations against dgesv.\n\n",
                rounds);
    std::printf("%5s %6s %7s | %12s %12s %7s %10s | %12s %10s %7s\n", "n", "rows", "columns", "newton_step",
                "BLAS", "ratio", "agreement", "solve_real", "dgesv", "ratio");
    for (size_t k = 0; k < systems.size(); k++) {
        const System &s = systems[k];
        const double newton = median(timings[k].newton) * 1e3, blas = median(timings[k].blas) * 1e3;
        const double solve = median(timings[k].solve) * 1e3, gesv = median(timings[k].gesv) * 1e3;
        std::printf("%5d %6d %7d | %12.4f %12.4f %7.2f %10.1e | %12.4f %10.4f %7.2f\n", s.tetrahedra, s.rows,
                    s.columns, newton, blas, newton / blas, agreement[k], solve, gesv, solve / gesv);
    }
    return 0;
}
