// Test helper: what the tests run on, where a platform's own component decides the outcome.
#pragma once

namespace forms::test {

// True when the Windows build runs under Wine rather than Windows.
bool RunningUnderWine();

}  // namespace forms::test
