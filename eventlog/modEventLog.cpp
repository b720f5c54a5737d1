/*
 * Gives each thread its own record of engine and names; every accessor goes through state(), and
 * the first SharedEngine call after Unload builds a new engine.
 */
#include "modEventLog.h"

#include "clsRealEventLog.h"

namespace quillet::modEventLog {

namespace {
struct ThreadState {
    std::shared_ptr<clsRealEventLog> engine;
    QString logFolder;
    QString filterChoicesFile;
};
ThreadState& state()
{
    thread_local ThreadState s;
    return s;
}
} // namespace

std::shared_ptr<clsRealEventLog> SharedEngine()
{
    auto& s = state();
    if (!s.engine)
        s.engine = std::make_shared<clsRealEventLog>();
    return s.engine;
}

std::shared_ptr<clsRealEventLog> ExistingEngine()
{
    return state().engine;
}

QString& LogFolder()
{
    // The reference points into the calling thread's record and must not outlive that thread.
    return state().logFolder;
}

QString& FilterChoicesFileName()
{
    return state().filterChoicesFile;
}

void Unload()
{
    auto& s = state();
    s.engine.reset();
    s.logFolder.clear();
    s.filterChoicesFile.clear();
}

} // namespace quillet::modEventLog
