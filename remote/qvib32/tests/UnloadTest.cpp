// Loading and unloading the library as a program does that loads it on demand:
// a failed connection must leave nothing behind once the library is gone.
#include "TestSupport.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using FindFunction = std::int16_t (*)(const char*, std::int16_t*, std::int16_t*, std::int32_t*);

TEST(LibraryUnload, RefusedFindLeavesNoMemoryBehind)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the leak checker of a sanitizer build";
#else
    const char* path = std::getenv("QVIB32_LIBRARY");
    ASSERT_TRUE(path);
    // This test program does not link the library, so the close unloads it.
    void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << ::dlerror();
    auto find = reinterpret_cast<FindFunction>(::dlsym(library, "QVDLLibfind"));
    ASSERT_TRUE(find);
    std::int16_t sta = 0, err = 0;
    std::int32_t cnt = 0;
    EXPECT_EQ(find(qvibtest::RefusingAddress().c_str(), &sta, &err, &cnt), -1);
    ASSERT_EQ(::dlclose(library), 0);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
