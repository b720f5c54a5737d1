#pragma once
// The application object the test main makes.  Tests of a program that has
// its own application class (its event dispatch is part of what is tested)
// register a maker for it from a static initialiser; others get QApplication.
#include <QApplication>

#include <memory>

namespace corvana::testmain {

using ApplicationMaker = std::unique_ptr<QApplication> (*)(int& argc, char** argv);

// Returns true, so that it can initialise a static.
bool SetApplicationMaker(ApplicationMaker maker);

} // namespace corvana::testmain
