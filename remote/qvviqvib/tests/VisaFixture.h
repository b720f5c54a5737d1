// A VISA services set-up for the passport's tests: a passport folder of its
// own holding a copy of the passport, the alias file beside it, and a
// resource manager session.
#pragma once

#include "visa.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace visatest {

namespace fs = std::filesystem;

class VisaFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qvib32 keeps its diagnostics sink past its own unload on purpose;
        // held resident here, it is not reported as a leak each time the
        // services unload the passport.
        static void* qvib32 = ::dlopen(std::getenv("QVIB32_LIBRARY"), RTLD_NOW | RTLD_NODELETE);
        ASSERT_TRUE(qvib32) << ::dlerror();
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("qvviqvib-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root);
        fs::create_directories(root / "passport");
        fs::create_directories(root / "QVIB");
        fs::copy_file(std::getenv("QVVIQVIB_PASSPORT"), root / "passport" / "libqvviqvib.so");
        ::setenv("CORVANA_VISA_PASSPORT_DIR", (root / "passport").c_str(), 1);
        ::setenv("CORVANA_VISA_DIR", (root / "services").c_str(), 1);
    }
    void TearDown() override
    {
        CloseManager();
        ::unsetenv("CORVANA_VISA_PASSPORT_DIR");
        ::unsetenv("CORVANA_VISA_DIR");
        fs::remove_all(root);
    }

    void WriteAliases(const std::vector<std::string>& lines, const fs::path& folder = {})
    {
        const fs::path dir = folder.empty() ? root / "QVIB" : folder;
        fs::create_directories(dir);
        std::ofstream out(dir / "QVVIQVIB.INI");
        out << "[QVIB-RSRC-ALIAS]\n";
        for (const auto& line : lines)
            out << line << "\n";
    }
    void OpenManager() { ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS); }
    void CloseManager()
    {
        if (rm)
            viClose(rm);
        rm = VI_NULL;
    }
    // Every resource viFindRsrc reports for the expression.
    std::vector<std::string> FindAll(const char* expression, ViStatus* status = nullptr)
    {
        std::vector<std::string> names;
        ViFindList list = VI_NULL;
        ViUInt32 count = 0;
        char desc[VI_FIND_BUFLEN] = {};
        const ViStatus s = viFindRsrc(rm, expression, &list, &count, desc);
        if (status)
            *status = s;
        if (s < VI_SUCCESS)
            return names;
        names.push_back(desc);
        for (ViUInt32 i = 1; i < count; ++i) {
            EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
            names.push_back(desc);
        }
        viClose(list);
        return names;
    }

    fs::path root;
    ViSession rm = VI_NULL;
};

}  // namespace visatest
