// The dense solvers: pivot choice and its tie rule, the caller's row pointers
// coming back permuted, zero pivot columns, overdetermined systems, and
// solutions of systems whose answers are known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel.h"
#include "solve_equations.h"
#include "tolerances.h"

namespace {

// A system as the solvers take it: rows held here, pointers in an array the
// solver may permute.
template <typename T>
struct System {
    // The pointers in rows lead into this storage, so a System has to be used where it was built:
    // a copied one would keep pointers into the rows of the original.
    std::vector<std::vector<T>> storage;
    std::vector<T *> rows;

    explicit System(const std::vector<std::vector<T>> &augmented_rows) : storage(augmented_rows)
    {
        // The loop goes by reference and over storage, not over the argument: the pointers then
        // name the copy, and whatever the solver writes there leaves the constant case tables as
        // they were.
        for (auto &row : storage)
            rows.push_back(row.data());
    }
    // Which stored row each pointer now names.
    std::vector<int> order() const
    {
        std::vector<int> result;
        // Rows are recognised by address, not by content, so the answer holds even when
        // elimination has changed the numbers. Pointers {row 2, row 1, row 0} give {2, 1, 0}.
        for (T *row : rows)
            for (size_t k = 0; k < storage.size(); k++)
                if (storage[k].data() == row)
                    result.push_back(static_cast<int>(k));
        return result;
    }
};

// A well-conditioned n x n matrix with a known solution: b = A x.
void known_real_system(int n, std::vector<std::vector<double>> &augmented, std::vector<double> &x)
{
    x.resize(n);
    for (int j = 0; j < n; j++)
        x[j] = std::sin(1.0 + j) * 3.0;
    // Column n, one past the square matrix, is the right-hand side.
    augmented.assign(n, std::vector<double>(n + 1, 0.0));
    for (int i = 0; i < n; i++) {
        double rhs = 0.0;
        for (int j = 0; j < n; j++) {
            // The added 2 keeps each diagonal entry at 1 or more, since the cosine is at least -1,
            // while the entries off the diagonal stay within -1 and 1. For i = j = 0 the entry is
            // 1 + 2 = 3.
            augmented[i][j] = std::cos(0.7 * i * j + i - 2.0 * j) + (i == j ? 2.0 : 0.0);
            rhs += augmented[i][j] * x[j];
        }
        augmented[i][n] = rhs;
    }
}

}  // namespace

struct RealCase {
    const char *name;
    int num_rows, num_columns;
    std::vector<std::vector<double>> rows;
    FuncResult expected_result;
    std::vector<double> expected_solution;  // checked when result_ok
    // Largest allowed error in each unknown; 0 demands the exact value, used where the arithmetic
    // involves no rounding.
    double tolerance;
    // Entry k is the original number of the row that ends in place k. It is compared on failure
    // too, so swaps made before a zero pivot column was met must still show.
    std::vector<int> expected_order;        // the pointer array afterwards
};

// Each row is its coefficients followed by the right-hand side. In "largest below is taken" the
// first column is 1, -2, 4, so rows 0 and 2 trade places; elimination leaves 0, 1, 0.5 | 3 and 0,
// 0, -0.25 | -0.5, hence x2 = 2, x1 = 3 - 1 = 2 and x0 = (6 - 2) / 4 = 1. In the case with 1e-20,
// pivoting on that entry would round x1 to 1 and then give x0 = 0 instead of 1.
const RealCase real_cases[] = {
    {"first column (0, 3) swaps the rows", 2, 2, {{0, 2, 4}, {3, 1, 5}}, result_ok, {1, 2}, 1e-15, {1, 0}},
    {"equal pivot candidates: the upper wins", 2, 2, {{1, 1, 3}, {-1, 1, 1}}, result_ok, {1, 2}, 0, {0, 1}},
    {"largest below is taken", 3, 3, {{1, 0, 0, 1}, {-2, 1, 0, 0}, {4, 0, 1, 6}}, result_ok, {1, 2, 2}, 1e-15, {2, 1, 0}},
    {"tiny leading entry needs pivoting", 2, 2, {{1e-20, 1, 1}, {1, 1, 2}}, result_ok, {1, 1}, 1e-15, {1, 0}},
    {"singular: second column zero below the pivot", 2, 2, {{1, 2, 3}, {2, 4, 6}}, result_failed, {}, 0, {1, 0}},
    {"zero first column", 2, 2, {{0, 1, 1}, {0, 2, 2}}, result_failed, {}, 0, {0, 1}},
    {"fewer rows than columns", 1, 2, {{1, 1, 1}}, result_failed, {}, 0, {0}},
    {"overdetermined consistent", 3, 2, {{1, 1, 3}, {1, -1, -1}, {2, 1, 4}}, result_ok, {1, 2}, 1e-15, {2, 1, 0}},
    // The third equation is violated; only the first two pivoted rows count.
    {"overdetermined inconsistent", 3, 2, {{1, 0, 1}, {0, 1, 1}, {1, 1, 5}}, result_ok, {1, 1}, 0, {0, 1, 2}},
    {"1 x 1", 1, 1, {{-4, 2}}, result_ok, {-0.5}, 0, {0}},
    {"tridiagonal with solution 1, 2, 3, 4", 4, 4,
     {{2, -1, 0, 0, 0}, {-1, 2, -1, 0, 0}, {0, -1, 2, -1, 0}, {0, 0, -1, 2, 5}}, result_ok, {1, 2, 3, 4}, 1e-14,
     {0, 1, 2, 3}},
};

TEST(SolveRealEquations, CaseTable)
{
    for (const RealCase &c : real_cases) {
        System<double> system(c.rows);
        // One element more than the solver may fill, all set to 99, which solves none of the
        // cases: an unknown left unwritten, a write on failure and a write past the end each
        // become visible.
        std::vector<double> solution(c.num_columns + 1, 99.0);
        FuncResult result = solve_real_equations(system.rows.data(), c.num_rows, c.num_columns, solution.data());
        // Asserted, because the result decides below whether the solution must be right or
        // untouched.
        ASSERT_EQ(result, c.expected_result) << c.name;
        EXPECT_EQ(system.order(), c.expected_order) << c.name;
        if (result == result_ok) {
            for (int k = 0; k < c.num_columns; k++)
                EXPECT_NEAR(solution[k], c.expected_solution[k], c.tolerance) << c.name << " x" << k;
        } else {
            for (int k = 0; k < c.num_columns; k++)
                EXPECT_EQ(solution[k], 99.0) << c.name << ": solution written on failure";
        }
        EXPECT_EQ(solution[c.num_columns], 99.0) << c.name << ": written past the end";
    }
}

// With no columns there is no pivot to look for, so the result is success rather than failure, and
// the null row array must not be read.
TEST(SolveRealEquations, EmptySystemWritesNothing)
{
    double solution[1] = {99.0};
    EXPECT_EQ(solve_real_equations(nullptr, 0, 0, solution), result_ok);
    EXPECT_EQ(solution[0], 99.0);
}

TEST(SolveRealEquations, LargerSystemWithKnownSolution)
{
    for (int n : {5, 12, 30}) {
        std::vector<std::vector<double>> augmented;
        std::vector<double> x;
        known_real_system(n, augmented, x);
        System<double> system(augmented);
        std::vector<double> solution(n);
        ASSERT_EQ(solve_real_equations(system.rows.data(), n, n, solution.data()), result_ok) << n;
        for (int j = 0; j < n; j++)
            EXPECT_NEAR(solution[j], x[j], conditioned_solve_tolerance) << n << " x" << j;
        // Every row still held exactly once.
        std::vector<int> order = system.order();
        std::sort(order.begin(), order.end());
        for (int k = 0; k < n; k++)
            EXPECT_EQ(order[k], k);
    }
}

// Rows beyond the columns take part in pivoting: a large extra row becomes
// the first pivot row.
TEST(SolveRealEquations, ExtraRowsTakePartInPivoting)
{
    // The row 10, 10 | 30 wins the first column and trades places with row 0, which becomes 0, -1
    // | -2. That gives x1 = 2 and x0 = (30 - 20) / 10 = 1, the solution all four equations share.
    System<double> system({{1, 0, 1}, {0, 1, 2}, {0, 1, 2}, {10, 10, 30}});
    double solution[2];
    ASSERT_EQ(solve_real_equations(system.rows.data(), 4, 2, solution), result_ok);
    EXPECT_EQ(system.order()[0], 3);
    EXPECT_NEAR(solution[0], 1.0, rounding_tolerance);
    EXPECT_NEAR(solution[1], 2.0, rounding_tolerance);
}

struct ComplexCase {
    const char *name;
    int num_rows, num_columns;
    std::vector<std::vector<Complex>> rows;
    FuncResult expected_result;
    std::vector<Complex> expected_solution;
    double tolerance;
    std::vector<int> expected_order;
};

// Each inner pair is a real and an imaginary part. In the first case 3i is the pivot: the other
// row gives x1 = i, and 3i x0 + i = 1 + i gives x0 = -i/3. In "modulus, not real part, chooses" 4i
// beats 3 although its real part is 0. In the singular case 1 and i tie, the upper row stays, and
// subtracting i times it leaves nothing for the second column.
const ComplexCase complex_cases[] = {
    {"first column (0, 3i) swaps the rows", 2, 2, {{{0, 0}, {1, 0}, {0, 1}}, {{0, 3}, {1, 0}, {1, 1}}}, result_ok,
     {{0, -1.0 / 3.0}, {0, 1}}, 1e-16, {1, 0}},
    {"equal moduli 1 and i: the upper wins", 2, 2, {{{1, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 0}, {1, 1}}}, result_ok,
     {{1, 0}, {1, 0}}, 0, {0, 1}},
    {"modulus, not real part, chooses", 2, 2, {{{3, 0}, {0, 0}, {3, 0}}, {{0, 4}, {1, 0}, {0, 4}}}, result_ok,
     {{1, 0}, {0, 0}}, 1e-15, {1, 0}},
    {"singular: second row i times the first", 2, 2, {{{1, 0}, {0, 1}, {1, 0}}, {{0, 1}, {-1, 0}, {0, 1}}},
     result_failed, {}, 0, {0, 1}},
    {"fewer rows than columns", 1, 2, {{{1, 0}, {1, 0}, {1, 0}}}, result_failed, {}, 0, {0}},
    {"overdetermined inconsistent", 3, 2,
     {{{1, 0}, {0, 0}, {0, 1}}, {{0, 0}, {1, 0}, {2, 0}}, {{1, 0}, {1, 0}, {7, 7}}}, result_ok, {{0, 1}, {2, 0}}, 0,
     {0, 1, 2}},
};

TEST(SolveComplexEquations, CaseTable)
{
    for (const ComplexCase &c : complex_cases) {
        System<Complex> system(c.rows);
        std::vector<Complex> solution(c.num_columns + 1, Complex{99.0, 99.0});
        FuncResult result =
            solve_complex_equations(system.rows.data(), c.num_rows, c.num_columns, solution.data());
        ASSERT_EQ(result, c.expected_result) << c.name;
        EXPECT_EQ(system.order(), c.expected_order) << c.name;
        for (int k = 0; k < c.num_columns; k++) {
            if (result == result_ok) {
                // Both parts are compared separately, so the tolerance bounds each part and not
                // the modulus of the error.
                EXPECT_NEAR(solution[k].real, c.expected_solution[k].real, c.tolerance) << c.name << " x" << k;
                EXPECT_NEAR(solution[k].imag, c.expected_solution[k].imag, c.tolerance) << c.name << " x" << k;
            } else {
                EXPECT_EQ(solution[k].real, 99.0) << c.name << ": solution written on failure";
            }
        }
        EXPECT_EQ(solution[c.num_columns].real, 99.0) << c.name << ": written past the end";
    }
}

TEST(SolveComplexEquations, EmptySystemWritesNothing)
{
    Complex solution[1] = {{99.0, 99.0}};
    EXPECT_EQ(solve_complex_equations(nullptr, 0, 0, solution), result_ok);
    EXPECT_EQ(solution[0].real, 99.0);
}

TEST(SolveComplexEquations, LargerSystemWithKnownSolution)
{
    // The complex counterpart of the known real system: choose x, build A, and set b = A x.
    for (int n : {4, 15}) {
        std::vector<Complex> x(n);
        for (int j = 0; j < n; j++)
            x[j] = Complex{std::sin(1.0 + j), std::cos(2.0 * j) - 0.5};
        std::vector<std::vector<Complex>> augmented(n, std::vector<Complex>(n + 1, Zero));
        for (int i = 0; i < n; i++) {
            Complex rhs = Zero;
            for (int j = 0; j < n; j++) {
                // Some exact zeros, which the elimination skips.
                Complex a = ((i + 2 * j) % 5 == 0 && i != j)
                                ? Zero
                                : Complex{std::cos(0.3 * i * j + j), std::sin(1.1 * i - j) + (i == j ? 3.0 : 0.0)};
                // The diagonal is exempt from the zeros and has 3 added to its imaginary part,
                // which is therefore at least 2. For example i = 1, j = 2 gives 5 % 5 = 0 and a
                // zero, while i = j = 0 meets the same condition but keeps its entry.
                augmented[i][j] = a;
                // The product a x[j] is written out in real arithmetic, (a + bi)(c + di) = (ac -
                // bd) + (ad + bc)i, so the right-hand side does not rest on any complex routine of
                // the kernel.
                rhs.real += a.real * x[j].real - a.imag * x[j].imag;
                rhs.imag += a.real * x[j].imag + a.imag * x[j].real;
            }
            augmented[i][n] = rhs;
        }
        // The solver works on this copy; x stays apart as the reference for the comparison below.
        System<Complex> system(augmented);
        std::vector<Complex> solution(n);
        ASSERT_EQ(solve_complex_equations(system.rows.data(), n, n, solution.data()), result_ok) << n;
        for (int j = 0; j < n; j++) {
            EXPECT_NEAR(solution[j].real, x[j].real, known_value_tolerance) << n << " x" << j;
            EXPECT_NEAR(solution[j].imag, x[j].imag, known_value_tolerance) << n << " x" << j;
        }
    }
}
