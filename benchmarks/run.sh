#!/usr/bin/env bash
# Benchmarks, run by hand (not part of the test suite): one orbifold solve as
# the number of tetrahedra grows, one ordertable run on each example, the
# reader on a large file, the full horoball list of the figure-eight knot
# complement as the cutoff falls, and (when OpenBLAS is installed, for instance
# Debian's libopenblas-dev) one Newton step side by side with the same
# mathematics in single-threaded OpenBLAS. Usage: benchmarks/run.sh [build directory];
# BUILD_TYPE=Release builds at -O3 instead of the presets' RelWithDebInfo.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/benchmark}
build_type=${BUILD_TYPE:-RelWithDebInfo}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench="$build/solve_benchmark"

echo "One orbifold solve, on inputs grown from examples/two_ideal_tetrahedra.tri by"
echo "random 2-3 moves without simplification (seconds per solve; type 1 geometric,"
echo "2 nongeometric, 6 not found, 7 unrealizable):"
printf '%10s | %12s %4s %14s | %12s %4s %14s\n' tetrahedra "fresh solve" type volume continuation type volume
for n in 2 4 8 16 32 64 128; do
  "$bench" grow examples/two_ideal_tetrahedra.tri "$n" > "$work/grown_$n.tri"
  repeats=$(( n <= 16 ? 20 : (n <= 64 ? 3 : 1) ))
  read -r tets secs type volume < <("$bench" solve "$work/grown_$n.tri" "$repeats")
  read -r _ csecs ctype cvolume < <("$bench" continue "$work/grown_$n.tri" "$repeats")
  printf '%10s | %12s %4s %14.6f | %12s %4s %14.6f\n' "$tets" "$secs" "$type" "$volume" "$csecs" "$ctype" "$cvolume"
done

echo
echo "The same on the folded tetrahedron coned from a finite vertex, at order 4 (volume"
echo "2.2547631818606004), grown by the 2-3 moves after which a fresh solve stays geometric"
echo "(random 2-3 moves soon leave no structure the solver finds from its fixed start):"
"$bench" cone examples/folded_tetrahedron.tri > "$work/coned.tri"
printf '%10s | %12s %4s %14s\n' tetrahedra "fresh solve" type volume
for n in 4 6 8 10 12; do
  "$bench" grow-solvable "$work/coned.tri" "$n" 4 > "$work/solvable_$n.tri"
  read -r tets secs type volume < <("$bench" solve "$work/solvable_$n.tri" 20)
  printf '%10s | %12s %4s %14.10f\n' "$tets" "$secs" "$type" "$volume"
done

echo
echo "ordertable on each example (seconds per run, 20 runs under /usr/bin/time):"
for f in examples/*.tri; do
  /usr/bin/time -f "%e" -o "$work/time" sh -c "for i in \$(seq 20); do '$build/ordertable' '$f' > /dev/null; done"
  printf '%10.4f  %s\n' "$(echo "$(cat "$work/time") / 20" | bc -l)" "$f"
done

echo
echo "The reader on a large file:"
"$bench" grow examples/two_ideal_tetrahedra.tri 2000 > "$work/large.tri"
read -r tets secs < <("$bench" read "$work/large.tri" 10)
printf '%d tetrahedra, %d bytes: %s seconds per read\n' "$tets" "$(wc -c < "$work/large.tri")" "$secs"

echo
echo "The full horoball list of the figure-eight knot complement's cusp at its reach"
echo "(horoballs and seconds per list; the count grows as 1 / cutoff^2):"
printf '%10s %10s %10s\n' cutoff horoballs seconds
for cutoff in 0.02 0.01 0.007 0.005 0.003 0.002; do
  read -r count secs < <("$build/horoball_benchmark" tests/data/F1.tri "$cutoff")
  printf '%10s %10s %10s\n' "$cutoff" "$count" "$secs"
done

if [ -x "$build/newton_step_benchmark" ]; then
  echo
  OPENBLAS_NUM_THREADS=1 "$build/newton_step_benchmark" examples/two_ideal_tetrahedra.tri 15
else
  echo
  echo "OpenBLAS not found: no side-by-side Newton step."
fi
