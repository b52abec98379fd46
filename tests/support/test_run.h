#pragma once

namespace testing {
class TestEventListener;
}

// What every test program's main does around its application object.
namespace TestRun {
// Before the application object exists: test paths for the standard folders.
void prepare();
// After it exists: a settings file of the run's own, an empty registry
// after every test, then the tests. `afterEach` is the program's own listener
// (the run owns it).
int runAll(int& argc, char** argv, ::testing::TestEventListener* afterEach = nullptr);
}
