#pragma once
// The benchmarks are compiled together, as the tests are (a unity build, see
// kelvo_unity in the top CMakeLists.txt): those that link the core only in
// one unit, those that open screens in another, so the test support's
// precompiled header and the templates the benchmarks share are compiled
// once a group instead of once a benchmark. Each file keeps its names to
// itself and names its main benchMain; everything after its includes stands
// in
//
//   namespace { namespace KELVO_BENCH_SCOPE {
//   ...
//   int benchMain(int argc, char **argv) { ... }
//   }}  // namespace KELVO_BENCH_SCOPE
//
//   KELVO_BENCH_MAIN(bench_numbering)
//
// (KELVO_BENCH_SCOPE is a name of the file's own), and the program of that
// name runs it (benchmain.cpp): each benchmark is still a program of its own,
// with its own arguments.

#define KELVO_BENCH_MAIN(name)                            \
    int kelvoBenchMain_##name(int argc, char **argv);     \
    int kelvoBenchMain_##name(int argc, char **argv)      \
    {                                                     \
        return KELVO_BENCH_SCOPE::benchMain(argc, argv);  \
    }
