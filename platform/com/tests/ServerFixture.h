/*
 * Gives a test its own registration store and the path of the test server library. SetUp builds a
 * directory, then points CORVANA_COM_REGISTRY at a file in it; registerTestServer must come after
 * that, and TearDown undoes both.
 */
#pragma once
// A registration store of the test's own and the test server registered in it.
#include "ComActivation.h"
#include "ComRegistry.h"
#include "TestServer.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("CORVANA_PROGRAM_DIR");
        ASSERT_TRUE(bin) << "CORVANA_PROGRAM_DIR is not set";
        m_server = std::string(bin) + "/libcom_test_server.so";
        ASSERT_TRUE(std::filesystem::exists(m_server)) << m_server;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id, suite and test name together keep tests that run side by side out of each
        // other's store.
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("com-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_store = (m_dir / "Classes.reg").string();
        ::setenv("CORVANA_COM_REGISTRY", m_store.c_str(), 1);
    }
    void TearDown() override {
        // Asks for idle servers to be unloaded while the store still exists.
        CoFreeUnusedLibraries();
        ::unsetenv("CORVANA_COM_REGISTRY");
        std::filesystem::remove_all(m_dir);
    }
    void registerTestServer() { ASSERT_EQ(corvana::com::registerServer(m_server), S_OK); }

    std::string m_server;
    std::filesystem::path m_dir;
    std::string m_store;
};
