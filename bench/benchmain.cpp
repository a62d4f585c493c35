// The main of every benchmark program: the program bench_x runs the
// benchMain of bench_x.cpp (see benchmain.h), named by KELVO_BENCH_ENTRY.
int KELVO_BENCH_ENTRY(int argc, char **argv);

int main(int argc, char **argv)
{
    return KELVO_BENCH_ENTRY(argc, argv);
}
