// Linked into every test program: the environment chooses how the kernels run for the whole
// run, so CI can pass the suite with one worker, with several, and without the vector code.
//   MW_TEST_WORKERS=N    every parallelFor splits into at most N slices
//   MW_TEST_NO_VECTOR=1  the plain loops instead of the vector ones
#include "imaging/parallel.h"
#include "imaging/resample.h"

#include <cstdlib>
#include <cstring>

namespace {

const bool g_applied = [] {
    if (const char* workers = std::getenv("MW_TEST_WORKERS"))
        mw::setDefaultWorkerCount(std::atoi(workers));
    if (const char* noVector = std::getenv("MW_TEST_NO_VECTOR"); noVector && std::strcmp(noVector, "0") != 0)
        mw::detail::setResampleSimd(false);
    return true;
}();

} // namespace
