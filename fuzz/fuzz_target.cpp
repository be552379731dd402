// One libFuzzer target; FUZZ_ENTRY names the entry function it drives.
#include "fuzz_entries.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FUZZ_ENTRY(data, size);
    return 0;
}
